// Feeds arbitrary text to the tutorial's HTML reader and its template
// filling: the reader must end, and every range it gives must be non-empty,
// in order, without overlap and inside the text. The first byte splits the
// input into a template and the text put into it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "menu/tutorial/ORVTutorialHTMLText.h"

namespace {

void check(const ORVAttributedText& result) {
  std::size_t end = 0;
  for (const auto& a : result.attributes) {
    if (a.length == 0 || a.start < end || a.start + a.length > result.text.size()) std::abort();
    end = a.start + a.length;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);
  check(ORVTutorialHTMLText::attributedTextFromHTML(input));
  const std::size_t split = input.empty() ? 0 : data[0] % (input.size() + 1);
  const std::string filled =
      ORVTutorialHTMLText::stringWithFormat(input.substr(0, split), input.substr(split));
  check(ORVTutorialHTMLText::attributedTextFromHTML(filled));
  return 0;
}
