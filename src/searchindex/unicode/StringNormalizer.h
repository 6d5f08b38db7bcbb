#pragma once

#include <string>
#include <string_view>

namespace quarrix {

// Folds text for the search engine: optional lower-casing, then accents,
// compatibility forms and a few letters (æ, œ, ß, ...) through the character
// tables of NormalizationData.h. Folding works on UTF-16 code units one at a
// time (surrogate pairs pass through unchanged), never deletes a unit without
// replacement and never merges or splits words, so a token stays a token:
// units that fold to a space stay inside the word that holds them.
//
// The index compiler folds every word it stores with normalize(word, true),
// and a query must fold its words the same way to meet them.
//
// Not thread-safe: one thread at a time per instance (each thread or each
// interpreter keeps its own).
class StringNormalizer {
 public:
  // Folds `text` into this normaliser's buffer (replacing what it held) and
  // returns the normaliser; read the result with buffer(). With `lowercase`,
  // each unit is first lowered ('Ä' becomes 'ä' and then 'a'); without it,
  // 'Ä' becomes 'A'. `text` may not point into buffer().
  StringNormalizer& normalize(std::u16string_view text, bool lowercase);

  // The result of the last normalize(); valid until the next call.
  const std::u16string& buffer() const { return buffer_; }

 private:
  std::u16string buffer_;  // reused by every call, so steady use allocates nothing
};

}  // namespace quarrix
