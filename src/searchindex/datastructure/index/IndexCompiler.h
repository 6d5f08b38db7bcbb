#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "searchindex/datastructure/index/StringToIndex.h"
#include "searchindex/datastructure/index/compactLists/CptInvertedList.h"
#include "searchindex/datastructure/index/stdLists/StdInvertedList.h"

namespace quarrix {

class BinaryWriter;
class Tokenizer;

// A string in the compiler's pool of UTF-16 units.
struct StringDescriptor {
  uint32_t start = 0;
  uint32_t length = 0;
};

// Orders pooled strings unit by unit as unsigned 16-bit values, a string
// before every longer one it begins: the order in which keys reach the trie
// compiler. Compares descriptors and plain views alike.
class AStringComparator {
 public:
  using is_transparent = void;
  explicit AStringComparator(const std::vector<char16_t>* pool) : pool_(pool) {}
  bool operator()(const StringDescriptor& a, const StringDescriptor& b) const {
    return view(a) < view(b);
  }
  bool operator()(const StringDescriptor& a, std::u16string_view b) const { return view(a) < b; }
  bool operator()(std::u16string_view a, const StringDescriptor& b) const { return a < view(b); }
  std::u16string_view view(const StringDescriptor& d) const {
    return std::u16string_view(pool_->data() + d.start, d.length);
  }

 private:
  const std::vector<char16_t>* pool_;
};

// Turns entries (documents) into one compiled index file (IndexFormat.h):
// tokenises and folds the texts of each entry (Tokenizer::tokenizeNoSep, then
// StringNormalizer::normalize(word, true)), keeps every inverted list in
// memory and writes the whole file in one pass:
//   word trie      folded word -> its list, with subtree lists and best-docs
//                  caches (IndexCompilerComputeCache)
//   UID trie       "uid:" + unique id -> varint document id (version >= 3)
//   exact-and-tag  "exact:" + folded word of a one-word text -> list with
//                  positions, "tag:" + tag as given -> list without (>= 7)
//   geo trie       'A'/'O' cell keys -> list of the documents in that cell,
//                  when some document has cells (version >= 6)
// Word positions: fieldID * 1000 plus the word's number inside the
// attribute's texts, where a further text of the same attribute starts 8
// positions after the previous one's last word; capped at fieldID * 1000 + 999.
// Standard lists keep positions (differences below 65536), compact lists a
// bit byte of positions 0 to 7.
//
// Use: set the format version and suggestNbResults, addEntry() every entry in
// decreasing score order (with setLastEntryGeoCells() and tags after it),
// then _compile() once. Caller errors are refused with quarrix::Exception
// (texts in IndexErrors.h), never asserted; the compile that raised is
// abandoned. Not thread-safe: one compiler, one thread, one compile.
class IndexCompiler {
 public:
  // Tokens longer than this many units are not indexed (their position is
  // still counted).
  static constexpr uint32_t kMaxTokenLength = 100;

  IndexCompiler(uint32_t classVersion, bool compactLists);
  ~IndexCompiler();
  IndexCompiler(const IndexCompiler&) = delete;
  IndexCompiler& operator=(const IndexCompiler&) = delete;

  // Format version of the file: 11 (the default), 9, 8, 4 or 2. Any other
  // value raises errors::kUnsupportedFormatVersion; a version below 5 with
  // standard lists raises errors::kStandardListsNeedVersion5 (such files have
  // no list-kind byte and are read as compact). Set before the first entry.
  void setFormatVersion(uint32_t version);
  // Length of the best-docs lists (default 20); 0 raises
  // errors::kInvalidSuggestNbResults. Set before the first entry.
  void setSuggestNbResults(uint32_t n);
  uint32_t formatVersion() const { return formatVersion_; }
  uint32_t suggestNbResults() const { return suggestNbResults_; }
  uint32_t nbDocuments() const { return static_cast<uint32_t>(documents_.size()); }

  // Adds one document: its unique id, its texts (slices of textBuffer with
  // their attribute numbers, in non-decreasing attribute order), its score
  // and its user data (nothing: the document has none). The score rule is
  // checked first: from format version 9 every entry after the first must
  // score exactly one below the previous one, up to version 8 the score must
  // equal the document id (errors::kInvalidScoreOrder; nothing is added).
  // Returns false when the unique id is already present: the document is
  // still added with its user data (and may take cells and tags) but gets no
  // "uid:" key and no words. Texts out of order or outside the buffer raise.
  bool addEntry(std::u16string_view uid, std::span<const StringToIndex> texts,
                std::u16string_view textBuffer, uint32_t score,
                std::optional<std::span<const uint8_t>> userData);

  // Adds the key prefix + token to the exact-and-tag lists of the last
  // document, at position (kNoPosition for none). A new list keeps positions
  // (standard) or bit bytes (compact) only with storePositions; the token is
  // folded with lower-casing when normalize is set. Tokens over
  // kMaxTokenLength are ignored. Tags: ("tag:", tag, kNoPosition, false,
  // false). Without a document raises errors::kNoDocument.
  void _addTokenInExact(std::string_view prefix, std::u16string_view token, uint32_t position,
                        bool storePositions, bool normalize);

  // Places the last document in a latitude and a longitude cell (see
  // latitudeCell()) and gives the file its geo section. Cells outside
  // 0 .. 9999999 raise errors::kInvalidGeoCell; without a document
  // errors::kNoDocument.
  void setLastEntryGeoCells(int32_t latitudeCell, int32_t longitudeCell);

  // Appends the whole file to output. Once only: the lists and pools are
  // freed as they are written; a second call raises
  // errors::kCompilerAlreadyUsed.
  void _compile(BinaryWriter& output);

  // Cells of a coordinate in single precision: degrees x 10000 truncated
  // towards zero, plus 900000 (latitude, 0 .. 1800000) or 1800000
  // (longitude, 0 .. 3600000).
  static int32_t latitudeCell(float latitude);
  static int32_t longitudeCell(float longitude);
  // The three-unit geo key of a cell: letter ('A' latitude, 'O' longitude),
  // cell / 2048 + 1, cell % 2048 + 1. The cell must be below 10000000
  // (errors::kInvalidGeoCell otherwise).
  static void _addGeolocNumber(char16_t letter, uint32_t number, std::u16string& key);

 private:
  struct Document {
    uint32_t did = 0;
    uint32_t score = 0;
    int32_t latitudeCell = -1;
    int32_t longitudeCell = -1;
    StringDescriptor name;
    uint64_t userDataOffset = 0;
    uint32_t userDataLength = 0;
    bool hasUserData = false;
  };
  template <class List>
  using ListMap = std::map<StringDescriptor, List, AStringComparator>;

  bool _addEntry(std::u16string_view uid, uint32_t score,
                 std::optional<std::span<const uint8_t>> userData);
  void _addTokensInLastEntry(std::span<const std::u16string> tokens, uint32_t position,
                             uint32_t maximum);
  void addPosting(ListMap<StdInvertedList>& stdLists, ListMap<CptInvertedList>& cptLists,
                  std::u16string_view key, uint32_t did, uint32_t position, bool storePositions);
  StringDescriptor intern(std::u16string_view s);
  void checkNotCompiled() const;
  void _writeInvertedList(ListMap<CptInvertedList>& cptLists, ListMap<StdInvertedList>& stdLists,
                          BinaryWriter& output, bool withCaches);
  void writeGeoTrie(BinaryWriter& output);

  uint32_t formatVersion_;
  uint32_t classVersion_;
  bool compactLists_;
  uint32_t suggestNbResults_;
  bool geoFlag_ = false;
  bool compiled_ = false;
  uint32_t previousScore_ = 0;

  std::vector<char16_t> pool_;
  std::vector<uint8_t> userDataPool_;
  std::vector<Document> documents_;
  std::map<StringDescriptor, uint32_t, AStringComparator> uidMap_;
  ListMap<StdInvertedList> stdWordLists_;
  ListMap<StdInvertedList> stdExactLists_;
  ListMap<CptInvertedList> cptWordLists_;
  ListMap<CptInvertedList> cptExactLists_;
  std::u16string key_;
  std::unique_ptr<Tokenizer> tokenizer_;
};

}  // namespace quarrix
