#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "searchindex/datastructure/trie/CompiledTrieInterpreter.h"
#include "searchindex/search/Levenshtein.h"
#include "searchindex/utils/BinaryReader.h"

namespace quarrix {

// One key (or, in prefix mode, one trie place) within the edit budget.
struct TrieApproxResult {
  uint32_t cost = 0;    // edit cost of the match, in tenths of a typo
  std::u16string word;  // trie units from the start position to the match point
  // Identity of the place where the match ended, for ordering and merging:
  // node + 1 + i for transition i of a kind-1 record, node + 1 for a kind-2
  // record, the record's position for a chain or a whole node.
  uint32_t matchId = 0;
  int32_t nextNode = -1;    // where the subtree below the match starts; -1 = none
  uint32_t nextOffset = 0;  // chain offset at nextNode
  BinaryReader value;       // the stored value at the match point; no data when none
};

// Orders results: those with a value first, by matchId then cost; those
// without, by nextNode (signed), nextOffset, cost, matchId.
struct ResultComparator {
  bool operator()(const TrieApproxResult* a, const TrieApproxResult* b) const;
};

// Typo-tolerant lookup in a compiled trie (format in CompiledTrieFormat.h):
// finds the keys within a weighted edit distance of a word by a depth-first
// walk that carries the cost spent and the word units consumed, and prunes
// every branch that would exceed the budget. Chains are aligned in one
// Levenshtein pass. Costs are in tenths of a typo; the index interpreter uses
// deletion 11, insertion 11 and substitution 10, so a budget of 11 allows one
// typo and 22 two.
//
// Word mode returns stored keys close to the whole word; prefix mode also
// returns trie places (nextNode, nextOffset) whose subtree holds words that
// start with something close to the word. Places reached by several paths
// collapse into the cheapest result.
//
// The trie bytes are untrusted: malformed bytes raise quarrix::Exception with
// the trie texts (kInvalidNodeType, kInvalidPosition, the reader's), never an
// endless or unbounded walk: references must point backwards, and a walk
// deeper or longer than a well-formed trie allows raises kInvalidPosition.
//
// The trie never changes, so the lists of the last kCachedLookups distinct
// lookups are kept and given again when the same word is looked up with the
// same budget, mode and start: a search bar asks for the same words at every
// keystroke of a longer text.
//
// One thread at a time: _get keeps its state in the interpreter, and its
// output stays valid until the next _get. stop() may come from another
// thread. The trie bytes must stay mapped for the interpreter's lifetime.
class CompiledTrieApproxInterpreter {
 public:
  // Opens the trie as CompiledTrieInterpreter does (same errors).
  CompiledTrieApproxInterpreter(const BinaryReader& trie, uint32_t deletionCost,
                                uint32_t insertionCost, uint32_t substitutionCost);
  ~CompiledTrieApproxInterpreter();
  CompiledTrieApproxInterpreter(const CompiledTrieApproxInterpreter&) = delete;
  CompiledTrieApproxInterpreter& operator=(const CompiledTrieApproxInterpreter&) = delete;

  // Distinct lookups whose lists are kept.
  static constexpr std::size_t kCachedLookups = 32;

  uint32_t rootPosition() const { return trie_.rootPosition(); }
  uint32_t nbKeys() const { return trie_.nbKeys(); }

  // Word mode (false, the default) or prefix mode (true); set before _get.
  void setPrefixMode(bool prefixMode) { prefixMode_ = prefixMode; }
  bool prefixMode() const { return prefixMode_; }

  // The results within maxCost of word, best first in ResultComparator order,
  // walked from (startNode, startOffset); callers start at (rootPosition(), 0).
  // An empty word gives an empty list. Valid until the next _get. A stop
  // during the walk gives an empty list.
  const std::vector<const TrieApproxResult*>& _get(std::u16string_view word, uint32_t maxCost,
                                                   int32_t startNode, uint32_t startOffset);
  const std::vector<const TrieApproxResult*>& _get(std::u16string_view word, uint32_t maxCost) {
    return _get(word, maxCost, static_cast<int32_t>(rootPosition()), 0);
  }

  // Ends a running _get early; any thread. The flag stays raised until
  // resetStop(), so a stop that arrives between two lookups of one query
  // still ends the next one.
  void stop() { stop_.store(true, std::memory_order_relaxed); }
  void resetStop() { stop_.store(false, std::memory_order_relaxed); }
  bool stopped() const { return stop_.load(std::memory_order_relaxed); }

 private:
  void _lookupRec(uint32_t p, uint32_t cost, uint32_t node, uint32_t offset, bool insertion,
                  bool deletion, bool nodeRoot);
  void transition(uint32_t p, uint32_t cost, char16_t unit, const BinaryReader& value, int32_t son,
                  uint32_t matchId, bool insertion);
  void chain(uint8_t kind, BinaryReader& r, uint32_t p, uint32_t cost, uint32_t node,
             uint32_t offset);
  // chain() when the budget allows no edit: the word's units matched one by
  // one, without the alignment matrix.
  void exactChain(uint8_t kind, uint32_t p, uint32_t cost, uint32_t node, uint32_t offset,
                  uint32_t k, std::size_t base, int32_t son, const BinaryReader& value);
  void nodeResult(uint32_t p, uint32_t cost, uint32_t node, bool insertion, bool nodeRoot);
  void addResult(uint64_t cost, std::size_t wordLength, uint32_t matchId, int32_t nextNode,
                 uint32_t nextOffset, const BinaryReader& value);
  BinaryReader readerAt(uint32_t p) const;
  uint32_t sonOf(uint32_t p, uint32_t distance) const;

  // One lookup's list, kept: the results in output order and the pointers to
  // them that _get gives.
  struct CachedLookup {
    std::u16string word;
    uint32_t maxCost = 0;
    bool prefixMode = false;
    int32_t startNode = -1;
    uint32_t startOffset = 0;
    uint64_t lastUse = 0;
    std::vector<TrieApproxResult> results;
    std::vector<const TrieApproxResult*> output;
  };
  CachedLookup* cachedLookup(std::u16string_view word, uint32_t maxCost, int32_t startNode,
                             uint32_t startOffset);
  const std::vector<const TrieApproxResult*>& keep(std::u16string_view word, uint32_t maxCost,
                                                   int32_t startNode, uint32_t startOffset);

  CompiledTrieInterpreter trie_;
  Levenshtein levenshtein_;
  uint32_t deletionCost_;
  uint32_t insertionCost_;
  uint32_t substitutionCost_;
  // A deletion may directly follow an insertion (and the reverse) only when
  // one substitution does not cost less than the pair.
  bool pairsAllowed_;
  // The cheaper of a substitution and an insertion: the least a trie unit
  // that does not match the word costs.
  uint32_t leastTrieEdit_;
  // The least any edit costs.
  uint32_t leastEdit_;
  bool prefixMode_ = false;
  std::atomic<bool> stop_{false};

  // State of the current _get.
  std::u16string_view word_;
  uint32_t maxCost_ = 0;
  std::u16string prefix_;
  std::u16string chain_;
  std::vector<uint32_t> columns_;  // chain columns of the frames on the stack
  uint64_t visitsLeft_ = 0;
  uint32_t depth_ = 0;

  // Every result record ever made; the first poolUsed_ belong to this call.
  std::vector<std::unique_ptr<TrieApproxResult>> pool_;
  std::size_t poolUsed_ = 0;
  std::vector<TrieApproxResult*> raw_;
  std::vector<const TrieApproxResult*> output_;

  std::vector<std::unique_ptr<CachedLookup>> cache_;
  uint64_t uses_ = 0;
};

}  // namespace quarrix
