/*
 * Defines the virtual destructor, through which deleting a base pointer reaches the derived
 * cursor.
 */
#include "renderer/Featureset.h"

namespace orvane {

Featureset::~Featureset() = default;

}  // namespace orvane
