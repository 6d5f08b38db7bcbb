#pragma once

#include <string>
#include <string_view>

namespace citygen {

// The folded form of a name that the map database's SEARCHTEXTNORM columns
// hold and typed text is compared with: lower case by the locale-independent
// Unicode mapping; blank, '-', '/', '.', '(', ')' and '\'' removed; the Latin
// letters with diacritics of the search rules replaced ("ß" by "ss", "ä" by
// "ae", "é" by "e", ...), and "ł" by "l". Text that is not UTF-8 is folded as
// far as it decodes.
std::string normalizeSearchText(std::string_view text);

}  // namespace citygen
