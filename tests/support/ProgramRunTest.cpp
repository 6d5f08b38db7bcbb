// The tests' program runner: a stack that a sanitizer printed unsymbolized
// in the output of a program the tests started reaches the test symbolized;
// a city import is made once and copied for the next test that needs it.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <dlfcn.h>
#include <elf.h>
#include <gtest/gtest.h>
#include <link.h>
#include <unistd.h>

#include "platform/base/Files.h"
#include "support/BuildPaths.h"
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

std::string townExtract(const std::string& streetName) {
  return R"(<?xml version="1.0" encoding="UTF-8"?>
<osm version="0.6">
  <node id="1" lat="47.1000" lon="9.5000"><tag k="place" v="town"/><tag k="name" v="Testdorf"/></node>
  <node id="2" lat="47.1005" lon="9.5005"/>
  <node id="3" lat="47.1010" lon="9.5015"/>
  <way id="10"><nd ref="2"/><nd ref="3"/><tag k="highway" v="residential"/><tag k="name" v=")" +
         streetName + R"("/></way>
</osm>
)";
}

// Every file under `directory` with its contents, by relative path.
std::vector<std::pair<std::string, std::string>> filesUnder(const std::string& directory) {
  std::vector<std::pair<std::string, std::string>> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(directory)) {
    if (!entry.is_regular_file()) continue;
    files.emplace_back(std::filesystem::relative(entry.path(), directory).string(),
                       base::files::readFile(entry.path().string()).value_or("?"));
  }
  std::sort(files.begin(), files.end());
  return files;
}

TEST(ProgramRun, ACityImportIsCopiedFromTheCacheUntilCitygenOrAnInputChanges) {
  orvtest::TempDir dir;
  const std::string extract = dir.file("town.osm");
  ASSERT_TRUE(base::files::writeFileAtomically(extract, townExtract("Hauptgasse")));
  const auto importInto = [&](const std::string& out, const std::string& input) {
    std::vector<std::string> arguments{"osm",    "--in",      input,    "--out", out,
                                       "--name", "Town",      "--base", "town",  "--map-id",
                                       "78",     "--country", "AT"};
    for (const char* table : {"categories", "style"}) {
      arguments.push_back(std::string("--") + table);
      arguments.push_back(std::string(ORV_SOURCE_DIR) + "/data/osm/" + table + ".json");
    }
    return orvtest::runCitygenImport(arguments, out + ".log");
  };

  const orvtest::ToolRun made = importInto(dir.file("first"), extract);
  ASSERT_EQ(made.exitStatus, 0) << made.output;
  const orvtest::ToolRun copied = importInto(dir.file("second"), extract);
  ASSERT_EQ(copied.exitStatus, 0) << copied.output;
  EXPECT_EQ(copied.output, made.output) << "the import's report comes with the copy";
  EXPECT_EQ(base::files::readFile(dir.file("second.log")), made.output);
  const auto first = filesUnder(dir.file("first"));
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(filesUnder(dir.file("second")), first);

  // An edited input is imported anew, not taken from the cache.
  ASSERT_TRUE(base::files::writeFileAtomically(extract, townExtract("Kirchweg")));
  ASSERT_EQ(importInto(dir.file("third"), extract).exitStatus, 0);
  EXPECT_NE(filesUnder(dir.file("third")), first);

  // A failed import leaves nothing in the cache that a later run would take.
  for (int run = 0; run < 2; ++run) {
    const orvtest::ToolRun failed = importInto(dir.file("failed"), dir.file("missing.osm"));
    EXPECT_NE(failed.exitStatus, 0) << "run " << run << ": " << failed.output;
  }
}

}  // namespace
