#pragma once

// Where the tests find the checkout, the build directory and the programs
// they run. The paths are compiled into one source file of the test support
// library instead of every test's, so that the tests' objects do not depend
// on the checkout's folder and another checkout (CI's clone) shares them
// through the compiler cache.
namespace orvtest {

const char* sourceDirectory();
const char* buildDirectory();
const char* programDirectory();

}  // namespace orvtest

#define ORV_SOURCE_DIR (::orvtest::sourceDirectory())
#define ORV_BUILD_DIR (::orvtest::buildDirectory())
#define ORV_PROGRAM_DIR (::orvtest::programDirectory())
