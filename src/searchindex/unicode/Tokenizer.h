#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quarrix {

class StringNormalizer;

// One piece of a tokenised text: a word, or a run of non-word units
// (`separator` true) such as spaces and punctuation.
struct Token {
  std::u16string units;
  bool separator = false;
};

// Code units that a caller makes words of their own, indexed by unit; units
// at or beyond size() count as absent. The engine always passes an empty set.
using ExtraIsolatedSet = std::vector<bool>;

// Cuts UTF-16 text into words by the character classes of NormalizationData.h.
// A word is a run of word characters (letters, digits, most symbols); an
// isolated character (Hiragana, Katakana, Hangul, CJK ideographs) is always a
// word by itself, as these scripts are written without spaces. Surrogate
// pairs are not combined: surrogate units are separators.
//
// The index compiler cuts every text it stores with tokenizeNoSep and folds
// each word with StringNormalizer::normalize(word, true); the query side cuts
// with tokenize. Both cut identically.
//
// Results are owned by the tokenizer and stay valid until its next call of the
// same operation; steady use allocates nothing. Not thread-safe: one thread at
// a time per instance.
class Tokenizer {
 public:
  // A tokenizer with a normaliser of its own.
  Tokenizer();
  // A tokenizer that lends out `normalizer`, which must outlive it.
  explicit Tokenizer(StringNormalizer& normalizer);
  ~Tokenizer();
  Tokenizer(const Tokenizer&) = delete;
  Tokenizer& operator=(const Tokenizer&) = delete;

  // Word and separator tokens in text order, alternating, except that
  // consecutive isolated characters follow each other without a separator
  // between them. 'Ab-c d' gives 'Ab', '-', 'c', ' ', 'd'; '東京' gives '東', '京'.
  // Joined together the tokens give back the text. An empty text gives none.
  std::span<const Token> tokenize(std::u16string_view text,
                                  const ExtraIsolatedSet& extraIsolated = {});

  // Only the words, in text order, cut exactly as tokenize() cuts them.
  std::span<const std::u16string> tokenizeNoSep(const char16_t* units, std::size_t length,
                                                const ExtraIsolatedSet& extraIsolated = {});

  // The normaliser that belongs with this tokenizer (its own or the lent one).
  StringNormalizer& normalizer() { return *normalizer_; }

 private:
  std::unique_ptr<StringNormalizer> ownedNormalizer_;
  StringNormalizer* normalizer_;
  // Pools: slots are reused from call to call and keep their capacity; the
  // first count of each is the result of the last call.
  std::vector<Token> tokens_;
  std::size_t tokenCount_ = 0;
  std::vector<std::u16string> words_;
  std::size_t wordCount_ = 0;
};

}  // namespace quarrix
