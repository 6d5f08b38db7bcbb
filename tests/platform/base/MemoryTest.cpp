// Large pages for a thread's own heap.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/base/Memory.h"
#include "platform/base/Sanitizers.h"

namespace {

// The "VmFlags" of the mapping in /proc/self/smaps that holds `at`, or
// nothing when no mapping holds it.
std::optional<std::string> mappingFlags(const void* at) {
  const auto address = reinterpret_cast<std::uintptr_t>(at);
  std::ifstream smaps("/proc/self/smaps");
  std::string line;
  bool inside = false;
  while (std::getline(smaps, line)) {
    std::uintmax_t start = 0;
    std::uintmax_t end = 0;
    char dash = 0;
    std::istringstream header(line);
    if (line.find(':') == std::string::npos || line.find('-') < line.find(':')) {
      if (header >> std::hex >> start >> dash >> end && dash == '-') {
        inside = start <= address && address < end;
        continue;
      }
    }
    if (inside && line.rfind("VmFlags:", 0) == 0) return line.substr(8);
  }
  return std::nullopt;
}

bool hasFlag(const std::string& flags, const std::string& flag) {
  std::istringstream words(flags);
  std::string word;
  while (words >> word) {
    if (word == flag) return true;
  }
  return false;
}

bool largePagesOff() {
  std::ifstream enabled("/sys/kernel/mm/transparent_hugepage/enabled");
  std::string setting;
  std::getline(enabled, setting);
  return setting.empty() || setting.find("[never]") != std::string::npos;
}

#if defined(ORV_ADDRESS_SANITIZER) || defined(ORV_THREAD_SANITIZER)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

TEST(ThreadHeapTest, ANewThreadsHeapIsMarkedForLargePagesAndStaysUsable) {
  std::optional<std::string> flags;
  bool filled = true;
  std::thread([&] {
    base::backThreadHeapWithLargePages();
    // Blocks of the heap after the advice, written and read back whole.
    std::vector<unsigned char*> blocks;
    for (int i = 0; i < 64; ++i) {
      auto* block = static_cast<unsigned char*>(std::malloc(64 * 1024));
      ASSERT_NE(block, nullptr);
      std::memset(block, i, 64 * 1024);
      blocks.push_back(block);
    }
    for (int i = 0; i < 64; ++i) {
      filled = filled && blocks[i][0] == i && blocks[i][64 * 1024 - 1] == i;
    }
    flags = mappingFlags(blocks.back());
    for (unsigned char* block : blocks) std::free(block);
  }).join();
  EXPECT_TRUE(filled);
  if (kSanitized) GTEST_SKIP() << "a sanitizer's allocator has no per-thread heaps";
  if (largePagesOff()) GTEST_SKIP() << "large pages are off on this system";
  ASSERT_TRUE(flags.has_value());
  EXPECT_TRUE(hasFlag(*flags, "hg")) << "VmFlags:" << *flags;
}

TEST(ThreadHeapTest, TheFirstThreadsHeapIsLeftAsItIs) {
  // The first thread's heap grows at the program's data segment; it is not a
  // per-thread heap, and its mapping is not advised.
  void* block = std::malloc(64);
  const std::optional<std::string> before = mappingFlags(block);
  base::backThreadHeapWithLargePages();
  const std::optional<std::string> after = mappingFlags(block);
  std::free(block);
  EXPECT_EQ(before, after);
  if (after) {
    EXPECT_FALSE(hasFlag(*after, "hg")) << "VmFlags:" << *after;
  }
}

}  // namespace
