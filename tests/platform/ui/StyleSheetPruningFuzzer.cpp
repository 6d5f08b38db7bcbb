// Arbitrary bytes as a page and as a style sheet through the page scan and
// the rule pruning: nothing crashes, pruning only removes text, and a sheet
// pruned for a page that may carry every class and id comes back unchanged.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/ui/WebStyleSheetPruning.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const auto names = ui::PageSelectorNames::scan(input);
  if (const auto page = ui::pruneInlineStyleSheets(input, names)) {
    if (page->size() >= input.size()) std::abort();
  }
  if (ui::pruneStyleSheet(input, names).size() > input.size()) std::abort();
  static const auto everything = ui::PageSelectorNames::scan("<p class='&' id='&'>");
  if (ui::pruneStyleSheet(input, everything) != input) std::abort();
  return 0;
}
