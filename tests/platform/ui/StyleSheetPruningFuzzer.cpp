// Arbitrary bytes as a page and as a style sheet through the page scan and
// the rule pruning: nothing crashes, pruning only removes text, pruning what
// was pruned removes nothing more, and a sheet pruned for a page that may
// carry every class and id loses only rules that name tags.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/ui/WebStyleSheetPruning.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const auto names = ui::PageSelectorNames::scan(input);
  if (const auto page = ui::pruneInlineStyleSheets(input, names)) {
    if (page->size() >= input.size()) std::abort();
  }
  const std::string pruned = ui::pruneStyleSheet(input, names);
  if (pruned.size() > input.size()) std::abort();
  if (ui::pruneStyleSheet(pruned, names) != pruned) std::abort();
  static const auto everything = ui::PageSelectorNames::scan("<p class='&' id='&'>");
  const std::string kept = ui::pruneStyleSheet(input, everything);
  if (kept.size() > input.size()) std::abort();
  if (kept.size() < input.size()) {
    // Something was dropped: only a selector list can have named a tag.
    bool letter = false;
    for (char c : input) letter = letter || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (!letter) std::abort();
  }
  return 0;
}
