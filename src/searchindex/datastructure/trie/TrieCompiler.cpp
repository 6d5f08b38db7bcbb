/*
 * Builds the trie bottom-up from sorted keys. The stack holds one node per code unit of the last
 * key; when a new key diverges, the nodes below that point are written and each written position
 * is stored in the last transition of the parent. Sons thus precede their parents in the output,
 * and references are distances backwards from the start of the referring record. _flushStack
 * chooses between chain and N-ary records, and _flush writes what is left, with the root last
 * before the trailer.
 */
#include "searchindex/datastructure/trie/TrieCompiler.h"

#include <cassert>
#include <limits>

#include "searchindex/datastructure/trie/CompiledTrieFormat.h"
#include "searchindex/datastructure/trie/TrieCompilerListener.h"
#include "searchindex/utils/Exception.h"

namespace quarrix {

TrieCompiler::TrieCompiler() {
  _init();
}

TrieCompiler::~TrieCompiler() = default;

void TrieCompiler::_init() {
  // Marker and version come first, so no node ever sits at position 0.
  output_.writeVarint(kTrieMarker);
  output_.writeVarint(formatVersion_);
}

void TrieCompiler::addKeyValue(std::u16string_view key, std::span<const uint8_t> value) {
  if (flushed_) launchException(errors::kTrieFlushed);
  // char16_t compares unsigned, and a proper prefix sorts before its extensions.
  if (!previousKey_.empty() && key <= std::u16string_view(previousKey_)) {
    launchException(errors::kKeyNotGreater);
  }
  ++nbKeys_;
  const std::size_t common = std::min(stack_.size(), key.size());
  std::size_t d = 0;
  while (d < common && stack_[d].currentUnit == key[d]) ++d;
  // After "car", the key "cat" gives d = 2: nothing lies deeper, and node 2 gains a second
  // transition. A following "do" gives d = 0, so nodes 2 and 1 are written before node 0 gains its
  // transition for 'd'.
  if (d < common) {
    _flushStack(d + 1);
    TCTrieNode& node = stack_[d];
    node.currentUnit = key[d];
    // Must follow the flush, which stores the son's position in transitions.back(); adding the new
    // transition earlier would hang the old subtree under the new unit.
    TCTrieTransition& t = node.transitions.emplace_back();
    t.unit = key[d];
    if (d + 1 == key.size()) t.value.emplace(value.begin(), value.end());
    pushNodes(key, d + 1, value);
  } else {
    // The key extends the previous one, so d equals stack_.size(); a proper prefix of the previous
    // key was refused above.
    pushNodes(key, d, value);
  }
  previousKey_.assign(key);
}

void TrieCompiler::pushNodes(std::u16string_view key, std::size_t from,
                             std::span<const uint8_t> value) {
  for (std::size_t j = from; j < key.size(); ++j) {
    TCTrieNode& node = stack_.emplace_back();
    node.currentUnit = key[j];
    TCTrieTransition& t = node.transitions.emplace_back();
    t.unit = key[j];
    if (j + 1 == key.size()) t.value.emplace(value.begin(), value.end());
  }
}

void TrieCompiler::_flushStack(std::size_t firstOffsetToFlush) {
  // An offset of at least 1 leaves a parent to receive the position and keeps the unsigned idx and
  // j from wrapping below zero.
  assert(firstOffsetToFlush >= 1);
  if (stack_.size() <= firstOffsetToFlush) return;
  std::size_t idx = stack_.size() - 1;
  while (idx >= firstOffsetToFlush) {
    // Length of the chain that ends at idx: one-transition nodes, of which
    // only the deepest may carry a value.
    std::size_t c = 0;
    for (std::size_t j = idx; j >= firstOffsetToFlush && stack_[j].transitions.size() == 1; --j) {
      if (j != idx && stack_[j].transitions[0].value) break;
      ++c;
    }
    int32_t position;
    // A single node becomes a chain only when it has no son; otherwise it is written as an N-ary
    // record. Four stacked one-transition nodes flushed from offset 1, with a value only at the
    // end, give c = 3 and one chain for nodes 1 to 3.
    if (c >= 2 || (c == 1 && stack_[idx].transitions[0].sonPosition < 0)) {
      position = _flushStackNodes(idx - c + 1, c);
      idx -= c;
    } else {
      position = _flushLastStackNode(0, stack_[idx].transitions.size(), false);
      idx -= 1;
    }
    // Both flush calls removed what they wrote, so idx is again the top of the stack and its last
    // transition leads to the new record.
    stack_[idx].transitions.back().sonPosition = position;
  }
}

int32_t TrieCompiler::_flushStackNodes(std::size_t firstIndex, std::size_t nbNodes) {
  assert(firstIndex + nbNodes == stack_.size());
  (void)nbNodes;
  const int32_t position = currentPosition();
  chainUnits_.clear();
  for (std::size_t i = firstIndex; i < stack_.size(); ++i) {
    assert(stack_[i].transitions.size() == 1);
    chainUnits_.push_back(stack_[i].transitions[0].unit);
  }
  const TCTrieTransition& last = stack_.back().transitions[0];
  const std::vector<uint8_t>* value = last.value ? &*last.value : nullptr;
  const auto depth = static_cast<uint32_t>(firstIndex + 1);
  if (last.sonPosition >= 0) {
    if (listener_) value = listener_->onNodeWrite(depth, value, position, last.sonPosition);
    // The header is chosen after the listener has answered, because it may have added or removed
    // the value.
    output_.writeByte(value ? HEADER_CHAIN_VALUE_SON_NODE : HEADER_CHAIN_SON_NODE);
    output_.writeVarint(static_cast<uint32_t>(chainUnits_.size()));
    for (char16_t unit : chainUnits_) output_.writeVarint(unit);
    if (value) output_.writeBuff(value);
    output_.writeVarint(static_cast<uint32_t>(position - last.sonPosition));
  } else {
    if (listener_) value = listener_->onNodeWrite(depth, value, position, -1);
    // A chain end without a son always ends a key; only a faulty listener drops its value.
    if (!value) launchException("Trie listener removed the value of a chain end");
    output_.writeByte(HEADER_CHAIN_VALUE_NODE);
    output_.writeVarint(static_cast<uint32_t>(chainUnits_.size()));
    for (char16_t unit : chainUnits_) output_.writeVarint(unit);
    output_.writeBuff(value);
  }
  // Only now may the nodes go: last, and value without a listener, point into them.
  stack_.resize(firstIndex);
  return position;
}

// Writes count transitions of the top node from first on, splitting a large range into a balanced
// search tree. Recursive calls pass internal = true: they neither notify the listener of entering
// or leaving nor pop the node, whose transitions the outer call still reads.
int32_t TrieCompiler::_flushLastStackNode(std::size_t first, std::size_t count, bool internal) {
  const auto depth = static_cast<uint32_t>(stack_.size());
  TCTrieNode& node = stack_.back();
  int32_t position;
  if (count <= kTrieMaxNAryTransitions) {
    position = currentPosition();
    output_.writeByte(HEADER_TRIE_NODE);
    output_.writeVarint(static_cast<uint32_t>(count));
    if (!internal) {
      if (listener_) listener_->enterNAryNode(depth);
      transitionsWritten_ = 0;
    }
    // Reset only by the outermost call, so leaveNAryNode receives the total over all records of
    // the node.
    transitionsWritten_ += static_cast<uint32_t>(count);
    for (std::size_t i = first; i < first + count; ++i) {
      const TCTrieTransition& t = node.transitions[i];
      output_.writeVarint(t.unit);
      const std::vector<uint8_t>* value = t.value ? &*t.value : nullptr;
      if (listener_) value = listener_->onNodeWrite(depth, value, -1, t.sonPosition);
      output_.writeBuff(value);
      writeSon(position, t.sonPosition);
    }
  } else {
    if (!internal) {
      if (listener_) listener_->enterNAryNode(depth);
      transitionsWritten_ = 0;
    }
    // A range of 9 puts the fifth transition in this record and four on each side; a range of 10
    // puts five left and four right.
    const std::size_t mid = first + count / 2;
    const int32_t left = _flushLastStackNode(first, count / 2, true);
    transitionsWritten_ += 1;
    const TCTrieTransition& t = node.transitions[mid];
    const std::vector<uint8_t>* value = t.value ? &*t.value : nullptr;
    // The listener's bytes only live until its next call, and the right
    // subtree is written before this record.
    std::optional<std::vector<uint8_t>> listenerValue;
    if (listener_) {
      if (const std::vector<uint8_t>* v = listener_->onNodeWrite(depth, value, -1, t.sonPosition)) {
        listenerValue = *v;
      }
      value = listenerValue ? &*listenerValue : nullptr;
    }
    const int32_t right = _flushLastStackNode(mid + 1, first + count - 1 - mid, true);
    // Taken after both subtrees are written, so the distances to left and right are positive.
    position = currentPosition();
    output_.writeByte(HEADER_TST_NODE);
    output_.writeVarint(t.unit);
    output_.writeBuff(value);
    writeSon(position, t.sonPosition);
    output_.writeVarint(static_cast<uint32_t>(position - left));
    output_.writeVarint(static_cast<uint32_t>(position - right));
  }
  if (!internal) {
    if (listener_)
      listener_->leaveNAryNode(depth, static_cast<uint32_t>(position), transitionsWritten_);
    stack_.pop_back();
  }
  return position;
}

void TrieCompiler::writeSon(int32_t position, int32_t sonPosition) {
  // 0 can stand for no son because a real son was written earlier: a record at 120 with its son at
  // 95 stores 25.
  output_.writeVarint(sonPosition < 0 ? 0u : static_cast<uint32_t>(position - sonPosition));
}

int32_t TrieCompiler::currentPosition() const {
  // Positions are kept as int32_t, where a negative value means no son.
  if (output_.size() > static_cast<std::size_t>(std::numeric_limits<int32_t>::max())) {
    launchException(errors::kTrieTooLarge);
  }
  return static_cast<int32_t>(output_.size());
}

void TrieCompiler::_flush() {
  if (flushed_) return;
  // Without any stored key the root is still written, as an N-ary record with no transitions.
  if (stack_.empty()) stack_.emplace_back();
  if (stack_.size() >= 2) _flushStack(1);
  // The root is written as an N-ary node even with a single transition, never as part of a chain.
  const int32_t root = _flushLastStackNode(0, stack_[0].transitions.size(), false);
  // Both trailer fields have a fixed width, so they can be found by counting back from the end.
  output_.writeNBytes(nbKeys_, kTrieKeyCountBytes);
  output_.writeNBytes(static_cast<uint32_t>(root), kTrieRootPositionBytes);
  flushed_ = true;
}

}  // namespace quarrix
