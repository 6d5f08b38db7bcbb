#pragma once

#include <cstdint>
#include <string>

namespace quarrix {

// A dictionary word that a query word stands for in one list of a query.
struct MatchedWord {
  std::u16string units;             // normalised: lower-case, folded; the query word itself for
                                    // prefix and exact-list matches
  uint32_t typos = 0;               // in tenths (10 per typo); 1 or 2 for CJK variants
  uint32_t commonPrefixLength = 0;  // with the query word
  bool isPrefix = false;            // the query word used as a prefix of index words
};

// A matched word of one query word occurrence, with the occurrence's
// separator count (occurrences typed without a separator between them, such
// as CJK characters, share one count). The word belongs to whoever built it
// (the query builder until its next build, or a MatchedWordPool).
struct InterpreterMatchedWord {
  const MatchedWord* word = nullptr;
  uint32_t separatorCount = 0;
};

// One occurrence of a word in the query text: the index of its unique word
// and the number of separator tokens before it.
struct TokenMapping {
  uint32_t uniqueWord = 0;
  uint32_t separatorCount = 0;
};

}  // namespace quarrix
