/*
 * Compiles a list of documents to index bytes in memory, opens an interpreter on them and runs
 * queries, so a test needs no index file. TestIndex ties the steps together: its constructor sends
 * the entries through compileIndex and opens the bytes, and its search and suggest calls share one
 * query object that each of them resets. The remaining helpers turn the returned hits into strings
 * that a test can compare.
 */
#pragma once

// Small indexes compiled in-process for the query tests, and readable forms
// of their results.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "searchindex/datastructure/index/IndexCompiler.h"
#include "searchindex/datastructure/index/StringToIndex.h"
#include "searchindex/search/CompiledIndexInterpreter.h"
#include "searchindex/search/InterpreterHit.h"
#include "searchindex/search/InterpreterQuery.h"
#include "searchindex/unicode/Utf16.h"
#include "searchindex/utils/BinaryReader.h"
#include "searchindex/utils/BinaryWriter.h"

namespace qxtest {

// One document: its texts (attribute number, UTF-8 text), tags, optional
// coordinate and a label stored as its user data. Documents are compiled in
// the order given, so the first one gets the highest indexing score.
struct TestEntry {
  std::string label;
  std::vector<std::pair<uint32_t, std::string>> texts;
  std::vector<std::string> tags;
  // Latitude first, then longitude; compileIndex reads the pair in that order.
  std::optional<std::pair<float, float>> latLon;
};

// A one-text entry labelled with its text.
inline TestEntry entry(const std::string& text) {
  return TestEntry{text, {{0, text}}, {}, std::nullopt};
}

struct IndexOptions {
  bool compact = false;
  // Also decides in compileIndex whether scores fall or rise with the position, with the change at
  // version 9.
  uint32_t formatVersion = 11;
  // The tests of precomputed lists count on this default: they expect 20 hits from a stored list
  // and ask for 21 to get past it.
  uint32_t suggestNbResults = 20;
};

inline std::vector<uint8_t> compileIndex(const std::vector<TestEntry>& entries,
                                         IndexOptions options = {}) {
  quarrix::IndexCompiler compiler(7, options.compact);
  compiler.setFormatVersion(options.formatVersion);
  compiler.setSuggestNbResults(options.suggestNbResults);
  const auto n = static_cast<uint32_t>(entries.size());
  for (uint32_t i = 0; i < n; ++i) {
    const TestEntry& e = entries[i];
    std::u16string buffer;
    std::vector<quarrix::StringToIndex> texts;
    for (const auto& [field, text] : e.texts) {
      const std::u16string units = quarrix::toUtf16(text);
      // The offset must be taken before the text is appended. Offsets and lengths count UTF-16
      // units: "ab" followed by "cde" gives offset 0, length 2 and then offset 2, length 3.
      texts.push_back(
          {static_cast<uint32_t>(buffer.size()), static_cast<uint32_t>(units.size()), field});
      buffer += units;
    }
    // From version 9 three documents get 2, 1, 0; below it they get 0, 1, 2. Tests that compare
    // raw scores depend on this.
    const uint32_t score = options.formatVersion >= 9 ? n - 1 - i : i;
    const std::vector<uint8_t> label(e.label.begin(), e.label.end());
    compiler.addEntry(quarrix::toUtf16("uid" + std::to_string(i)), texts, buffer, score,
                      std::span<const uint8_t>(label));
    // Neither the tag call nor the geo call names a document, so both must come after the addEntry
    // of their own document and before the next one.
    for (const std::string& tag : e.tags) {
      compiler._addTokenInExact("tag:", quarrix::toUtf16(tag), UINT32_MAX, false, false);
    }
    if (e.latLon) {
      compiler.setLastEntryGeoCells(quarrix::IndexCompiler::latitudeCell(e.latLon->first),
                                    quarrix::IndexCompiler::longitudeCell(e.latLon->second));
    }
  }
  quarrix::BinaryWriter out;
  compiler._compile(out);
  return out.release();
}

inline std::string labelOf(const quarrix::InterpreterHit& hit) {
  const auto bytes = hit.userData.bytes();
  return std::string(bytes.begin(), bytes.end());
}

template <class Hits>
std::vector<std::string> labels(const Hits& hits) {
  std::vector<std::string> out;
  for (const quarrix::InterpreterHit* h : hits) out.push_back(labelOf(*h));
  return out;
}

// "word" or "word*" (prefix) of every matched word of a hit, with "~N" for N
// typos in tenths.
inline std::vector<std::string> matched(const quarrix::InterpreterHit& hit) {
  std::vector<std::string> out;
  for (const quarrix::InterpreterMatchedWord& m : hit.matchedWords) {
    std::string s = quarrix::toUtf8(m.word->units);
    if (m.word->isPrefix) s += "*";
    if (m.word->typos != 0) s += "~" + std::to_string(m.word->typos);
    out.push_back(s);
  }
  return out;
}

// An index compiled and opened.
struct TestIndex {
  explicit TestIndex(const std::vector<TestEntry>& entries, IndexOptions options = {})
      : bytes(compileIndex(entries, options)),
        interpreter(
            std::make_unique<quarrix::CompiledIndexInterpreter>(quarrix::BinaryReader(bytes))) {}

  const quarrix::InterpreterSearchResult& search(const std::string& text, uint32_t hitsPerPage = 10,
                                                 uint32_t page = 0) {
    // A fresh query drops whatever the previous call set. Empty text is not set at all, so the
    // interpreter gets a query without text.
    query = quarrix::InterpreterQuery();
    if (!text.empty()) query.setQueryText(quarrix::toUtf16(text));
    return interpreter->search(query, hitsPerPage, page, 0);
  }
  std::vector<std::string> searchLabels(const std::string& text, uint32_t hitsPerPage = 10,
                                        uint32_t page = 0) {
    return labels(search(text, hitsPerPage, page).hits);
  }
  const std::vector<quarrix::InterpreterHit*>& suggest(const std::string& text) {
    query = quarrix::InterpreterQuery();
    if (!text.empty()) query.setQueryText(quarrix::toUtf16(text));
    return interpreter->suggest(query);
  }

  // Must stay declared above interpreter: members are initialised in declaration order, and the
  // reader is built from these bytes.
  std::vector<uint8_t> bytes;
  std::unique_ptr<quarrix::CompiledIndexInterpreter> interpreter;
  quarrix::InterpreterQuery query;
};

}  // namespace qxtest
