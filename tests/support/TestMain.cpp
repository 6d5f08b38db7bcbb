// The main() of every test executable: binds the main run loop to the test
// thread before any test runs.
#include <cstdio>
#include <cstdlib>

#include <gtest/gtest.h>
#include <sys/single_threaded.h>

#include "platform/base/RunLoop.h"

int main(int argc, char** argv) {
  base::RunLoop::bindMainToCurrentThread();
  ::testing::InitGoogleTest(&argc, argv);
  const int result = RUN_ALL_TESTS();
  // An entry left out of the ThreadSanitizer run as single-threaded
  // (orv_test's SINGLE_THREADED_SUITES) must not start a thread: that run
  // would have had it to check. The C library clears the flag at the first
  // thread and never sets it again.
  if (std::getenv("ORV_TEST_SINGLE_THREADED") != nullptr && !__libc_single_threaded) {
    std::fprintf(stderr,
                 "this entry is left out of the ThreadSanitizer run as single-threaded, but its "
                 "process started a thread: list its suite with SUITES instead\n");
    return 1;
  }
  return result;
}
