// libFuzzer target: the whole query side (opening, search, suggest,
// highlighting, entry reads) over arbitrary index bytes.

#include <cstddef>
#include <cstdint>
#include <span>

#include "searchindex/search/ExerciseIndex.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qxtest::exerciseIndex(std::span<const uint8_t>(data, size));
  return 0;
}
