/*
 * Cuts text in a single pass by comparing the class of each unit with that of the unit before it.
 * Both operations classify units through the same helper but keep separate cutting loops, so a
 * change to the cutting rule has to be made in both for their words to stay identical. Each fills
 * its own pool, whose counter is reset at the start of a call, so the results of one survive a
 * call of the other.
 */
#include "searchindex/unicode/Tokenizer.h"

#include "searchindex/unicode/NormalizationData.h"
#include "searchindex/unicode/StringNormalizer.h"

namespace quarrix {

namespace {

struct UnitClass {
  bool word;
  bool isolated;
};

inline UnitClass classify(char16_t unit, const ExtraIsolatedSet& extraIsolated) {
  // The caller's set wins over the table, so even a space can become a word; the size test keeps
  // units beyond the set from being indexed.
  if (unit < extraIsolated.size() && extraIsolated[unit]) return {true, true};
  std::uint8_t flags = staticNormalizationData[unit].classFlags;
  return {(flags & kWordCharacter) != 0, (flags & kIsolatedCharacter) != 0};
}

}  // namespace

// The owned normaliser is declared before the pointer in the class, so it exists when the pointer
// is taken from it.
Tokenizer::Tokenizer()
    : ownedNormalizer_(std::make_unique<StringNormalizer>()), normalizer_(ownedNormalizer_.get()) {}

Tokenizer::Tokenizer(StringNormalizer& normalizer) : normalizer_(&normalizer) {}

Tokenizer::~Tokenizer() = default;

std::span<const Token> Tokenizer::tokenize(std::u16string_view text,
                                           const ExtraIsolatedSet& extraIsolated) {
  tokenCount_ = 0;
  auto emit = [&](std::size_t start, std::size_t end, bool separator) {
    // The pool grows only when every slot is in use; otherwise an old token is overwritten and its
    // string capacity reused.
    if (tokenCount_ == tokens_.size()) tokens_.emplace_back();
    Token& token = tokens_[tokenCount_++];
    token.units.assign(text.substr(start, end - start));
    token.separator = separator;
  };
  bool previousWord = true;
  bool previousIsolated = false;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    UnitClass c = classify(text[i], extraIsolated);
    // The test i > start keeps the first unit from emitting an empty token, so the initial flags
    // never cause a cut. An isolated unit is cut off on both sides: from what precedes it by
    // c.isolated, from what follows by previousIsolated.
    if (i > start && (previousIsolated || c.isolated || c.word != previousWord)) {
      emit(start, i, !previousWord);
      start = i;
    }
    previousWord = c.word;
    previousIsolated = c.isolated;
  }
  if (start < text.size()) emit(start, text.size(), !previousWord);
  return {tokens_.data(), tokenCount_};
}

std::span<const std::u16string> Tokenizer::tokenizeNoSep(const char16_t* units, std::size_t length,
                                                         const ExtraIsolatedSet& extraIsolated) {
  wordCount_ = 0;
  auto emit = [&](std::size_t start, std::size_t count) {
    if (wordCount_ == words_.size()) words_.emplace_back();
    words_[wordCount_++].assign(units + start, count);
  };
  bool previousWord = true;
  bool previousIsolated = false;
  std::size_t start = 0;
  std::size_t count = 0;  // word units collected since `start`
  for (std::size_t i = 0; i < length; ++i) {
    UnitClass c = classify(units[i], extraIsolated);
    // Separators never raise count, so a pending word is always contiguous. In 'Ab-c', the '-' at
    // 2 emits two units from 0, then 'c' starts a new word at 3.
    if (count > 0 && ((previousWord && !c.word) || previousIsolated || c.isolated)) {
      emit(start, count);
      count = 0;
    }
    if (c.word) {
      if (count == 0) start = i;
      ++count;
    }
    previousWord = c.word;
    previousIsolated = c.isolated;
  }
  // A word that reaches the end of the text has no following unit to trigger its cut.
  if (count > 0) emit(start, count);
  return {words_.data(), wordCount_};
}

}  // namespace quarrix
