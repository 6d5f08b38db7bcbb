#include "searchindex/search/CompiledTrieApproxInterpreter.h"

#include <algorithm>

#include "searchindex/datastructure/trie/CompiledTrieFormat.h"
#include "searchindex/utils/Exception.h"

namespace quarrix {

namespace {

// A well-formed walk descends one record per matched or edited unit, plus at
// most 17 kind-2 levels per unit (a node of 65,536 transitions); this leaves
// room for keys of a few hundred units and keeps the thread's stack safe.
constexpr uint32_t kMaxDepth = 4096;

}  // namespace

bool ResultComparator::operator()(const TrieApproxResult* a, const TrieApproxResult* b) const {
  const bool av = a->value.hasData();
  const bool bv = b->value.hasData();
  if (av != bv) return av;
  if (av) {
    if (a->matchId != b->matchId) return a->matchId < b->matchId;
    return a->cost < b->cost;
  }
  if (a->nextNode != b->nextNode) return a->nextNode < b->nextNode;
  if (a->nextOffset != b->nextOffset) return a->nextOffset < b->nextOffset;
  if (a->cost != b->cost) return a->cost < b->cost;
  return a->matchId < b->matchId;
}

CompiledTrieApproxInterpreter::CompiledTrieApproxInterpreter(const BinaryReader& trie,
                                                             uint32_t deletionCost,
                                                             uint32_t insertionCost,
                                                             uint32_t substitutionCost)
    : trie_(trie),
      levenshtein_(deletionCost, insertionCost, substitutionCost),
      deletionCost_(deletionCost),
      insertionCost_(insertionCost),
      substitutionCost_(substitutionCost),
      pairsAllowed_(substitutionCost >= deletionCost + insertionCost),
      leastTrieEdit_(std::min(substitutionCost, insertionCost)),
      leastEdit_(std::min({substitutionCost, insertionCost, deletionCost})) {}

CompiledTrieApproxInterpreter::~CompiledTrieApproxInterpreter() = default;

BinaryReader CompiledTrieApproxInterpreter::readerAt(uint32_t p) const {
  const BinaryReader& nodes = trie_.reader();
  if (p > nodes.size()) launchException(errors::kInvalidPosition);
  BinaryReader r = nodes;
  r.setPosition(nodes.begin() + p);
  return r;
}

uint32_t CompiledTrieApproxInterpreter::sonOf(uint32_t p, uint32_t distance) const {
  if (distance == 0 || distance > p) launchException(errors::kInvalidPosition);
  return p - distance;
}

const std::vector<const TrieApproxResult*>& CompiledTrieApproxInterpreter::_get(
    std::u16string_view word, uint32_t maxCost, int32_t startNode, uint32_t startOffset) {
  raw_.clear();
  output_.clear();
  poolUsed_ = 0;
  prefix_.clear();
  columns_.clear();
  depth_ = 0;
  maxCost_ = maxCost;
  word_ = word;
  if (word.empty() || startNode < 0 || stopped()) return output_;
  if (CachedLookup* kept = cachedLookup(word, maxCost, startNode, startOffset)) {
    kept->lastUse = ++uses_;
    return kept->output;
  }
  // Far above what a well-formed trie needs (each record is visited once per
  // word position and cost), so only shared or cyclic damage reaches it.
  visitsLeft_ = std::max<uint64_t>(uint64_t(trie_.reader().size() + 1) * (word.size() + 1) * 4,
                                   uint64_t(1) << 20);

  _lookupRec(0, 0, static_cast<uint32_t>(startNode), startOffset, true, true, true);
  if (stopped()) {
    raw_.clear();
    return output_;
  }

  std::sort(raw_.begin(), raw_.end(), ResultComparator());
  const TrieApproxResult* previous = nullptr;
  for (const TrieApproxResult* r : raw_) {
    const bool keep =
        previous == nullptr ||
        (r->matchId != previous->matchId && r->value.hasData() && previous->value.hasData()) ||
        r->nextNode != previous->nextNode || r->nextOffset != previous->nextOffset;
    if (keep) output_.push_back(r);
    previous = r;
  }
  raw_.clear();
  return keep(word, maxCost, startNode, startOffset);
}

CompiledTrieApproxInterpreter::CachedLookup* CompiledTrieApproxInterpreter::cachedLookup(
    std::u16string_view word, uint32_t maxCost, int32_t startNode, uint32_t startOffset) {
  for (const auto& kept : cache_) {
    if (kept->maxCost == maxCost && kept->prefixMode == prefixMode_ &&
        kept->startNode == startNode && kept->startOffset == startOffset && kept->word == word) {
      return kept.get();
    }
  }
  return nullptr;
}

const std::vector<const TrieApproxResult*>& CompiledTrieApproxInterpreter::keep(
    std::u16string_view word, uint32_t maxCost, int32_t startNode, uint32_t startOffset) {
  // The least recently used list makes room for this one.
  CachedLookup* kept = nullptr;
  if (cache_.size() < kCachedLookups) {
    kept = cache_.emplace_back(std::make_unique<CachedLookup>()).get();
  } else {
    kept = std::min_element(cache_.begin(), cache_.end(), [](const auto& a, const auto& b) {
             return a->lastUse < b->lastUse;
           })->get();
  }
  kept->word.assign(word);
  kept->maxCost = maxCost;
  kept->prefixMode = prefixMode_;
  kept->startNode = startNode;
  kept->startOffset = startOffset;
  kept->lastUse = ++uses_;
  kept->results.clear();
  for (const TrieApproxResult* r : output_) kept->results.push_back(*r);
  kept->output.clear();
  for (const TrieApproxResult& r : kept->results) kept->output.push_back(&r);
  output_.clear();
  return kept->output;
}

void CompiledTrieApproxInterpreter::addResult(uint64_t cost, std::size_t wordLength,
                                              uint32_t matchId, int32_t nextNode,
                                              uint32_t nextOffset, const BinaryReader& value) {
  if (poolUsed_ == pool_.size()) pool_.push_back(std::make_unique<TrieApproxResult>());
  TrieApproxResult& r = *pool_[poolUsed_++];
  r.cost = static_cast<uint32_t>(cost);
  r.word.assign(prefix_, 0, wordLength);
  r.matchId = matchId;
  r.nextNode = nextNode;
  r.nextOffset = nextOffset;
  r.value = value;
  raw_.push_back(&r);
}

void CompiledTrieApproxInterpreter::_lookupRec(uint32_t p, uint32_t cost, uint32_t node,
                                               uint32_t offset, bool insertion, bool deletion,
                                               bool nodeRoot) {
  if (stopped()) return;
  if (visitsLeft_ == 0 || depth_ >= kMaxDepth) launchException(errors::kInvalidPosition);
  --visitsLeft_;
  ++depth_;
  const uint32_t length = static_cast<uint32_t>(word_.size());
  // Whether the budget still allows a substitution or an insertion: without,
  // a transition leads somewhere only when it matches the next word unit (its
  // own result and every path below it would exceed the budget).
  const bool edits = uint64_t(cost) + leastTrieEdit_ <= maxCost_;
  BinaryReader r = readerAt(node);
  const uint8_t kind = r.readByte();
  switch (kind) {
    case HEADER_TRIE_NODE: {
      const uint32_t n = r.readVarint();
      // At the end of the word a transition needs an edit; without budget
      // for one nothing below this record can be reached.
      const bool anyTransition = edits || p < length;
      for (uint32_t i = 0; i < n && anyTransition && !stopped(); ++i) {
        const auto unit = static_cast<char16_t>(r.readVarint());
        const BinaryReader value = r.readBuffer();
        const uint32_t d = r.readVarint();
        const int32_t son = d == 0 ? -1 : static_cast<int32_t>(sonOf(node, d));
        if (unit == 0) continue;
        // Without budget for an edit only the next unit of the word leads on.
        if (!edits && unit != word_[p]) continue;
        transition(p, cost, unit, value, son, node + 1 + i, insertion);
      }
      // Only the top record of a node deletes: inside a kind-2 tree (offset
      // 1) the top's deletion already walks this record at the next word
      // position with the same permissions, so a second one would only
      // repeat its results.
      if (offset == 0 && deletion && p < length && cost + deletionCost_ <= maxCost_) {
        _lookupRec(p + 1, cost + deletionCost_, node, offset, pairsAllowed_, true, nodeRoot);
      }
      nodeResult(p, cost, node, insertion, nodeRoot);
      break;
    }
    case HEADER_TST_NODE: {
      const auto unit = static_cast<char16_t>(r.readVarint());
      const BinaryReader value = r.readBuffer();
      const uint32_t d = r.readVarint();
      const uint32_t left = r.readVarint();
      const uint32_t right = r.readVarint();
      const int32_t son = d == 0 ? -1 : static_cast<int32_t>(sonOf(node, d));
      const uint32_t leftNode = sonOf(node, left);
      const uint32_t rightNode = sonOf(node, right);
      if (unit != 0) {
        nodeResult(p, cost, node, insertion, nodeRoot);
        if (edits || (p < length && unit == word_[p])) {
          transition(p, cost, unit, value, son, node + 1, insertion);
        }
        if (offset == 0 && deletion && p < length && cost + deletionCost_ <= maxCost_) {
          _lookupRec(p + 1, cost + deletionCost_, node, 0, pairsAllowed_, true, nodeRoot);
        }
      }
      if (edits || unit == 0) {
        _lookupRec(p, cost, leftNode, 1, insertion, deletion, false);
        _lookupRec(p, cost, rightNode, 1, insertion, deletion, false);
      } else if (p < length && word_[p] != unit) {
        // Without budget for an edit only the next unit of the word leads
        // on, and the tree's order tells on which side it stands. At the end
        // of the word no transition is within the budget.
        _lookupRec(p, cost, word_[p] < unit ? leftNode : rightNode, 1, insertion, deletion, false);
      }
      break;
    }
    case HEADER_CHAIN_VALUE_NODE:
    case HEADER_CHAIN_SON_NODE:
    case HEADER_CHAIN_VALUE_SON_NODE:
      chain(kind, r, p, cost, node, offset);
      break;
    default:
      launchException(errors::kInvalidNodeType);
  }
  --depth_;
}

void CompiledTrieApproxInterpreter::transition(uint32_t p, uint32_t cost, char16_t unit,
                                               const BinaryReader& value, int32_t son,
                                               uint32_t matchId, bool insertion) {
  const uint32_t length = static_cast<uint32_t>(word_.size());
  prefix_.push_back(unit);
  if (son >= 0 && insertion && cost + insertionCost_ <= maxCost_) {
    _lookupRec(p, cost + insertionCost_, static_cast<uint32_t>(son), 0, true, pairsAllowed_, true);
  }
  const bool matches = p < length && word_[p] == unit;
  if (matches) {
    if (son >= 0) _lookupRec(p + 1, cost, static_cast<uint32_t>(son), 0, true, true, true);
  } else if (son >= 0 && cost + substitutionCost_ <= maxCost_) {
    // At the end of the word this consumes nothing and charges a substitution.
    _lookupRec(std::min(p + 1, length), cost + substitutionCost_, static_cast<uint32_t>(son), 0,
               true, true, true);
  }
  uint64_t result = cost;
  if (p < length && !matches) result += substitutionCost_;
  if (p + 1 < length) result += uint64_t(deletionCost_) * (length - p - 1);
  if (p == length) result += insertionCost_;
  if (result <= maxCost_ && (value.hasData() || prefixMode_)) {
    addResult(result, prefix_.size(), matchId, son, 0, value);
  }
  prefix_.pop_back();
}

void CompiledTrieApproxInterpreter::nodeResult(uint32_t p, uint32_t cost, uint32_t node,
                                               bool insertion, bool nodeRoot) {
  // The rest of the word deleted before this node's subtree; with the
  // engine's costs only reached right after a deletion.
  if (!prefixMode_ || !nodeRoot || insertion) return;
  const uint64_t result = cost + uint64_t(deletionCost_) * (word_.size() - p);
  if (result <= maxCost_) {
    addResult(result, prefix_.size(), node, static_cast<int32_t>(node), 0, BinaryReader());
  }
}

void CompiledTrieApproxInterpreter::chain(uint8_t kind, BinaryReader& r, uint32_t p, uint32_t cost,
                                          uint32_t node, uint32_t offset) {
  const uint32_t n = r.readVarint();
  if (n == 0) launchException(errors::kInvalidNodeType);
  if (offset >= n) launchException(errors::kInvalidPosition);
  for (uint32_t j = 0; j < offset; ++j) r.readVarint();
  const std::size_t base = prefix_.size();
  chain_.clear();
  for (uint32_t j = offset; j < n; ++j) chain_.push_back(static_cast<char16_t>(r.readVarint()));
  prefix_.append(chain_);
  const uint32_t k = n - offset;
  BinaryReader value;
  if (kind != HEADER_CHAIN_SON_NODE) value = r.readBuffer();
  int32_t son = -1;
  if (kind != HEADER_CHAIN_VALUE_NODE) {
    const uint32_t d = r.readVarint();
    // Only a value may end a chain (a kind-4 chain needs its son).
    if (d == 0) {
      if (kind == HEADER_CHAIN_SON_NODE) launchException(errors::kInvalidPosition);
    } else {
      son = static_cast<int32_t>(sonOf(node, d));
    }
  }

  const uint32_t remaining = static_cast<uint32_t>(word_.size()) - p;
  if (uint64_t(cost) + leastEdit_ > maxCost_) {
    exactChain(kind, p, cost, node, offset, k, base, son, value);
    prefix_.resize(base);
    return;
  }

  // Aligning a word units with b chain units costs at least |a - b| edits of
  // the cheaper of deletion and insertion, so rows beyond k + budget / that
  // cost can never fit the budget and are not computed.
  const uint32_t cheapest = std::max<uint32_t>(1, std::min(deletionCost_, insertionCost_));
  const uint64_t usefulRows = uint64_t(k) + maxCost_ / cheapest;
  const uint32_t rows = static_cast<uint32_t>(std::min<uint64_t>(remaining, usefulRows));
  levenshtein_._compute(word_, p, rows, chain_);
  const bool wholeWord = rows == remaining;  // X[remaining][*] was computed

  if (wholeWord) {
    if (prefixMode_) {
      const uint32_t last = kind == HEADER_CHAIN_SON_NODE ? k : k - 1;
      for (uint32_t b = 0; b <= last; ++b) {
        const uint64_t result = uint64_t(cost) + levenshtein_.at(rows, b);
        if (result > maxCost_) continue;
        if (kind == HEADER_CHAIN_SON_NODE && b == k) {
          addResult(result, base + b, static_cast<uint32_t>(son), son, 0, BinaryReader());
        } else {
          addResult(result, base + b, node, static_cast<int32_t>(node), offset + b, BinaryReader());
        }
      }
    }
    if (kind != HEADER_CHAIN_SON_NODE) {
      const uint64_t result = uint64_t(cost) + levenshtein_.at(rows, k);
      if (result <= maxCost_) addResult(result, base + k, node, son, 0, value);
    }
  }

  if (son >= 0) {
    // The recursion reuses the one matrix: keep this chain's column apart.
    const std::size_t column = columns_.size();
    for (uint32_t a = 0; a <= rows; ++a) columns_.push_back(levenshtein_.at(a, k));
    for (uint32_t a = 0; a <= rows && !stopped(); ++a) {
      const uint64_t c = uint64_t(cost) + columns_[column + a];
      if (c <= maxCost_) {
        _lookupRec(p + a, static_cast<uint32_t>(c), static_cast<uint32_t>(son), 0, true, true,
                   true);
      }
    }
    columns_.resize(column);
  }
  prefix_.resize(base);
}

void CompiledTrieApproxInterpreter::exactChain(uint8_t kind, uint32_t p, uint32_t cost,
                                               uint32_t node, uint32_t offset, uint32_t k,
                                               std::size_t base, int32_t son,
                                               const BinaryReader& value) {
  // No edit fits the budget, so only alignments that cost nothing count: the
  // first a word units against the first a chain units, all equal. The
  // results and the descent are those the alignment matrix gives then.
  const uint32_t remaining = static_cast<uint32_t>(word_.size()) - p;
  const uint32_t limit = std::min(remaining, k);
  uint32_t matched = 0;
  while (matched < limit && word_[p + matched] == chain_[matched]) ++matched;
  if (matched == remaining) {
    // The word ends inside the chain or at its end.
    const uint32_t b = remaining;
    const uint32_t last = kind == HEADER_CHAIN_SON_NODE ? k : k - 1;
    if (prefixMode_ && b <= last) {
      if (kind == HEADER_CHAIN_SON_NODE && b == k) {
        addResult(cost, base + b, static_cast<uint32_t>(son), son, 0, BinaryReader());
      } else {
        addResult(cost, base + b, node, static_cast<int32_t>(node), offset + b, BinaryReader());
      }
    }
    if (kind != HEADER_CHAIN_SON_NODE && b == k) addResult(cost, base + k, node, son, 0, value);
  }
  if (son >= 0 && matched == k && !stopped()) {
    _lookupRec(p + k, cost, static_cast<uint32_t>(son), 0, true, true, true);
  }
}

}  // namespace quarrix
