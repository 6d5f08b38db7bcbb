// The main() of every test executable: binds the main run loop to the test
// thread before any test runs.
#include <gtest/gtest.h>

#include "platform/base/RunLoop.h"

int main(int argc, char** argv) {
  base::RunLoop::bindMainToCurrentThread();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
