#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "searchindex/search/InterpreterQuery.h"
#include "searchindex/search/MatchedWord.h"

namespace quarrix {

class ANDOperand;
class BinaryReader;
class CompiledTrieApproxInterpreter;
class CompiledTrieInterpreter;
class CompiledTrieIterator;
class CptANDOperand;
class CptOROperand;
class DecodeTrieEntry;
class StdANDOperand;
class StdOROperand;
struct DistanceInformation;
struct TrieApproxResult;

// One OR operand of a built query, in AND order (query words first, then the
// latitude and longitude ranges, then the tag groups). The n-th list of a
// word operand stands for matchedWords()[firstMatchedWord + n].
struct OrListToWord {
  int32_t firstMatchedWord = -1;  // -1 for geographic and tag operands
  bool hasWords = false;
};

// One tag filter of a built query, in filter order: the AND index of the OR
// operand that holds its list (-1 when the tag is not in the index) and the
// tag's list number inside it. Hits are counted per tag (counted) in OR
// groups of more than one known tag over standard lists.
struct TagToOROperand {
  int32_t operand = -1;
  uint32_t listNumber = 0;
  bool counted = false;
};

// Turns the words, tag filters and geographic filter of a query into one AND
// operand over inverted lists: one OR operand per unique query word (the
// lists of every dictionary word it may stand for: the word itself, words
// that begin with it, words within one or two typos, CJK variants), two for
// the geographic box (latitude and longitude cells) and one per tag group.
// While building it records which dictionary word each list stands for.
//
// Typo tolerance: words shorter than minWordSizeForApprox are looked up
// exactly, shorter than nbCharsDist2 with one typo (cost 11), longer ones
// with two (cost 22); one-unit words always exactly, plus their CJK
// variants. kTypoToleranceOff for both thresholds turns typos off (the
// interpreter's exact builder).
//
// The tries belong to the index interpreter, which outlives the builder and
// runs one build at a time (the two builders of an interpreter share its
// tries). A build returns the previous build's matched words to the pool;
// matchedWords() stays valid until the next build. Damaged lists or tries
// raise quarrix::Exception. stop() may come from another thread.
class CompiledIndexInterpreterMultiTerms {
 public:
  static constexpr uint32_t kTypoToleranceOff = UINT32_MAX;
  // Edit budgets of one and two typos (Levenshtein costs 11, 11, 10).
  static constexpr uint32_t kOneTypoCost = 11;
  static constexpr uint32_t kTwoTyposCost = 22;

  // geoTrie and exactTagTrie may be null (index versions without them).
  CompiledIndexInterpreterMultiTerms(CompiledTrieInterpreter& wordTrie,
                                     CompiledTrieApproxInterpreter& approx,
                                     CompiledTrieInterpreter* geoTrie,
                                     CompiledTrieInterpreter* exactTagTrie, uint32_t formatVersion,
                                     bool compactLists, uint32_t minWordSizeForApprox,
                                     uint32_t nbCharsDist2);
  ~CompiledIndexInterpreterMultiTerms();
  CompiledIndexInterpreterMultiTerms(const CompiledIndexInterpreterMultiTerms&) = delete;
  CompiledIndexInterpreterMultiTerms& operator=(const CompiledIndexInterpreterMultiTerms&) = delete;

  // The three builds: every word whole, every word a prefix, only the last
  // word a prefix. words are the unique normalised query words. Each returns
  // the AND (owned by the caller; StdANDOperand or CptANDOperand by the
  // file's list kind), or nullptr when the query can have no result: a word
  // with no list, an empty geographic range, a tag group without a known
  // tag, tags on an index older than format version 8, a geographic filter
  // on an index without geographic trie, nothing to match at all, or a stop.
  // createQuery accepts zero words (tags and geography only); the prefix
  // forms give nullptr for zero words. useCachedLists lets a word use the
  // precomputed best-documents lists and plentiful exact lists instead of
  // typo alternatives.
  std::unique_ptr<ANDOperand> createQuery(const TagsQuery& tags,
                                          std::span<const std::u16string> words,
                                          const GeolocQuery& geo, bool useCachedLists);
  std::unique_ptr<ANDOperand> createQueryPrefixes(const TagsQuery& tags,
                                                  std::span<const std::u16string> words,
                                                  const GeolocQuery& geo, bool useCachedLists);
  std::unique_ptr<ANDOperand> createQueryLastWordPrefixe(const TagsQuery& tags,
                                                         std::span<const std::u16string> words,
                                                         const GeolocQuery& geo,
                                                         bool useCachedLists);

  void setTypoThresholds(uint32_t minWordSizeForApprox, uint32_t nbCharsDist2) {
    minWordSizeForApprox_ = minWordSizeForApprox;
    nbCharsDist2_ = nbCharsDist2;
  }
  uint32_t minWordSizeForApprox() const { return minWordSizeForApprox_; }
  uint32_t nbCharsDist2() const { return nbCharsDist2_; }
  bool typoToleranceOn() const { return minWordSizeForApprox_ != kTypoToleranceOff; }
  // A list of at least this many postings is plentiful (default 20).
  void setBigEnoughThreshold(uint32_t n) { bigEnoughThreshold_ = n; }
  uint32_t bigEnoughThreshold() const { return bigEnoughThreshold_; }

  // Results of the last build.
  const std::vector<OrListToWord>& orListToWord() const { return orListToWord_; }
  const std::vector<MatchedWord*>& matchedWords() const { return matched_; }
  const std::vector<TagToOROperand>& tagToOROperand() const { return tagToOROperand_; }
  // Typo and variant lists added (the interpreter drops a typo AND without any).
  uint32_t nbAlternatives() const { return alternatives_; }

  // Ends the loop over words early; any thread. Raised until resetStop().
  void stop() { stop_.store(true, std::memory_order_relaxed); }
  void resetStop() { stop_.store(false, std::memory_order_relaxed); }
  bool stopped() const { return stop_.load(std::memory_order_relaxed); }

  // True when the list has at least the big-enough threshold of postings.
  bool _isInvertedListBigEnough(const BinaryReader& list) const;

 private:
  enum class PrefixMode { None, AllWords, LastWord };

  std::unique_ptr<ANDOperand> build(const TagsQuery& tags, std::span<const std::u16string> words,
                                    const GeolocQuery& geo, bool useCachedLists, PrefixMode mode);
  bool _getWord(std::u16string_view word, bool useCachedLists);
  bool _getApproxWord(std::u16string_view word, bool useCachedLists);
  bool _getApproxPrefixes(std::u16string_view word, std::size_t nbWords, bool useCachedLists);
  bool addCharacterVariants(std::u16string_view word, bool useCachedLists);
  bool walkBelow(std::u16string_view prefix, int32_t node, uint32_t offset,
                 const BinaryReader& startValue, const MatchedWord& matched, bool useCachedLists);
  bool _getLatLong(int32_t minCell, int32_t maxCell, bool isLatitude);
  bool _addTags(const TagsQuery& tags);

  // The OR operand being built and the AND it joins.
  void beginOr();
  bool addList(const BinaryReader& list, const DistanceInformation& info, bool withPositions);
  bool addWordList(const BinaryReader& list, const MatchedWord& matched, bool exact,
                   std::u16string_view queryWord);
  void endOr(bool hasWords, bool counting);
  MatchedWord& newMatchedWord();
  static uint32_t commonPrefixLength(std::u16string_view a, std::u16string_view b);

  CompiledTrieInterpreter& wordTrie_;
  CompiledTrieApproxInterpreter& approx_;
  CompiledTrieInterpreter* geoTrie_;
  CompiledTrieInterpreter* exactTagTrie_;
  uint32_t formatVersion_;
  bool compactLists_;
  uint32_t minWordSizeForApprox_;
  uint32_t nbCharsDist2_;
  uint32_t bigEnoughThreshold_ = 20;
  std::atomic<bool> stop_{false};
  std::unique_ptr<CompiledTrieIterator> iterator_;
  std::u16string key_;

  std::unique_ptr<StdANDOperand> stdAnd_;
  std::unique_ptr<CptANDOperand> cptAnd_;
  std::unique_ptr<StdOROperand> stdOr_;
  std::unique_ptr<CptOROperand> cptOr_;
  uint32_t orLists_ = 0;
  int32_t orFirstMatched_ = 0;
  uint32_t nbOperands_ = 0;

  std::vector<OrListToWord> orListToWord_;
  std::vector<TagToOROperand> tagToOROperand_;
  uint32_t alternatives_ = 0;
  // Every matched word ever made; the first matched_.size() are this build's.
  std::vector<std::unique_ptr<MatchedWord>> pool_;
  std::vector<MatchedWord*> matched_;
};

}  // namespace quarrix
