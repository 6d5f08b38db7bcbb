// libFuzzer target: the compiled-trie reader on arbitrary bytes. Opening,
// exact lookups, prefix walks (with and without skipping subtrees) and range
// walks must either finish or raise quarrix::Exception; sanitizers report
// any out-of-bounds read, and a walk that would not end is a finding too.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "searchindex/datastructure/trie/CompiledTrieInterpreter.h"
#include "searchindex/datastructure/trie/CompiledTrieIterator.h"
#include "searchindex/datastructure/trie/CompiledTrieRangeIterator.h"
#include "searchindex/datastructure/trie/DecodeTrieEntry.h"
#include "searchindex/utils/BinaryReader.h"
#include "searchindex/utils/Exception.h"

namespace {

// A walk over N bytes reports fewer than N entries; more means it loops.
void checkSteps(std::size_t steps, std::size_t size) {
  if (steps > size + 1) std::abort();
}

void touchValue(const quarrix::BinaryReader& value) {
  quarrix::DecodeTrieEntry entry(value);
  volatile uint8_t sink = 0;
  for (int i = 0; i < quarrix::DecodeTrieEntry::kMaxEntries; ++i) {
    for (uint8_t b : entry.entry(i).bytes()) sink = sink + b;
  }
}

void run(const uint8_t* data, std::size_t size) {
  quarrix::CompiledTrieInterpreter trie{
      quarrix::BinaryReader(std::span<const uint8_t>(data, size))};
  std::vector<std::u16string> keys = {u"a", u"ab", u"abc", u"b", u"\uffff"};

  auto it = trie.iterator();
  std::size_t steps = 0;
  while (!it->currentKey().empty()) {
    if (keys.size() < 24) keys.push_back(it->currentKey());
    touchValue(it->currentValue());
    it->_computeNext(false);
    checkSteps(++steps, size);
  }

  for (const std::u16string& key : keys) {
    trie._lookup(key);
    touchValue(trie.resultValue());
    if (trie.resultNode() != -1) trie._lookup(u"a", trie.resultNode(), trie.resultOffset());
    for (bool skip : {false, true}) {
      trie.iteratorAdvanced(*it, key.substr(0, key.size() / 2 + 1));
      steps = 0;
      while (!it->currentKey().empty()) {
        it->_computeNext(skip);
        checkSteps(++steps, size);
      }
    }
  }

  for (std::size_t i = 0; i + 1 < keys.size(); i += 2) {
    auto range = trie.iterator(keys[i], keys[i + 1]);
    steps = 0;
    while (!range->currentKey().empty()) {
      touchValue(range->currentValue());
      range->_computeNext();
      checkSteps(++steps, size);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  try {
    run(data, size);
  } catch (const quarrix::Exception&) {
    // Damaged bytes are reported this way; anything else escapes and is a finding.
  }
  return 0;
}
