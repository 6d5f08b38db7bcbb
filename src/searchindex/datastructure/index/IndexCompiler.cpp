/*
 * Collects documents in memory and writes them out as one index in a single pass. addEntry()
 * checks a document, records it, tokenises its texts and files the tokens under their folded words
 * through addPosting(), which picks compact or standard lists; tags, exact words and geo cells
 * attach to the document added last. Strings share one pool and the maps sort by its contents, so
 * _compile() reaches the trie compiler in key order by plain iteration. It writes the header,
 * record offsets, records and word trie, then the UID, exact-and-tag and geo tries when they
 * apply. Settings must come before entries, and writing uses the lists up.
 */
#include "searchindex/datastructure/index/IndexCompiler.h"

#include <algorithm>
#include <limits>

#include "searchindex/datastructure/index/CptIndexCompilerComputeCache.h"
#include "searchindex/datastructure/index/IndexErrors.h"
#include "searchindex/datastructure/index/IndexFormat.h"
#include "searchindex/datastructure/index/IndexHeader.h"
#include "searchindex/datastructure/index/StdIndexCompilerComputeCache.h"
#include "searchindex/datastructure/index/compactLists/CptInvertedListWriter.h"
#include "searchindex/datastructure/index/stdLists/StdInvertedListWriter.h"
#include "searchindex/datastructure/trie/TrieCompiler.h"
#include "searchindex/unicode/StringNormalizer.h"
#include "searchindex/unicode/Tokenizer.h"
#include "searchindex/utils/BinaryWriter.h"
#include "searchindex/utils/Exception.h"

namespace quarrix {

namespace {

// Bounds the units of a geo key: the largest cell, 9999999, gives 9999999 / 2048 + 1 = 4883, which
// fits easily in 16 bits.
constexpr uint32_t kMaxGeoCell = 10000000;
constexpr uint32_t kPositionsPerField = 1000;
// Unused positions between two texts of one attribute.
constexpr uint32_t kTextGap = 8;

// Positions beyond 32 bits (huge attribute numbers) stay just below
// kNoPosition; lists keep no such position anyway.
uint32_t clampPosition(uint64_t p) {
  return p >= kNoPosition ? kNoPosition - 1 : static_cast<uint32_t>(p);
}

// Position 3 gives 0x08. From position 8 on the byte is 0, so the document still enters the list
// but carries no position bit.
uint8_t bitOf(uint32_t position) {
  return position < 8 ? static_cast<uint8_t>(1u << position) : 0;
}

}  // namespace

// The comparators hold the address of pool_, not of its data, so the maps stay valid when the pool
// reallocates. The compiler itself must stay at one address for the same reason.
IndexCompiler::IndexCompiler(uint32_t classVersion, bool compactLists)
    : formatVersion_(kIndexFormatVersion),
      classVersion_(classVersion),
      compactLists_(compactLists),
      suggestNbResults_(kDefaultSuggestNbResults),
      uidMap_(AStringComparator(&pool_)),
      stdWordLists_(AStringComparator(&pool_)),
      stdExactLists_(AStringComparator(&pool_)),
      cptWordLists_(AStringComparator(&pool_)),
      cptExactLists_(AStringComparator(&pool_)),
      tokenizer_(std::make_unique<Tokenizer>()) {}

IndexCompiler::~IndexCompiler() = default;

void IndexCompiler::setFormatVersion(uint32_t version) {
  if (version != 2 && version != 4 && version != 8 && version != 9 && version != 11) {
    launchException(errors::kUnsupportedFormatVersion);
  }
  // Versions 2 and 4 therefore work with compact lists only.
  if (!compactLists_ && !indexHasListKind(version)) {
    launchException(errors::kStandardListsNeedVersion5);
  }
  formatVersion_ = version;
}

void IndexCompiler::setSuggestNbResults(uint32_t n) {
  if (n == 0) launchException(errors::kInvalidSuggestNbResults);
  suggestNbResults_ = n;
}

void IndexCompiler::checkNotCompiled() const {
  if (compiled_) launchException(errors::kCompilerAlreadyUsed);
}

// Appends without looking for an equal string, so callers search their map first. The descriptor
// holds an offset, which survives growth of the pool; s must not itself point into pool_.
StringDescriptor IndexCompiler::intern(std::u16string_view s) {
  StringDescriptor d;
  d.start = static_cast<uint32_t>(pool_.size());
  d.length = static_cast<uint32_t>(s.size());
  pool_.insert(pool_.end(), s.begin(), s.end());
  return d;
}

bool IndexCompiler::addEntry(std::u16string_view uid, std::span<const StringToIndex> texts,
                             std::u16string_view textBuffer, uint32_t score,
                             std::optional<std::span<const uint8_t>> userData) {
  checkNotCompiled();
  // Check the texts before anything changes, so that a refused entry leaves
  // the compiler as it was.
  for (std::size_t i = 0; i < texts.size(); ++i) {
    const StringToIndex& t = texts[i];
    // The sum is taken in 64 bits, so a large start plus length cannot wrap round and pass the
    // check.
    if (static_cast<uint64_t>(t.start) + t.length > textBuffer.size()) {
      launchException(errors::kTextOutOfBuffer);
    }
    if (i > 0 && t.fieldID < texts[i - 1].fieldID) launchException(errors::kInvalidFieldOrder);
  }
  if (!_addEntry(uid, score, userData)) return false;

  uint64_t running = 0;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    const StringToIndex& t = texts[i];
    const uint64_t fieldStart = static_cast<uint64_t>(t.fieldID) * kPositionsPerField;
    // A text that opens an attribute starts at the attribute's base, a further one at running.
    // With fieldID 2, a first text of three tokens takes 2000 to 2002, running becomes 2000 + 3 +
    // 8 = 2011, and the next text of that attribute starts there.
    const uint64_t base = (i == 0 || t.fieldID != texts[i - 1].fieldID) ? fieldStart : running;
    const uint32_t maximum = clampPosition(fieldStart + kPositionsPerField - 1);
    std::span<const std::u16string> tokens =
        tokenizer_->tokenizeNoSep(textBuffer.data() + t.start, t.length);
    _addTokensInLastEntry(tokens, clampPosition(base), maximum);
    // A text of exactly one token also gets an exact key. Its position is capped like that of the
    // word, because running has no cap and may already lie past the attribute's maximum.
    if (tokens.size() == 1) {
      _addTokenInExact("exact:", tokens[0], std::min(clampPosition(base), maximum), true, true);
    }
    running = base + tokens.size() + kTextGap;
  }
  return true;
}

bool IndexCompiler::_addEntry(std::u16string_view uid, uint32_t score,
                              std::optional<std::span<const uint8_t>> userData) {
  const auto did = static_cast<uint32_t>(documents_.size());
  // Above version 8 the scores fall by one per document, for example 41, 40, 39; otherwise they
  // must be 0, 1, 2 and so on. Adding 1 in 64 bits keeps a score of 2^32-1 from wrapping to 0 and
  // matching a previous score of 0.
  const bool scoreOk = formatVersion_ > 8
                           ? did == 0 || static_cast<uint64_t>(score) + 1 == previousScore_
                           : did == score;
  if (!scoreOk) launchException(errors::kInvalidScoreOrder);
  if (userData && userData->size() > std::numeric_limits<uint32_t>::max() - 1) {
    launchException(errors::kTooLongToEncode);
  }
  previousScore_ = score;

  Document& doc = documents_.emplace_back();
  doc.did = did;
  doc.score = score;
  doc.name = StringDescriptor{static_cast<uint32_t>(pool_.size()), 0};
  if (userData) {
    doc.hasUserData = true;
    doc.userDataOffset = userDataPool_.size();
    doc.userDataLength = static_cast<uint32_t>(userData->size());
    userDataPool_.insert(userDataPool_.end(), userData->begin(), userData->end());
  }
  // The document is already appended here, so a repeated uid still uses up a document id and a
  // score; the map keeps the id of the first document.
  if (uidMap_.find(uid) != uidMap_.end()) return false;
  uidMap_.emplace(intern(uid), did);
  return true;
}

// Looks the key up before interning it, so a known key adds nothing to the pool. storePositions
// counts only when the list is created; later postings follow the choice made then.
void IndexCompiler::addPosting(ListMap<StdInvertedList>& stdLists,
                               ListMap<CptInvertedList>& cptLists, std::u16string_view key,
                               uint32_t did, uint32_t position, bool storePositions) {
  if (compactLists_) {
    auto it = cptLists.find(key);
    if (it == cptLists.end())
      it = cptLists.emplace(intern(key), CptInvertedList(storePositions)).first;
    it->second.add(did, bitOf(position));
  } else {
    auto it = stdLists.find(key);
    if (it == stdLists.end())
      it = stdLists.emplace(intern(key), StdInvertedList(storePositions)).first;
    it->second.add(Posting{did, position});
  }
}

void IndexCompiler::_addTokensInLastEntry(std::span<const std::u16string> tokens, uint32_t position,
                                          uint32_t maximum) {
  if (documents_.empty()) launchException(errors::kNoDocument);
  const uint32_t did = documents_.back().did;
  for (const std::u16string& token : tokens) {
    if (token.size() <= kMaxTokenLength) {
      const std::u16string& word = tokenizer_->normalizer().normalize(token, true).buffer();
      // Tokens past the attribute's end pile up on its last position instead of running into the
      // next attribute: from 2998 with maximum 2999, four tokens get 2998, 2999, 2999 and 2999.
      const uint32_t p = position == kNoPosition ? kNoPosition : std::min(position, maximum);
      addPosting(stdWordLists_, cptWordLists_, word, did, p, true);
    }
    // Stops one below kNoPosition, so that counting can never turn a real position into the mark
    // for none.
    if (position != kNoPosition && position < kNoPosition - 1) ++position;
  }
}

void IndexCompiler::_addTokenInExact(std::string_view prefix, std::u16string_view token,
                                     uint32_t position, bool storePositions, bool normalize) {
  checkNotCompiled();
  if (token.size() > kMaxTokenLength) return;
  if (documents_.empty()) launchException(errors::kNoDocument);
  // Each char of the prefix is widened to one UTF-16 unit, so the prefix should be plain ASCII.
  key_.assign(prefix.begin(), prefix.end());
  if (normalize) {
    key_ += tokenizer_->normalizer().normalize(token, true).buffer();
  } else {
    key_ += token;
  }
  addPosting(stdExactLists_, cptExactLists_, key_, documents_.back().did, position, storePositions);
}

void IndexCompiler::setLastEntryGeoCells(int32_t latitudeCell, int32_t longitudeCell) {
  checkNotCompiled();
  if (documents_.empty()) launchException(errors::kNoDocument);
  // Negative cells must be refused because -1 marks a document without cells, which writeGeoTrie()
  // leaves out.
  if (latitudeCell < 0 || longitudeCell < 0 || latitudeCell >= static_cast<int32_t>(kMaxGeoCell) ||
      longitudeCell >= static_cast<int32_t>(kMaxGeoCell)) {
    launchException(errors::kInvalidGeoCell);
  }
  documents_.back().latitudeCell = latitudeCell;
  documents_.back().longitudeCell = longitudeCell;
  geoFlag_ = true;
}

// 48.5 gives 485000 + 900000 = 1385000, and -12.25 gives 777500. Truncation comes before the
// shift, so cell 900000 takes small values from both sides of zero. The latitude must be finite
// for the cast to be defined.
int32_t IndexCompiler::latitudeCell(float latitude) {
  const float scaled = latitude * 10000.0f;
  return static_cast<int32_t>(scaled) + 900000;
}

int32_t IndexCompiler::longitudeCell(float longitude) {
  const float scaled = longitude * 10000.0f;
  return static_cast<int32_t>(scaled) + 1800000;
}

// Cell 1385000 becomes the letter, 677 and 553, since 676 * 2048 + 552 = 1385000. Adding 1 keeps
// both units non-zero, and putting the high part first makes keys sort in cell order.
void IndexCompiler::_addGeolocNumber(char16_t letter, uint32_t number, std::u16string& key) {
  if (number >= kMaxGeoCell) launchException(errors::kInvalidGeoCell);
  key.clear();
  key.push_back(letter);
  key.push_back(static_cast<char16_t>(number / 2048 + 1));
  key.push_back(static_cast<char16_t>(number % 2048 + 1));
}

void IndexCompiler::_compile(BinaryWriter& output) {
  checkNotCompiled();
  // Set before any output, because writing empties the maps: a compile that fails halfway cannot
  // be repeated.
  compiled_ = true;

  IndexHeader header;
  header.formatVersion = formatVersion_;
  header.suggestNbResults = suggestNbResults_;
  header.nbDocs = static_cast<uint32_t>(documents_.size());
  header.classVersion = classVersion_;
  header.compactLists = compactLists_;
  header.hasGeo = geoFlag_ && indexHasGeoFlag(formatVersion_);
  header.offsetWidth = kDefaultOffsetWidth;
  header.write(output);

  BinaryWriter records;
  for (const Document& doc : documents_) {
    // The offset goes straight to the output while the record is gathered apart, so the whole
    // table precedes the records. Offsets count from the start of the record data, the first being
    // 0.
    output.writeNBytes(records.size(), kDefaultOffsetWidth);
    records.writeStr(std::u16string_view(pool_.data() + doc.name.start, doc.name.length));
    if (doc.hasUserData) {
      records.writeBuff(
          std::span<const uint8_t>(userDataPool_.data() + doc.userDataOffset, doc.userDataLength));
    } else {
      // Keeps a document without user data distinct from one whose user data is empty.
      records.writeAbsentBuff();
    }
  }
  // Swapping with an empty vector gives the memory back before the tries are built; clear() would
  // keep the capacity.
  std::vector<uint8_t>().swap(userDataPool_);
  output.writeBuff(records.data());
  records = BinaryWriter();

  _writeInvertedList(cptWordLists_, stdWordLists_, output, true);

  if (indexHasUidTrie(formatVersion_)) {
    TrieCompiler trie;
    BinaryWriter value;
    const AStringComparator names(&pool_);
    // The map is sorted by uid and the prefix is the same throughout, so the prefixed keys are in
    // order too.
    for (const auto& [uid, did] : uidMap_) {
      key_.assign(kUidKeyPrefix);
      key_ += names.view(uid);
      value.reset();
      value.writeVarint(did);
      trie.addKeyValue(key_, value.data());
    }
    trie._flush();
    output.writeBuff(trie.output());
  }

  if (indexHasExactTagTrie(formatVersion_)) {
    _writeInvertedList(cptExactLists_, stdExactLists_, output, false);
  }
  if (header.hasGeo) writeGeoTrie(output);
}

void IndexCompiler::_writeInvertedList(ListMap<CptInvertedList>& cptLists,
                                       ListMap<StdInvertedList>& stdLists, BinaryWriter& output,
                                       bool withCaches) {
  TrieCompiler trie;
  std::unique_ptr<IndexCompilerComputeCache> cache;
  if (withCaches) {
    if (compactLists_) {
      cache = std::make_unique<CptIndexCompilerComputeCache>(formatVersion_, suggestNbResults_,
                                                             kBestDocsThreshold);
    } else {
      cache = std::make_unique<StdIndexCompilerComputeCache>(formatVersion_, suggestNbResults_,
                                                             kBestDocsThreshold);
    }
    trie.setListener(cache.get());
  }
  const AStringComparator names(&pool_);
  BinaryWriter value;
  if (compactLists_) {
    // Erasing each list once its value is in the trie frees it as the walk goes on, so lists and
    // trie are not both held in full.
    for (auto it = cptLists.begin(); it != cptLists.end(); it = cptLists.erase(it)) {
      CptInvertedListWriter writer(it->second.bitFlag());
      for (const CptInternalPosting& p : it->second.postings()) writer.addDID(p.did, p.bits);
      value.reset();
      value.writeBuff(writer.data());
      trie.addKeyValue(names.view(it->first), value.data());
    }
  } else {
    // Whether positions are written is fixed per writer, so two are kept and each list takes the
    // one matching its storePositions().
    StdInvertedListWriter writer(true, formatVersion_);
    StdInvertedListWriter plainWriter(false, formatVersion_);
    for (auto it = stdLists.begin(); it != stdLists.end(); it = stdLists.erase(it)) {
      const StdInvertedList& list = it->second;
      StdInvertedListWriter& w = list.storePositions() ? writer : plainWriter;
      w.reset();
      for (const StdInternalPosting& p : list.postings()) w.addDID(p.did, list.positionsOf(p));
      value.reset();
      value.writeBuff(w.data());
      trie.addKeyValue(names.view(it->first), value.data());
    }
  }
  trie._flush();
  output.writeBuff(trie.output());
}

void IndexCompiler::writeGeoTrie(BinaryWriter& output) {
  std::vector<const Document*> placed;
  for (const Document& d : documents_) {
    if (d.latitudeCell >= 0 && d.longitudeCell >= 0) placed.push_back(&d);
  }
  TrieCompiler trie;
  CptInvertedListWriter cptWriter(false);
  StdInvertedListWriter stdWriter(false, formatVersion_);
  auto addCells = [&](char16_t letter, int32_t Document::*cell) {
    // SortDocumentByLatitude / SortDocumentByLongitude: by cell, then did.
    std::sort(placed.begin(), placed.end(), [cell](const Document* a, const Document* b) {
      return a->*cell != b->*cell ? a->*cell < b->*cell : a->did < b->did;
    });
    std::size_t i = 0;
    // Each run of equal cells becomes one key, so no key is added twice: cells 5, 5, 9 give a list
    // of two documents and a list of one.
    while (i < placed.size()) {
      const int32_t current = placed[i]->*cell;
      cptWriter.reset();
      stdWriter.reset();
      for (; i < placed.size() && placed[i]->*cell == current; ++i) {
        if (compactLists_) {
          cptWriter.addDID(placed[i]->did, 0);
        } else {
          stdWriter.addDID(placed[i]->did, StdWordPositions());
        }
      }
      _addGeolocNumber(letter, static_cast<uint32_t>(current), key_);
      // The list itself is the value here, without the writeBuff() wrapping used for the word and
      // exact-and-tag tries.
      trie.addKeyValue(key_, compactLists_ ? cptWriter.data() : stdWriter.data());
    }
  };
  // Latitude goes first because 'A' sorts before 'O' and keys must arrive in order.
  addCells(kGeoLatitudeLetter, &Document::latitudeCell);
  addCells(kGeoLongitudeLetter, &Document::longitudeCell);
  trie._flush();
  output.writeBuff(trie.output());
}

}  // namespace quarrix
