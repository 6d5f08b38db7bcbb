/*
 * Opens an index over the given bytes and, if that works, sends nine query texts in four variants
 * through search, highlighting and suggest, then reads entries by number and by UID. Each step is
 * guarded separately, so an engine exception is counted and the next step still runs.
 */
#pragma once

// Runs every read operation of the interpreter over the bytes of an index
// file: used by the damaged-file test and the fuzz target. Damage may raise
// quarrix::Exception and nothing else.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "searchindex/search/CompiledIndexInterpreter.h"
#include "searchindex/search/InterpreterQuery.h"
#include "searchindex/unicode/StringNormalizer.h"
#include "searchindex/unicode/Tokenizer.h"
#include "searchindex/utils/BinaryReader.h"
#include "searchindex/utils/Exception.h"

namespace qxtest {

// Returns the number of engine exceptions raised.
inline int exerciseIndex(std::span<const uint8_t> bytes) {
  int failures = 0;
  auto guarded = [&](auto&& f) {
    try {
      f();
    } catch (const quarrix::Exception&) {
      ++failures;
    }
  };
  std::unique_ptr<quarrix::CompiledIndexInterpreter> index;
  guarded([&] {
    index = std::make_unique<quarrix::CompiledIndexInterpreter>(quarrix::BinaryReader(bytes));
  });
  // Without an index nothing else can run, so a refused opening returns 1.
  if (!index) return failures;

  const char16_t* texts[] = {u"",        u"a",    u"mu",          u"museum", u"musxum louvre",
                             u"new yor", u"東京", u"paris paris", u"zz"};
  quarrix::StringNormalizer normalizer;
  quarrix::Tokenizer tokenizer(normalizer);
  std::u16string out;
  for (const char16_t* text : texts) {
    // Variant 0 is plain text, 1 adds a circle, 2 one tag, and 3 two tags sharing group 1000,
    // where either is enough, plus a box. Odd variants also ask for page 1 instead of page 0.
    for (int variant = 0; variant < 4; ++variant) {
      quarrix::InterpreterQuery q;
      q.setQueryText(text);
      if (variant == 1) q.geoloc.setAroundLatLng(48.85f, 2.35f, 5000);
      if (variant == 2) q.addTagFilter(u"s2");
      if (variant == 3) {
        q.addTagFilter(u"s2", 1000);
        q.addTagFilter(u"s6", 1000);
        q.geoloc.setInsideBB(40.0f, 0.0f, 50.0f, 5.0f);
      }
      index->setSearchPrefixOnLastWord(variant % 2 == 0);
      guarded([&] {
        const auto& result = index->search(q, 5, variant % 2, 0);
        // An exception while highlighting one hit skips the query's remaining hits but counts
        // once.
        for (const quarrix::InterpreterHit* hit : result.hits) {
          index->_highlight(u"Musée du Louvre, Paris 東京", hit->matchedWords, out, true, tokenizer,
                            normalizer);
          index->computeHighlightedSnippet(u"a b c museum d e f", hit->matchedWords, out, 2);
        }
      });
      guarded([&] { index->suggest(q); });
    }
  }
  // A number past the last document raises, so an intact index of fewer than four documents also
  // gives a non-zero count.
  for (uint32_t did = 0; did < 4; ++did) guarded([&] { index->getEntry(did); });
  guarded([&] { index->getEntryByUID(u"1"); });
  return failures;
}

}  // namespace qxtest
