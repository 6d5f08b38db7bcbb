#pragma once

#include "platform/base/Status.h"

namespace citygen {

// The writers and readers report through the program's one failure value.
using base::Status;

}  // namespace citygen
