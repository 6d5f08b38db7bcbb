// Highlighting and snippets of CompiledIndexInterpreter.

#include <algorithm>

#include "searchindex/search/CompiledIndexInterpreter.h"
#include "searchindex/unicode/NormalizationData.h"
#include "searchindex/unicode/StringNormalizer.h"
#include "searchindex/unicode/Tokenizer.h"

namespace quarrix {

namespace {

// Compares folded units only, so callers must normalise the token first. A prefix word also
// matches a token equal to it.
bool matches(const std::u16string& normalized, const MatchedWord& word) {
  return word.isPrefix ? normalized.starts_with(word.units) : normalized == word.units;
}

bool isSingleIsolatedCharacter(const std::u16string& word) {
  return word.size() == 1 && (normalizationEntry(word[0]).classFlags & kIsolatedCharacter) != 0;
}

// Units of the token as written whose folded form covers the first
// `length` folded units (folding works unit by unit).
std::size_t writtenPrefixLength(const std::u16string& token, std::size_t length,
                                StringNormalizer& normalizer) {
  // A written unit that folds to several is taken whole: if two units fold to 1 and 2 units and
  // the length is 2, the sum goes 1, 3 and the result is 2.
  std::size_t folded = 0;
  for (std::size_t i = 0; i < token.size(); ++i) {
    folded += normalizer.normalize(std::u16string_view(&token[i], 1), true).buffer().size();
    if (folded >= length) return i + 1;
  }
  return token.size();
}

// Whether the phrase words match the tokens from t on: each word token in
// turn, with at most one separator token between two words, and none after
// a single isolated character (CJK characters of a phrase are adjacent).
// Sets last to the last token matched.
bool matchesPhrase(std::span<const Token> tokens, std::size_t t,
                   std::span<const InterpreterMatchedWord> phrase, StringNormalizer& normalizer,
                   std::size_t& last) {
  std::size_t k = t;
  for (std::size_t w = 0; w < phrase.size(); ++w) {
    if (w > 0) {
      std::size_t n = k + 1;
      if (n < tokens.size() && tokens[n].separator) {
        if (isSingleIsolatedCharacter(phrase[w - 1].word->units)) return false;
        ++n;
      }
      if (n >= tokens.size()) return false;
      k = n;
    }
    // Also rejects a second separator in a row, as only one was skipped above. On failure, last
    // keeps the caller's value.
    if (tokens[k].separator) return false;
    if (!matches(normalizer.normalize(tokens[k].units, true).buffer(), *phrase[w].word)) {
      return false;
    }
  }
  last = k;
  return true;
}

}  // namespace

uint64_t CompiledIndexInterpreter::_highlight(std::u16string_view text,
                                              std::span<const InterpreterMatchedWord> matched,
                                              std::u16string& output, bool countMatches,
                                              Tokenizer& tokenizer, StringNormalizer& normalizer) {
  output.clear();
  // One flag per matched entry, so the low half of the result counts distinct entries found,
  // however often each occurs.
  found_.assign(matched.size(), false);
  const std::span<const Token> tokens = tokenizer.tokenize(text);
  uint32_t singles = 0;
  std::u16string folded;
  std::size_t t = 0;
  while (t < tokens.size() && !stopped()) {
    const Token& token = tokens[t];
    if (token.separator) {
      output += token.units;
      ++t;
      continue;
    }
    // Kept as a copy because the same normaliser is used again for this token by matchesPhrase and
    // writtenPrefixLength.
    folded = normalizer.normalize(token.units, true).buffer();
    std::size_t highlighted = 0;
    bool phraseWritten = false;
    for (std::size_t i = 0; i < matched.size() && !phraseWritten;) {
      // Neighbouring entries with the same separatorCount form one phrase, i to j; an entry that
      // differs from both neighbours is a single word.
      std::size_t j = i;
      while (j + 1 < matched.size() && matched[j + 1].separatorCount == matched[i].separatorCount) {
        ++j;
      }
      if (j > i) {
        std::size_t last = t;
        if (matchesPhrase(tokens, t, matched.subspan(i, j - i + 1), normalizer, last)) {
          std::fill(found_.begin() + i, found_.begin() + j + 1, true);
          output += highlightPrefix_;
          for (std::size_t k = t; k <= last; ++k) output += tokens[k].units;
          output += highlightSuffix_;
          // Moves past the whole phrase, so its tokens are neither written twice nor tried as the
          // start of another match.
          t = last + 1;
          phraseWritten = true;
        }
        i = j + 1;
        continue;
      }
      const MatchedWord& word = *matched[i].word;
      if (matches(folded, word)) {
        const std::size_t length =
            word.isPrefix ? writtenPrefixLength(token.units, word.units.size(), normalizer)
                          : token.units.size();
        // Several entries may match one token: the longest part is wrapped, but each entry adds to
        // singles.
        highlighted = std::max(highlighted, length);
        ++singles;
        found_[i] = true;
      }
      ++i;
    }
    if (phraseWritten) continue;
    if (highlighted > 0) {
      output += highlightPrefix_;
      // A prefix word "hel" on the token "hello" wraps three units and leaves "lo" after the
      // suffix.
      output.append(token.units, 0, highlighted);
      output += highlightSuffix_;
      output.append(token.units, highlighted);
    } else {
      output += token.units;
    }
    ++t;
  }
  const auto foundCount =
      countMatches ? static_cast<uint32_t>(std::count(found_.begin(), found_.end(), true)) : 0;
  return (uint64_t(singles) << 32) | foundCount;
}

uint32_t CompiledIndexInterpreter::computeHighlightedSnippet(
    std::u16string_view text, std::span<const InterpreterMatchedWord> matched,
    std::u16string& output, uint32_t nbWordsInSnippet) {
  clearStop();
  output.clear();
  // The tokens stay in use during the whole loop, while _highlight tokenizes each window with
  // tokenizer_; hence the separate tokenizer here.
  const std::span<const Token> tokens = snippetTokenizer_->tokenize(text);
  if (tokens.empty()) return 0;

  // Rounded down to even, so that stepping back from a word lands on a word where words and
  // separators alternate. With 5 words and i = 9, before is 4, slots is 10 and the window covers
  // tokens 5 to 14.
  const std::size_t before = nbWordsInSnippet & ~1u;
  const std::size_t slots = std::size_t(nbWordsInSnippet) * 2;
  bool any = false;
  uint32_t bestFound = 0;
  uint32_t bestSingles = 0;
  std::size_t bestTokens = 0;
  for (std::size_t i = 0; i < tokens.size() && !stopped(); ++i) {
    // The window at token 0 is tried without a match test, so a text in which nothing matches
    // still yields its beginning as the snippet.
    if (i > 0) {
      // Windows start at the text's beginning or at a word that matches.
      if (tokens[i].separator) continue;
      const std::u16string& folded = snippetNormalizer_->normalize(tokens[i].units, true).buffer();
      const bool candidate =
          std::any_of(matched.begin(), matched.end(),
                      [&](const InterpreterMatchedWord& m) { return matches(folded, *m.word); });
      if (!candidate) continue;
    }
    const std::size_t first = i > before ? i - before : 0;
    const std::size_t end = std::min(first + slots, tokens.size());
    window_.clear();
    std::size_t kept = 0;
    for (std::size_t k = first; k < end; ++k) {
      // Separators at either edge of the window are dropped and not counted in kept.
      if (tokens[k].separator && (k == first || k + 1 == end || k + 1 == tokens.size())) continue;
      window_ += tokens[k].units;
      ++kept;
    }
    const uint64_t counts =
        _highlight(window_, matched, windowOutput_, true, *tokenizer_, *normalizer_);
    const auto found = static_cast<uint32_t>(counts);
    const auto singles = static_cast<uint32_t>(counts >> 32);
    // Ranks by distinct entries found, then single-word highlights, then tokens kept. On a
    // complete tie the later window replaces the earlier one, because of the >=.
    const bool better = !any || found > bestFound ||
                        (found == bestFound &&
                         (singles > bestSingles || (singles == bestSingles && kept >= bestTokens)));
    if (better) {
      any = true;
      bestFound = found;
      bestSingles = singles;
      bestTokens = kept;
      output = windowOutput_;
    }
  }
  return bestFound;
}

}  // namespace quarrix
