// The tests' program runner: a stack that a sanitizer printed unsymbolized
// in the output of a program the tests started reaches the test symbolized.
#include <cstdint>
#include <cstdio>
#include <string>

#include <dlfcn.h>
#include <elf.h>
#include <gtest/gtest.h>
#include <link.h>
#include <unistd.h>

#include "support/ProgramRun.h"
#include "support/TempDir.h"

namespace {

// A function of this program whose name the symbolized stack must show.
[[gnu::noinline]] int programRunMarkerFunction(int x) {
  return x * 3 + 1;
}

TEST(ProgramRun, AnUnsymbolizedSanitizerStackIsSymbolized) {
  ASSERT_EQ(programRunMarkerFunction(1), 4);
  Dl_info info{};
  ASSERT_NE(dladdr(reinterpret_cast<void*>(&programRunMarkerFunction), &info), 0);
  // A sanitizer prints a frame's offset in its module: the address itself in
  // a position-dependent program, else the distance from its load address.
  const auto address = reinterpret_cast<std::uintptr_t>(&programRunMarkerFunction);
  const auto* header = static_cast<const ElfW(Ehdr)*>(info.dli_fbase);
  const std::uintptr_t offset =
      header->e_type == ET_EXEC ? address : address - reinterpret_cast<std::uintptr_t>(header);
  std::string program(4096, '\0');
  const ssize_t length = readlink("/proc/self/exe", program.data(), program.size());
  ASSERT_GT(length, 0);
  program.resize(static_cast<std::size_t>(length));

  char frame[64];
  std::snprintf(frame, sizeof frame, "0x%jx", static_cast<std::uintmax_t>(offset));
  const std::string report =
      "==7==ERROR: AddressSanitizer: heap-use-after-free on address 0x602000000010\n"
      "    #0 " +
      std::string(frame) + "  (" + program + "+" + frame + ")\n" + "SUMMARY: AddressSanitizer\n";
  orvtest::TempDir dir;
  const std::string symbolized = orvtest::symbolizeSanitizerReport(report, dir.file("report"));
  EXPECT_NE(symbolized.find("in (anonymous namespace)::programRunMarkerFunction(int)"),
            std::string::npos)
      << symbolized;
  EXPECT_NE(symbolized.find("heap-use-after-free on address 0x602000000010"), std::string::npos)
      << symbolized;
}

}  // namespace
