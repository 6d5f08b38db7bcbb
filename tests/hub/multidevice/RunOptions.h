#pragma once

#include <cstdint>

namespace multidevice {

// The command line of the test program beyond GoogleTest's own flags:
//   --seed N         the seed of the random order (default: a fixed one)
//   --soak-rounds N  N rounds of changes, faults and a quiet end each, with
//                    their figures (default 1, as make test runs it)
struct RunOptions {
  std::uint64_t seed = 20250601;
  int rounds = 1;
};

RunOptions& runOptions();

}  // namespace multidevice
