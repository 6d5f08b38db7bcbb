#pragma once

// Private to the view kit: what a web page may cost the process, and the
// page text cut to it before the engine parses it.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace ui {

// Bounds on what one page may cost, as browsers bound it: the engine builds,
// styles and lays out the element tree recursively, with memory and stack in
// proportion to the page's size and depth.
struct WebPageLimits {
  // Open elements: a start tag deeper than this is left out, and what it
  // holds is attached to the element at the limit.
  std::size_t maxDepth = 512;
  // Bytes of page text parsed: the rest is left out, cut before a tag (and
  // at a NUL byte, where the engine stops reading).
  std::size_t maxBytes = 2 * 1024 * 1024;
  // Layout work beyond what the page's elements cost laid out once each (see
  // WebPage::layout): boxes nested deeper are laid out as blocks.
  double layoutWork = 8.0 * 1024 * 1024;
  // Floating boxes: placing one looks at every float placed before it in its
  // block, so their work grows with the square of their number. Floats past
  // this many are laid out as blocks.
  std::size_t maxFloats = 1000;
};

// The limits of the pages made from now on (tests and fuzzing use small
// ones); and those in force.
void setWebPageLimitsForTesting(const WebPageLimits& limits);
WebPageLimits webPageLimits();

// The page text within `limits`, with what was left out; `text` is empty
// when the page is within them as it stands.
// A style sheet that ends inside a comment is closed (the engine never
// finishes parsing a rule followed by one).
struct BoundedMarkup {
  std::string text;
  std::size_t droppedTags = 0;
  std::size_t closedComments = 0;
  bool cut = false;
  bool changed() const { return cut || droppedTags > 0 || closedComments > 0; }
};
BoundedMarkup boundPageMarkup(std::string_view html, const WebPageLimits& limits = {});
// Whether a style sheet's text ends inside a comment.
bool endsInComment(std::string_view sheet);

}  // namespace ui
