#include "support/BuildPaths.h"

namespace orvtest {

// The build gives the three paths to this file alone.
const char* sourceDirectory() {
  return ORV_CHECKOUT_SOURCE_DIR;
}

const char* buildDirectory() {
  return ORV_CHECKOUT_BUILD_DIR;
}

const char* programDirectory() {
  return ORV_CHECKOUT_PROGRAM_DIR;
}

}  // namespace orvtest
