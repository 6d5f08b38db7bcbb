/*
 * Opens a compiled trie in place, finds keys in it and starts iterators on it. _init() checks
 * header and trailer and narrows nodes_ to the bytes before the trailer; the walks and iterators
 * read from that range. _lookup() descends from node to node through readerAt() and sonOf() and
 * leaves its outcome in the three result fields, which the next lookup overwrites.
 * iteratorAdvanced() turns that outcome into the starting point of an iterator.
 */
#include "searchindex/datastructure/trie/CompiledTrieInterpreter.h"

#include <limits>

#include "searchindex/datastructure/trie/CompiledTrieFormat.h"
#include "searchindex/datastructure/trie/CompiledTrieIterator.h"
#include "searchindex/datastructure/trie/CompiledTrieRangeIterator.h"
#include "searchindex/utils/Exception.h"

namespace quarrix {

CompiledTrieInterpreter::CompiledTrieInterpreter(const BinaryReader& trie) : trie_(trie) {
  _init();
}

void CompiledTrieInterpreter::_init() {
  BinaryReader r = trie_;
  r.setPosition(trie_.begin());
  if (r.readVarint() != kTrieMarker) launchException(errors::kNotATrie);
  formatVersion_ = r.readVarint();
  if (formatVersion_ > kTrieFormatVersion) launchException(errors::kTrieVersion);
  const uint32_t headerEnd = r.position() - trie_.begin();
  // 10 bytes in version 1, 6 in version 0. The 31-byte example in CompiledTrieFormat.h thus has
  // its trailer at offset 21 and its root at 12.
  const uint32_t trailer = kTrieRootPositionBytes + (formatVersion_ >= 1 ? kTrieKeyCountBytes : 0);
  const uint32_t size = trie_.size();
  // Positions are signed 32-bit inside the engine.
  if (size < headerEnd + trailer ||
      size > static_cast<uint32_t>(std::numeric_limits<int32_t>::max())) {
    launchException(errors::kInvalidPosition);
  }
  // Cannot wrap, since the size check has already ensured that header and trailer fit.
  const uint32_t trailerStart = size - trailer;
  r.setPosition(trie_.begin() + trailerStart);
  nbKeys_ = formatVersion_ >= 1 ? static_cast<uint32_t>(r.readNBytes(kTrieKeyCountBytes)) : 0;
  rootPosition_ = static_cast<uint32_t>(r.readNBytes(kTrieRootPositionBytes));
  if (rootPosition_ >= trailerStart) launchException(errors::kInvalidPosition);
  nodes_ = BinaryReader(trie_.data(), trie_.begin(), trie_.begin() + trailerStart);
}

BinaryReader CompiledTrieInterpreter::readerAt(uint32_t p) const {
  if (p > nodes_.size()) launchException(errors::kInvalidPosition);
  // Works on a copy, so the position of nodes_ itself never moves and the method can be const.
  BinaryReader r = nodes_;
  r.setPosition(nodes_.begin() + p);
  return r;
}

uint32_t CompiledTrieInterpreter::sonOf(uint32_t p, uint32_t distance) const {
  // Distance 0 would stay on the same node and a distance above p would wrap below the start. What
  // remains is strictly smaller than p, which the end of the _lookup() walk relies on.
  if (distance == 0 || distance > p) launchException(errors::kInvalidPosition);
  return p - distance;
}

void CompiledTrieInterpreter::_lookup(std::u16string_view key, int32_t startNode,
                                      uint32_t startOffset) {
  // Cleared first, so every early return below means "not found" unless a result was set before
  // it. In the format example 'a' gives node 2 without a value, while 'ac' gives value 02 and node
  // -1.
  resultNode_ = -1;
  resultOffset_ = 0;
  resultValue_ = BinaryReader();
  // Lets a caller continue from a resultNode() of -1: the result is simply empty.
  if (startNode < 0) return;
  const std::size_t length = key.size();
  std::size_t i = 0;
  uint32_t a = static_cast<uint32_t>(startNode);
  uint32_t offset = startOffset;  // only for the first node of the walk
  // Every round consumes a key unit or moves to a smaller position, so the
  // walk ends on any bytes.
  while (i < length) {
    BinaryReader r = readerAt(a);
    const uint8_t kind = r.readByte();
    const bool last = i + 1 == length;
    switch (kind) {
      case HEADER_TRIE_NODE: {
        const uint32_t n = r.readVarint();
        bool matched = false;
        for (uint32_t t = 0; t < n && !matched; ++t) {
          const auto c = static_cast<char16_t>(r.readVarint());
          // Units ascend, so no later transition can match either.
          if (key[i] < c) return;
          const BinaryReader value = r.readBuffer();
          const uint32_t d = r.readVarint();
          // Value and distance had to be read even for a non-matching unit, to bring the reader to
          // the next transition.
          if (key[i] != c) continue;
          if (last) resultValue_ = value;
          // No son: if this was the last unit the value alone is the result, otherwise the key is
          // not stored.
          if (d == 0) return;
          a = sonOf(a, d);
          if (last) resultNode_ = static_cast<int32_t>(a);
          ++i;
          matched = true;
        }
        if (!matched) return;
        break;
      }
      case HEADER_TST_NODE: {
        const auto c = static_cast<char16_t>(r.readVarint());
        const BinaryReader value = r.readBuffer();
        const uint32_t d = r.readVarint();
        const uint32_t left = r.readVarint();
        const uint32_t right = r.readVarint();
        if (key[i] == c) {
          if (last) resultValue_ = value;
          if (d == 0) return;
          a = sonOf(a, d);
          if (last) resultNode_ = static_cast<int32_t>(a);
          ++i;
        } else {
          // No key unit is consumed here. Trees are built only for more than 4 transitions, so
          // both subtrees exist in a well-formed record and sonOf() may reject distance 0.
          a = sonOf(a, key[i] < c ? left : right);
        }
        break;
      }
      case HEADER_CHAIN_VALUE_NODE:
      case HEADER_CHAIN_SON_NODE:
      case HEADER_CHAIN_VALUE_SON_NODE: {
        const uint32_t k = r.readVarint();
        if (k == 0) launchException(errors::kInvalidNodeType);
        // An offset must leave at least one unit to compare; a finished chain is reported as its
        // son instead.
        if (offset >= k) launchException(errors::kInvalidPosition);
        for (uint32_t j = 0; j < offset; ++j) r.readVarint();
        for (uint32_t j = offset; j < k; ++j) {
          if (static_cast<char16_t>(r.readVarint()) != key[i]) return;
          ++i;
          if (i == length && j + 1 < k) {
            // The key ends inside the chain, so there is a position but no value. Looking up 'he'
            // in a chain 'hello' gives this node with offset 2, from where a later lookup can go
            // on with 'l'.
            resultNode_ = static_cast<int32_t>(a);
            resultOffset_ = j + 1;
            return;
          }
        }
        const bool ended = i == length;
        if (kind != HEADER_CHAIN_SON_NODE) {
          // Read even when the key goes on, because the son distance lies behind it.
          const BinaryReader value = r.readBuffer();
          if (ended) resultValue_ = value;
        }
        if (kind == HEADER_CHAIN_VALUE_NODE) return;
        const uint32_t d = r.readVarint();
        if (d == 0) {
          // Only a value ends here (a kind-4 chain needs its son).
          if (kind == HEADER_CHAIN_SON_NODE) launchException(errors::kInvalidPosition);
          return;
        }
        a = sonOf(a, d);
        if (ended) {
          resultNode_ = static_cast<int32_t>(a);
          return;
        }
        break;
      }
      default:
        launchException(errors::kInvalidNodeType);
    }
    // The start offset applies to the first node only; sons are entered at their first unit.
    offset = 0;
  }
}

std::unique_ptr<CompiledTrieIterator> CompiledTrieInterpreter::iterator() const {
  auto it = std::make_unique<CompiledTrieIterator>();
  it->init(nodes_, {}, static_cast<int32_t>(rootPosition_), 0, BinaryReader());
  return it;
}

void CompiledTrieInterpreter::iteratorAdvanced(CompiledTrieIterator& iterator,
                                               std::u16string_view prefix) {
  // _lookup() would report node -1 for an empty key, so the whole trie is started at the root
  // directly.
  if (prefix.empty()) {
    iterator.init(nodes_, {}, static_cast<int32_t>(rootPosition_), 0, BinaryReader());
    return;
  }
  _lookup(prefix);
  // Either part is enough: a value with node -1 yields just the prefix itself, a node without a
  // value only longer keys.
  if (resultValue_.hasData() || resultNode_ != -1) {
    iterator.init(nodes_, prefix, resultNode_, resultOffset_, resultValue_);
  } else {
    iterator.init(nodes_, {}, -1, 0, BinaryReader());
  }
}

std::unique_ptr<CompiledTrieRangeIterator> CompiledTrieInterpreter::iterator(
    std::u16string_view from, std::u16string_view to) const {
  // The upper bound is copied into the iterator, and from is used only during construction.
  return std::make_unique<CompiledTrieRangeIterator>(nodes_, rootPosition_, from, to);
}

}  // namespace quarrix
