/*
 * Turns the interpreter's matched words into the lists a hit exposes: whole words in one, prefixes
 * in another, each beside a list of sequence numbers. The ranking figures are stored as given, and
 * description() prints most of them with both word lists on one line.
 */
#include "searchindex/objects/QXHit.h"

#include "searchindex/objects/QXIndexable.h"
#include "searchindex/search/MatchedWord.h"
#include "searchindex/unicode/Utf16.h"

namespace {

std::string joined(const std::vector<std::string>& words) {
  std::string out;
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (i != 0) out += ", ";
    out += words[i];
  }
  return out;
}

}  // namespace

QXHit::QXHit(uint64_t score, uint64_t distance, uint64_t firstApproxPosition,
             std::shared_ptr<QXIndexable> userData,
             std::span<const quarrix::InterpreterMatchedWord> matched, uint64_t proximity,
             uint64_t firstMatchedWord, uint64_t geoDistance, uint64_t nbExactMatches)
    : userData_(std::move(userData)),
      score_(score),
      distance_(distance),
      firstApproxPosition_(firstApproxPosition),
      proximityDistance_(proximity),
      firstMatchedWord_(firstMatchedWord),
      geoDistance_(geoDistance),
      nbExactWords_(nbExactMatches) {
  for (const quarrix::InterpreterMatchedWord& m : matched) {
    // An entry without a word adds to neither list, so list positions can differ from positions in
    // matched.
    if (m.word == nullptr) continue;
    if (m.word->isPrefix) {
      // Text and number are pushed together, so index i means the same match in both lists, as
      // getPrefixSequenceID() needs. A whole word "red" with count 0 and a prefix "sho" with count
      // 1 give words (red), ids (0), prefixes (sho), ids (1).
      matchedPrefixes_.push_back(quarrix::toUtf8(m.word->units));
      matchedPrefixesSequenceIDs_.push_back(m.separatorCount);
    } else {
      matchedWords_.push_back(quarrix::toUtf8(m.word->units));
      matchedWordsSequenceIDs_.push_back(m.separatorCount);
    }
  }
}

std::string QXHit::description() const {
  return "NbTypos:" + std::to_string(distance_) + ", geoDistance:" + std::to_string(geoDistance_) +
         ", proximityDistance:" + std::to_string(proximityDistance_) +
         ", FirstMatchedWord:" + std::to_string(firstMatchedWord_) +
         ", nbExactWords=" + std::to_string(nbExactWords_) +
         ", UserData:" + (userData_ ? userData_->description() : std::string("(null)")) +
         ", MatchedWords:(" + joined(matchedWords_) + "), MatchedPrefixes(" +
         joined(matchedPrefixes_) + ")";
}
