// libFuzzer target: a compiled index file on arbitrary bytes. Opening the
// sections, reading entries, walking the tries and reading every list met
// through the list readers, OR and AND operands must either finish or raise
// quarrix::Exception; sanitizers report any out-of-bounds read, and the
// operands' assertions any broken invariant.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "searchindex/datastructure/index/IndexSections.h"
#include "searchindex/datastructure/index/compactLists/CptANDOperand.h"
#include "searchindex/datastructure/index/compactLists/CptInvertedListReader.h"
#include "searchindex/datastructure/index/compactLists/CptOROperand.h"
#include "searchindex/datastructure/index/stdLists/StdANDOperand.h"
#include "searchindex/datastructure/index/stdLists/StdInvertedListReader.h"
#include "searchindex/datastructure/index/stdLists/StdOROperand.h"
#include "searchindex/datastructure/trie/CompiledTrieInterpreter.h"
#include "searchindex/datastructure/trie/CompiledTrieIterator.h"
#include "searchindex/datastructure/trie/DecodeTrieEntry.h"
#include "searchindex/utils/BinaryReader.h"
#include "searchindex/utils/Exception.h"

namespace {

using quarrix::BinaryReader;

constexpr std::size_t kMaxLists = 16;

// Lists of a trie's values: every buffer of the first values when wrapped,
// else the values themselves (geo lists).
std::vector<BinaryReader> listsOf(const BinaryReader& trieBytes, bool wrapped, std::size_t size) {
  std::vector<BinaryReader> lists;
  if (!trieBytes.hasData()) return lists;
  quarrix::CompiledTrieInterpreter trie(trieBytes);
  std::size_t steps = 0;
  for (auto it = trie.iterator(); it->currentValue().hasData() && steps <= size;
       it->_computeNext(false), ++steps) {
    if (!wrapped) {
      lists.push_back(it->currentValue());
    } else {
      const quarrix::DecodeTrieEntry entry(it->currentValue());
      for (int i = 0; i < quarrix::DecodeTrieEntry::kMaxEntries; ++i) {
        if (entry.entry(i).hasData()) lists.push_back(entry.entry(i));
      }
    }
    if (lists.size() >= kMaxLists) break;
  }
  return lists;
}

void walkStd(const std::vector<BinaryReader>& lists, uint32_t version, bool positions) {
  if (lists.empty()) return;
  const auto mode = quarrix::StdInvertedListReader::positionMode(version, positions);
  quarrix::StdANDOperand both(2);
  for (int half = 0; half < 2; ++half) {
    auto op = std::make_unique<quarrix::StdOROperand>();
    for (std::size_t i = half; i < lists.size(); i += 2) {
      op->add(std::make_unique<quarrix::StdInvertedListReader>(lists[i], mode));
    }
    both.add(std::move(op));
  }
  while (both.hasNext()) {
    both.next();
    both.getAllMergedPositions();
  }
  auto all = std::make_unique<quarrix::StdOROperand>();
  for (const BinaryReader& l : lists) {
    all->add(std::make_unique<quarrix::StdInvertedListReader>(l, mode));
  }
  all->setCounting(true);
  quarrix::StdANDOperand single(1);
  single.add(std::move(all));
  while (single.hasNext()) single.next();
}

void walkCpt(const std::vector<BinaryReader>& lists) {
  if (lists.empty()) return;
  quarrix::CptANDOperand both(2);
  for (int half = 0; half < 2; ++half) {
    auto op = std::make_unique<quarrix::CptOROperand>();
    for (std::size_t i = half; i < lists.size(); i += 2) {
      op->add(std::make_unique<quarrix::CptInvertedListReader>(lists[i]));
    }
    both.add(std::move(op));
  }
  while (both.hasNext()) both.next();
}

void run(const uint8_t* data, std::size_t size) {
  const quarrix::IndexSections file{BinaryReader(std::span<const uint8_t>(data, size))};
  std::u16string name;
  for (uint32_t did = 0; did < file.nbDocs() && did < 64; ++did) {
    try {
      file.getEntry(did, &name);
    } catch (const quarrix::Exception&) {
      // One damaged record does not stop the rest.
    }
  }
  const uint32_t version = file.header().formatVersion;
  const bool compact = file.header().compactLists;
  auto walk = [&](const std::vector<BinaryReader>& lists, bool positions) {
    try {
      if (compact) {
        walkCpt(lists);
      } else {
        walkStd(lists, version, positions);
      }
    } catch (const quarrix::Exception&) {
    }
  };
  walk(listsOf(file.wordTrie(), true, size), true);
  walk(listsOf(file.exactTagTrie(), true, size), true);
  walk(listsOf(file.geoTrie(), false, size), false);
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
