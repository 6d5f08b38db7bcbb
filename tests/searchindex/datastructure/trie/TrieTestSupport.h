#pragma once

// Builds small compiled tries for the tests and reads their entries back.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "searchindex/datastructure/trie/CompiledTrieInterpreter.h"
#include "searchindex/datastructure/trie/CompiledTrieIterator.h"
#include "searchindex/datastructure/trie/CompiledTrieRangeIterator.h"
#include "searchindex/datastructure/trie/TrieCompiler.h"
#include "searchindex/support/QuarrixTestBytes.h"
#include "searchindex/utils/BinaryReader.h"

namespace qxtest {

using KeyValues = std::vector<std::pair<std::u16string, std::vector<uint8_t>>>;

inline std::vector<uint8_t> compileTrie(const KeyValues& entries) {
  quarrix::TrieCompiler compiler;
  for (const auto& [key, value] : entries) compiler.addKeyValue(key, value);
  compiler._flush();
  return compiler.output();
}

inline std::vector<uint8_t> valueBytes(const quarrix::BinaryReader& r) {
  return {r.bytes().begin(), r.bytes().end()};
}

// Readable form of keys for failure messages: ASCII as is, others as \uXXXX.
inline std::string show(const std::u16string& key) {
  std::string out;
  for (char16_t c : key) {
    if (c >= 0x20 && c < 0x7f) {
      out += static_cast<char>(c);
    } else {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned>(c));
      out += buf;
    }
  }
  return out;
}

// "key=hex" for every entry an iterator reports from its current one on.
template <class Iterator, class Next>
std::vector<std::string> drain(Iterator& it, Next next) {
  std::vector<std::string> out;
  while (!it.currentKey().empty()) {
    out.push_back(show(it.currentKey()) + "=" + toHex(valueBytes(it.currentValue())));
    next();
  }
  return out;
}

inline std::vector<std::string> prefixEntries(quarrix::CompiledTrieInterpreter& trie,
                                              const std::u16string& prefix, bool skipSubtree) {
  auto it = trie.iterator();
  trie.iteratorAdvanced(*it, prefix);
  return drain(*it, [&] { it->_computeNext(skipSubtree); });
}

inline std::vector<std::string> rangeEntries(const quarrix::CompiledTrieInterpreter& trie,
                                             const std::u16string& from, const std::u16string& to) {
  auto it = trie.iterator(from, to);
  return drain(*it, [&] { it->_computeNext(); });
}

// Bytes written as hex pairs, the short form the trie tables use.
inline std::vector<uint8_t> v(const char* hex) {
  return hexBytes(hex);
}

}  // namespace qxtest
