#include "platform/ui/Object.h"

namespace ui {

Object::~Object() = default;

}  // namespace ui
