// Arbitrary bytes as a web page: bounded, parsed (whole, or in two steps:
// a first part laid out and read, then the rest), laid out at a phone's
// width, its drawing recorded and its text and links read. Nothing crashes,
// and the page stays within the width it can shrink to or reports wider.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/base/Log.h"
#include "platform/gfx/Font.h"
#include "platform/ui/WebPage.h"
#include "platform/ui/WebPageLimits.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static base::LogCapture quiet([](base::LogLevel, const std::string&, const std::string&) {});
  static const bool fonts = [] {
    gfx::Font::setFontTablePath(std::string(ORV_SOURCE_DIR) + "/resources/fonts.json");
    return true;
  }();
  (void)fonts;
  // Limits at a small scale, so that inputs of a few kilobytes reach them
  // and each stays quick.
  static const bool limits = [] {
    ui::setWebPageLimitsForTesting({64, 16 * 1024, 256 * 1024});
    return true;
  }();
  (void)limits;
  const std::string html(reinterpret_cast<const char*>(data), size);
  // The bounds at a small scale, where every input reaches them.
  const ui::BoundedMarkup bounded = ui::boundPageMarkup(html, {16, size / 2 + 1});
  if (bounded.text.size() > html.size() + 2 * bounded.closedComments) std::abort();
  if (!bounded.changed() && size > size / 2 + 1) std::abort();
  // An input is parsed either whole or in two steps (its last byte chooses),
  // so that one input costs one parse and layout as before.
  if (size == 0 || (data[size - 1] & 1) == 0) {
    ui::WebPage page(html, "https://example.org/a/page.html", {}, {320, 480});
    if (page.layout(320, 480) < 320) std::abort();
    page.prepareDrawing();
    (void)page.text();
    (void)page.links();
    (void)page.anchorPosition("a");
    return 0;
  }
  // In two steps, cut a quarter of the way into the body.
  ui::WebPage inParts(html, "https://example.org/a/page.html", {}, {320, 480}, size / 4 + 1, 1);
  if (inParts.hasRest()) {
    const ui::PageSnapshot part = ui::snapshotPage(inParts, inParts.layout(320, 480));
    (void)part.linkAt({10, 10});
    inParts.parseRest();
    if (inParts.hasRest()) std::abort();
  }
  if (inParts.layout(320, 480) < 320) std::abort();
  inParts.prepareDrawing();
  (void)inParts.links();
  return 0;
}
