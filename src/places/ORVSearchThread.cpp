#include "places/ORVSearchThread.h"

#include <map>

#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace {

// Lower-case letters and their replacements. "ł" folds to "l", as the
// folded name columns of the map databases written by citygen do.
const std::map<char32_t, const char*>& replacements() {
  static const std::map<char32_t, const char*> table = [] {
    std::map<char32_t, const char*> t;
    const auto add = [&t](std::u32string_view letters, const char* replacement) {
      for (char32_t c : letters) t[c] = replacement;
    };
    add(U"áàâăãåą", "a");
    add(U"äæ", "ae");
    add(U"ćčç", "c");
    add(U"ď", "d");
    add(U"éèêëěę", "e");
    add(U"ğ", "g");
    add(U"ıíìîï", "i");
    add(U"ł", "l");
    add(U"ńňñ", "n");
    add(U"óòôõø", "o");
    add(U"öœ", "oe");
    add(U"ř", "r");
    add(U"śšş", "s");
    add(U"ß", "ss");
    add(U"ťţ", "t");
    add(U"úùûů", "u");
    add(U"ü", "ue");
    add(U"ýÿ", "y");
    add(U"źżž", "z");
    return t;
  }();
  return table;
}

bool removed(char32_t c) {
  return c == U' ' || c == U'-' || c == U'/' || c == U'.' || c == U'(' || c == U')' || c == U'\'';
}

}  // namespace

std::string ORVSearchThread::normalizeSearchText(std::string_view text) {
  icu::UnicodeString lower = icu::UnicodeString::fromUTF8(
      icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  lower.toLower(icu::Locale::getRoot());
  icu::UnicodeString folded;
  const auto& table = replacements();
  for (int32_t i = 0; i < lower.length(); i = lower.moveIndex32(i, 1)) {
    const char32_t c = static_cast<char32_t>(lower.char32At(i));
    if (removed(c)) continue;
    const auto it = table.find(c);
    if (it != table.end()) {
      folded.append(icu::UnicodeString::fromUTF8(it->second));
    } else {
      folded.append(static_cast<UChar32>(c));
    }
  }
  std::string out;
  folded.toUTF8String(out);
  return out;
}
