#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace quarrix {

class StringNormalizer;

// The engine's character table and folding for application code, so that a
// text can be prepared the way the search index sees it.
//
// Not thread-safe: one thread at a time per instance.
class QXStringNormalizer {
 public:
  QXStringNormalizer();
  ~QXStringNormalizer();
  QXStringNormalizer(const QXStringNormalizer&) = delete;
  QXStringNormalizer& operator=(const QXStringNormalizer&) = delete;

  // True for a word character of the table (letters, digits, most symbols).
  static bool isAlphaNum(char16_t unit);
  // The table's lower-case, resp. upper-case, unit; the unit itself when the
  // table maps it to nothing.
  static char16_t getLowerCase(char16_t unit);
  static char16_t getUpperCase(char16_t unit);

  // The text folded by StringNormalizer::normalize, with or without
  // lower-casing, as a new text. UTF-8 in and out (malformed UTF-8 becomes
  // U+FFFD); the UTF-16 overload works on code units directly.
  std::string normalizeLowercase(std::string_view text, bool lowercase);
  std::u16string normalizeLowercase(std::u16string_view text, bool lowercase);

 private:
  std::unique_ptr<StringNormalizer> normalizer_;
};

}  // namespace quarrix
