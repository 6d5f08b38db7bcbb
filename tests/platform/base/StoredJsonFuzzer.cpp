// Feeds arbitrary bytes to the reader of the storage's JSON files (settings,
// secrets, queued events) and uses what it gives as those callers do: a
// copy, a comparison, a dump and a lookup. Nothing may crash, whatever the
// nesting; a file refused is kept aside and never read again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/base/Files.h"
#include "platform/base/Json.h"
#include "platform/base/Log.h"
#include "support/FuzzScratch.h"

namespace {

struct Workspace {
  orvtest::FuzzScratch scratch{"json-fuzz"};
  std::string root = scratch.path();
  std::string file;

  Workspace() { file = root + "/settings.json"; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Workspace workspace;
  static base::LogCapture quiet([](base::LogLevel, const std::string&, const std::string&) {});
  if (size == 0) return 0;

  // The first byte picks the file's kind: an object or an array at the top,
  // and a size limit below or above the input's length.
  const bool isArray = (data[0] & 1) != 0;
  const std::size_t maxBytes = (data[0] & 2) ? size / 2 : size;
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  // A plain write: the atomic one syncs the disk, which would take most of each run.
  base::files::removeAll(workspace.root);
  if (!base::files::createDirectories(workspace.root)) std::abort();
  {
    std::ofstream out(workspace.file, std::ios::binary);
    out << text;
    if (!out) std::abort();
  }

  const auto read = base::readStoredJson(
      workspace.file, {.maxBytes = maxBytes, .isArray = isArray, .what = "the fuzzed file"});
  if (read) {
    if (read->is_array() != isArray || text.size() > maxBytes) std::abort();
    const nlohmann::json copy = *read;
    if (copy != *read) std::abort();
    const std::string dumped = copy.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    if (base::jsonNestingDepth(dumped, base::kJsonMaxDepth) > base::kJsonMaxDepth) std::abort();
    if (!isArray) (void)copy.contains("AppleLanguages");
    if (!base::files::exists(workspace.file)) std::abort();
  } else if (base::files::exists(workspace.file)) {
    // A damaged file is set aside, so that the next start does not meet it.
    std::abort();
  }
  // The same text as a reply from outside.
  (void)base::parseJson(text, {maxBytes, base::kJsonMaxDepth}, "the fuzzed reply");
  return 0;
}
