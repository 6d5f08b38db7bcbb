// The main() of the multi-device test: GoogleTest's flags, then the test's
// own (--seed N, --soak-rounds N), so that a soak or a failing seed is run
// again from the command line alone.
#include <cstdio>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "hub/multidevice/RunOptions.h"
#include "platform/base/RunLoop.h"

namespace multidevice {

RunOptions& runOptions() {
  static RunOptions options;
  return options;
}

}  // namespace multidevice

int main(int argc, char** argv) {
  base::RunLoop::bindMainToCurrentThread();
  ::testing::InitGoogleTest(&argc, argv);
  auto& options = multidevice::runOptions();
  for (int i = 1; i < argc; ++i) {
    const std::string flag = argv[i];
    const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
    char* end = nullptr;
    if ((flag == "--seed" || flag == "--soak-rounds") && value) {
      const unsigned long long number = std::strtoull(value, &end, 10);
      if (end && *end == '\0' && *value != '\0') {
        if (flag == "--seed") {
          options.seed = number;
        } else if (number > 0 && number < 100000) {
          options.rounds = static_cast<int>(number);
        } else {
          end = nullptr;
        }
      }
      if (end && *end == '\0') {
        ++i;
        continue;
      }
    }
    std::fprintf(stderr,
                 "usage: %s [GoogleTest flags] [--seed N] [--soak-rounds N]\n"
                 "unknown or malformed argument: %s\n",
                 argv[0], flag.c_str());
    return 2;
  }
  return RUN_ALL_TESTS();
}
