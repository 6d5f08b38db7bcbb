#pragma once

#include <cstdint>
#include <string>

// How much of a hit's match a highlighted text shows.
inline constexpr uint64_t QXHighlightResult_NoMatch = 0;
inline constexpr uint64_t QXHighlightResult_PartialMatch = 1;
inline constexpr uint64_t QXHighlightResult_FullMatch = 2;

// A text highlighted for one hit: every matched word wrapped in the highlight
// prefix and suffix, the match level, and how many of the hit's matched
// words the text holds.
class QXHighlightResult {
 public:
  QXHighlightResult(std::string highlightedText, uint64_t textMatchedLevel,
                    uint64_t nbQueryWordMatched)
      : highlightedText_(std::move(highlightedText)),
        textMatchedLevel_(textMatchedLevel),
        queryWordsMatched_(nbQueryWordMatched) {}

  const std::string& highlightedText() const { return highlightedText_; }
  uint64_t textMatchedLevel() const { return textMatchedLevel_; }
  uint64_t queryWordsMatched() const { return queryWordsMatched_; }

 private:
  std::string highlightedText_;
  uint64_t textMatchedLevel_;
  uint64_t queryWordsMatched_;
};
