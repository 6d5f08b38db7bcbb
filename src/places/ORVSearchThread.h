#pragma once

#include <string>
#include <string_view>

// The search thread that serves the search bar. Here it holds the one fold of
// search texts that typed text, the map databases' folded name columns, the
// catalogue search and the section keys of the map lists share.
class ORVSearchThread {
 public:
  // The folded form in which names are compared with typed text: lower case
  // by the locale-independent Unicode mapping; blank, "-", "/", ".", "(", ")"
  // and "'" removed (other punctuation, digits, tabs and no-break spaces
  // stay); the Latin letters with diacritics replaced ("ß" by "ss", "ä" and
  // "æ" by "ae", "ö" and "œ" by "oe", "ü" by "ue", "é" by "e", "ł" by "l",
  // ...). Letters outside that table (ð, đ, Cyrillic, Greek, CJK) stay as
  // lowered. Text that is not UTF-8 is folded as far as it decodes. Pure; any
  // thread.
  static std::string normalizeSearchText(std::string_view text);
};
