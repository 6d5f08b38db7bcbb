#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "searchindex/search/MatchedWord.h"
#include "searchindex/utils/BinaryReader.h"

namespace quarrix {

// One hit of a search or suggest, owned by the interpreter's hit pool and
// valid until its next search or suggest. The user data and the matched
// words point into the index file and the query builders.
struct InterpreterHit {
  uint32_t documentId = 0;
  std::u16string name;    // the document's stored name (the compiler writes it empty)
  BinaryReader userData;  // the document's user-data buffer; no data when it has none
  // One per query word occurrence whose operand stands for words, in query order.
  std::vector<InterpreterMatchedWord> matchedWords;
  uint32_t score = 0;  // indexing score
  uint32_t typos = 0;  // whole typos
  uint32_t firstApproxPosition = 0;
  uint32_t proximity = 0;
  uint32_t firstMatchedWordPosition = 0;
  uint32_t geoDistance = 0;  // metres; 0 without a radius
  uint32_t nbExactWords = 0;
};

// One page of a search, owned by the interpreter and overwritten by its next
// search.
struct InterpreterSearchResult {
  uint32_t nbTotalHits = 0;  // documents that matched (those of the box outside the circle too)
  uint32_t nbPages = 0;
  std::vector<InterpreterHit*> hits;
  bool timedOut = false;  // the time budget cut the typo pass short
};

}  // namespace quarrix
