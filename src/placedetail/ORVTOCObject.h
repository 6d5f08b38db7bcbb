#pragma once

#include <cstdint>
#include <string>

// One entry of an article's table of contents, as the contents reader found
// it in the page.
struct ORVTOCObject {
  // Leading whole number of the entry's number text ("2.3" gives 2).
  std::uint64_t tocNumber = 0;
  // Nesting level, 1 for top-level sections.
  std::uint64_t tocLevel = 0;
  // Target of the entry's link as written in the page ("#Architecture").
  std::string tocUri;
  // The section title on one line, runs of blanks made one.
  std::string tocLabel;
};
