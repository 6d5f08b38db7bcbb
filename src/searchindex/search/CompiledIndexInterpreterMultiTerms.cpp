/*
 * Builds one AND operand from the words, box and tags of a query. Each of these parts opens an OR
 * with beginOr, fills it with lists found in the tries and closes it with endOr, which moves it
 * into the AND. Matched words are appended in step with the lists of a word operand, so a list
 * number leads back to the dictionary word behind it. A part that finds no list ends the build
 * with null. The lookups share the word trie's result value, one iterator and one key buffer, so
 * one must be done before the next starts.
 */
#include "searchindex/search/CompiledIndexInterpreterMultiTerms.h"

#include <algorithm>

#include "searchindex/datastructure/index/ANDOperand.h"
#include "searchindex/datastructure/index/DistanceInformation.h"
#include "searchindex/datastructure/index/IndexFormat.h"
#include "searchindex/datastructure/index/compactLists/CptANDOperand.h"
#include "searchindex/datastructure/index/compactLists/CptInvertedListReader.h"
#include "searchindex/datastructure/index/compactLists/CptOROperand.h"
#include "searchindex/datastructure/index/stdLists/StdANDOperand.h"
#include "searchindex/datastructure/index/stdLists/StdInvertedListReader.h"
#include "searchindex/datastructure/index/stdLists/StdOROperand.h"
#include "searchindex/datastructure/trie/CompiledTrieInterpreter.h"
#include "searchindex/datastructure/trie/CompiledTrieIterator.h"
#include "searchindex/datastructure/trie/CompiledTrieRangeIterator.h"
#include "searchindex/datastructure/trie/DecodeTrieEntry.h"
#include "searchindex/search/CompiledTrieApproxInterpreter.h"
#include "searchindex/unicode/CharApproximationIterator.h"

namespace quarrix {

namespace {

// Buffers of a word-trie value (datastructure/index/IndexFormat.h).
constexpr int kOwnList = 0;
constexpr int kSubtreeList = 1;
constexpr int kOwnBestDocs = 2;
constexpr int kSubtreeBestDocs = 3;

// Cells of the geographic keys must stay below this.
constexpr uint32_t kMaxGeoCell = 10000000;

// Keys of two or more units that begin with "." hold the exact lists of
// older files; they are no dictionary words.
bool isReservedKey(std::u16string_view key) {
  // A lone "." stays a normal word, because the test asks for at least two units.
  return key.size() >= 2 && key[0] == u'.';
}

// The word's own list, or its precomputed best documents when allowed.
BinaryReader ownList(const DecodeTrieEntry& entry, bool useCachedLists) {
  // The returned list may have no data; addList turns such a list away, so callers can pass it on
  // unchecked.
  if (useCachedLists && entry.entry(kOwnBestDocs).hasData()) return entry.entry(kOwnBestDocs);
  return entry.entry(kOwnList);
}

// The list of every word below the entry (or its own list for a word
// without longer words), precomputed variants when allowed.
BinaryReader subtreeOrOwnList(const DecodeTrieEntry& entry, bool useCachedLists) {
  // The best documents of the subtree are used only where the full subtree list exists too. An
  // entry without one falls back to its own list, cached or not.
  if (entry.entry(kSubtreeList).hasData()) {
    if (useCachedLists && entry.entry(kSubtreeBestDocs).hasData()) {
      return entry.entry(kSubtreeBestDocs);
    }
    return entry.entry(kSubtreeList);
  }
  return ownList(entry, useCachedLists);
}

// Splits the cell into two base-2048 digits and stores each plus one, so no unit is zero: cell
// 5000 is 2 * 2048 + 904 and becomes the units 3 and 905. With the higher digit first, keys sort
// in cell order, which the range walk in _getLatLong relies on.
void geoKey(char16_t letter, int32_t cell, std::u16string& key) {
  // The query's setters keep cells far below the key format's limit.
  const auto c = std::min<uint32_t>(static_cast<uint32_t>(std::max(cell, 0)), kMaxGeoCell - 1);
  key.clear();
  key.push_back(letter);
  key.push_back(static_cast<char16_t>(c / 2048 + 1));
  key.push_back(static_cast<char16_t>(c % 2048 + 1));
}

}  // namespace

// Tries and approximate interpreter are only referenced, so they must outlive this object. The
// iterator allocated here is reused by the walks over the word trie.
CompiledIndexInterpreterMultiTerms::CompiledIndexInterpreterMultiTerms(
    CompiledTrieInterpreter& wordTrie, CompiledTrieApproxInterpreter& approx,
    CompiledTrieInterpreter* geoTrie, CompiledTrieInterpreter* exactTagTrie, uint32_t formatVersion,
    bool compactLists, uint32_t minWordSizeForApprox, uint32_t nbCharsDist2)
    : wordTrie_(wordTrie),
      approx_(approx),
      geoTrie_(geoTrie),
      exactTagTrie_(exactTagTrie),
      formatVersion_(formatVersion),
      compactLists_(compactLists),
      minWordSizeForApprox_(minWordSizeForApprox),
      nbCharsDist2_(nbCharsDist2),
      iterator_(std::make_unique<CompiledTrieIterator>()) {}

// Defined here because the unique_ptr members hold types that the header only forward-declares;
// deleting them needs the full definitions.
CompiledIndexInterpreterMultiTerms::~CompiledIndexInterpreterMultiTerms() = default;

std::unique_ptr<ANDOperand> CompiledIndexInterpreterMultiTerms::createQuery(
    const TagsQuery& tags, std::span<const std::u16string> words, const GeolocQuery& geo,
    bool useCachedLists) {
  return build(tags, words, geo, useCachedLists, PrefixMode::None);
}

std::unique_ptr<ANDOperand> CompiledIndexInterpreterMultiTerms::createQueryPrefixes(
    const TagsQuery& tags, std::span<const std::u16string> words, const GeolocQuery& geo,
    bool useCachedLists) {
  if (words.empty()) return nullptr;
  return build(tags, words, geo, useCachedLists, PrefixMode::AllWords);
}

std::unique_ptr<ANDOperand> CompiledIndexInterpreterMultiTerms::createQueryLastWordPrefixe(
    const TagsQuery& tags, std::span<const std::u16string> words, const GeolocQuery& geo,
    bool useCachedLists) {
  if (words.empty()) return nullptr;
  return build(tags, words, geo, useCachedLists, PrefixMode::LastWord);
}

// Counts the equal leading units: "house" against "hose" gives 2. addWordList passes the number on
// as the position of the first difference.
uint32_t CompiledIndexInterpreterMultiTerms::commonPrefixLength(std::u16string_view a,
                                                                std::u16string_view b) {
  std::size_t n = 0;
  while (n < a.size() && n < b.size() && a[n] == b[n]) ++n;
  return static_cast<uint32_t>(n);
}

// Hands out the next pooled word and grows the pool only when this build has used up what earlier
// builds left. Words are held by pointer, so growth does not move those already handed out. A
// reused word still has its old content until the caller assigns over it.
MatchedWord& CompiledIndexInterpreterMultiTerms::newMatchedWord() {
  if (matched_.size() == pool_.size()) pool_.push_back(std::make_unique<MatchedWord>());
  MatchedWord* w = pool_[matched_.size()].get();
  matched_.push_back(w);
  return *w;
}

// Opens an operand of the index's list kind and remembers where its matched words will begin. It
// must run before the first addList, which writes to the open operand without testing that there
// is one.
void CompiledIndexInterpreterMultiTerms::beginOr() {
  if (compactLists_) {
    cptOr_ = std::make_unique<CptOROperand>();
  } else {
    stdOr_ = std::make_unique<StdOROperand>();
  }
  orLists_ = 0;
  orFirstMatched_ = static_cast<int32_t>(matched_.size());
}

// Returns false for a list without data, which then gets no list number. Callers rely on this to
// keep their own numbering, of matched words or of tags, in step with the lists really added.
bool CompiledIndexInterpreterMultiTerms::addList(const BinaryReader& list,
                                                 const DistanceInformation& info,
                                                 bool withPositions) {
  if (!list.hasData()) return false;
  if (compactLists_) {
    cptOr_->add(std::make_unique<CptInvertedListReader>(list, info));
  } else {
    stdOr_->add(std::make_unique<StdInvertedListReader>(
        list, StdInvertedListReader::positionMode(formatVersion_, withPositions), info));
  }
  ++orLists_;
  return true;
}

bool CompiledIndexInterpreterMultiTerms::addWordList(const BinaryReader& list,
                                                     const MatchedWord& matched, bool exact,
                                                     std::u16string_view queryWord) {
  DistanceInformation info;
  info.typos = matched.typos;
  info.firstApproxPosition = matched.commonPrefixLength;
  info.wordLength = static_cast<uint32_t>(queryWord.size());
  info.nbExactWords = exact ? 1 : 0;
  // The word is recorded only once its list was accepted. Otherwise a skipped list would shift the
  // later words against their lists, and hits would show the wrong word.
  if (!addList(list, info, true)) return false;
  newMatchedWord() = matched;
  return true;
}

// Closes the open operand. The table entry is appended together with the operand, so an index into
// orListToWord_ is also the operand's index in the AND.
void CompiledIndexInterpreterMultiTerms::endOr(bool hasWords, bool counting) {
  OrListToWord& entry = orListToWord_.emplace_back();
  entry.hasWords = hasWords;
  entry.firstMatchedWord = hasWords ? orFirstMatched_ : -1;
  if (compactLists_) {
    cptAnd_->add(std::move(cptOr_));
  } else {
    // Must come before the move, which leaves stdOr_ empty.
    if (counting) stdOr_->setCounting(true);
    stdAnd_->add(std::move(stdOr_));
  }
  ++nbOperands_;
}

// Clears what the last build left, sizes the AND and adds the operands in a fixed order: words,
// latitude, longitude, tag groups. The search reads word operands by unique word number and tag
// operands by stored index, so this order must not change.
std::unique_ptr<ANDOperand> CompiledIndexInterpreterMultiTerms::build(
    const TagsQuery& tags, std::span<const std::u16string> words, const GeolocQuery& geo,
    bool useCachedLists, PrefixMode mode) {
  tagToOROperand_.clear();
  orListToWord_.clear();
  // Only the pointers go; the pooled words stay and are overwritten by this build, which ends the
  // life of the previous build's matched words.
  matched_.clear();
  alternatives_ = 0;
  nbOperands_ = 0;
  stdAnd_.reset();
  cptAnd_.reset();
  stdOr_.reset();
  cptOr_.reset();

  const bool withGeo = !geo.noGeo;
  if (withGeo && geoTrie_ == nullptr) return nullptr;
  uint32_t nbGroups = 0;
  for (std::size_t i = 0; i < tags.filters.size(); ++i) {
    // A group is a run of neighbouring filters with the same number: groups 1, 1, 2 make two
    // operands, 1, 2, 1 make three. _addTags splits in the same way, so this count agrees with the
    // operands it adds.
    if (i == 0 || tags.filters[i].group != tags.filters[i - 1].group) ++nbGroups;
  }
  // Two words, a box and two tag groups give 2 + 2 + 2 = 6 operands.
  const std::size_t nbOperands = words.size() + (withGeo ? 2 : 0) + nbGroups;
  if (nbOperands == 0) return nullptr;
  if (compactLists_) {
    cptAnd_ = std::make_unique<CptANDOperand>(static_cast<uint32_t>(nbOperands));
  } else {
    stdAnd_ = std::make_unique<StdANDOperand>(static_cast<uint32_t>(nbOperands));
  }

  // Drops the half-built operands and the matched words. The other result tables are not cleared
  // here, so they have a meaning only after a build that returned an operand.
  auto fail = [this]() -> std::unique_ptr<ANDOperand> {
    stdAnd_.reset();
    cptAnd_.reset();
    stdOr_.reset();
    cptOr_.reset();
    matched_.clear();
    return nullptr;
  };

  for (std::size_t i = 0; i < words.size(); ++i) {
    if (stopped()) return fail();
    const bool prefix =
        mode == PrefixMode::AllWords || (mode == PrefixMode::LastWord && i + 1 == words.size());
    beginOr();
    const bool found = prefix ? _getApproxPrefixes(words[i], words.size(), useCachedLists)
                              : _getApproxWord(words[i], useCachedLists);
    // A walk cut short by a stop may still report lists it found before, so the flag is tested
    // again to keep an incomplete operand out of the AND.
    if (!found || stopped()) return fail();
    endOr(true, false);
  }
  if (withGeo) {
    if (!_getLatLong(geo.minLatCell, geo.maxLatCell, true)) return fail();
    if (!_getLatLong(geo.minLonCell, geo.maxLonCell, false)) return fail();
  }
  if (!tags.filters.empty() && !_addTags(tags)) return fail();
  if (stopped()) return fail();

  // Ownership passes to the caller, and the builder keeps nothing of the finished AND but the
  // tables that describe it.
  if (compactLists_) return std::move(cptAnd_);
  return std::move(stdAnd_);
}

// Looks the word up without typos. Variants are tried even when the word itself is unknown, so a
// one-unit word can match through a variant alone.
bool CompiledIndexInterpreterMultiTerms::_getWord(std::u16string_view word, bool useCachedLists) {
  bool any = false;
  wordTrie_._lookup(word);
  if (wordTrie_.resultValue().hasData()) {
    const DecodeTrieEntry entry(wordTrie_.resultValue());
    MatchedWord matched;
    matched.units = word;
    matched.commonPrefixLength = static_cast<uint32_t>(word.size());
    any = addWordList(ownList(entry, useCachedLists), matched, false, word);
  }
  if (addCharacterVariants(word, useCachedLists)) any = true;
  return any;
}

bool CompiledIndexInterpreterMultiTerms::addCharacterVariants(std::u16string_view word,
                                                              bool useCachedLists) {
  // Over standard lists only, for one-unit words with typo tolerance on:
  // the variants weigh a tenth (distance 1) or two tenths (distance 2) of a
  // typo, so they rank after the character itself but before any real typo.
  if (compactLists_ || word.size() != 1 || !typoToleranceOn()) return false;
  bool any = false;
  for (CharApproximationIterator it(word[0]); it.hasNext();) {
    it.next();
    const char16_t variant = it.unit();
    wordTrie_._lookup(std::u16string_view(&variant, 1));
    if (!wordTrie_.resultValue().hasData()) continue;
    const DecodeTrieEntry entry(wordTrie_.resultValue());
    MatchedWord matched;
    matched.units.assign(1, variant);
    // The distance goes straight into the typo cost. At 1 or 2 it stays below the 11 of one typo,
    // and fillHit's division by ten shows it as 0 typos.
    matched.typos = it.distance();
    if (addWordList(ownList(entry, useCachedLists), matched, false, word)) {
      ++alternatives_;
      any = true;
    }
  }
  return any;
}

// Picks the edit budget by length. With thresholds of 4 and 8, for example, a word of 3 units is
// looked up exactly, one of 5 may cost 11 and one of 8 may cost 22. With cached lists allowed, a
// long exact list is taken alone and the approximate search is skipped.
bool CompiledIndexInterpreterMultiTerms::_getApproxWord(std::u16string_view word,
                                                        bool useCachedLists) {
  const std::size_t n = word.size();
  uint32_t maxCost;
  // The lower threshold is read only for words below the upper one, so turning typos off takes
  // kTypoToleranceOff in both.
  if (n < nbCharsDist2_) {
    if (n < minWordSizeForApprox_) return _getWord(word, useCachedLists);
    maxCost = kOneTypoCost;
  } else {
    maxCost = kTwoTyposCost;
  }
  // Within one edit, any other single character would match, so one unit is kept exact whatever
  // the thresholds are.
  if (n == 1) return _getWord(word, useCachedLists);

  if (useCachedLists) {
    // Plentiful exact material replaces every typo alternative.
    wordTrie_._lookup(word);
    if (wordTrie_.resultValue().hasData()) {
      const DecodeTrieEntry entry(wordTrie_.resultValue());
      MatchedWord matched;
      matched.units = word;
      matched.commonPrefixLength = static_cast<uint32_t>(n);
      // The presence of a best-documents list is enough here; its postings are not counted. Both
      // returns leave alternatives_ as it is, since no typo list was added.
      if (entry.entry(kOwnBestDocs).hasData()) {
        return addWordList(entry.entry(kOwnBestDocs), matched, false, word);
      }
      if (entry.entry(kOwnList).hasData() && _isInvertedListBigEnough(entry.entry(kOwnList))) {
        return addWordList(entry.entry(kOwnList), matched, false, word);
      }
    }
  }

  // The prefix search switches this mode on in the same approximate interpreter, so it has to be
  // set before each _get.
  approx_.setPrefixMode(false);
  bool any = false;
  for (const TrieApproxResult* r : approx_._get(word, maxCost)) {
    if (isReservedKey(r->word) || !r->value.hasData()) continue;
    const DecodeTrieEntry entry(r->value);
    MatchedWord matched;
    matched.units = r->word;
    matched.typos = r->cost;
    matched.commonPrefixLength = commonPrefixLength(r->word, word);
    if (addWordList(ownList(entry, useCachedLists), matched, false, word)) {
      ++alternatives_;
      any = true;
    }
  }
  return any;
}

// Collects the lists of the words below a trie node, for a prefix found by the approximate search
// that gave no list itself. Several lists may join the operand this way, and each gets its own
// copy of the same matched word to keep the numbering.
bool CompiledIndexInterpreterMultiTerms::walkBelow(std::u16string_view prefix, int32_t node,
                                                   uint32_t offset, const BinaryReader& startValue,
                                                   const MatchedWord& matched,
                                                   bool useCachedLists) {
  // Each entry reported is followed by a skip of its whole subtree, which its
  // subtree list already covers.
  bool any = false;
  iterator_->init(wordTrie_.reader(), prefix, node, offset, startValue);
  // An empty current key marks the end of the walk.
  while (!iterator_->currentKey().empty() && !stopped()) {
    const DecodeTrieEntry entry(iterator_->currentValue());
    if (addWordList(subtreeOrOwnList(entry, useCachedLists), matched, false, matched.units)) {
      any = true;
    }
    iterator_->_computeNext(true);
  }
  return any;
}

// Fills the operand in stages. Standard lists first get the exact list and the character variants.
// A word too short for typos then takes the subtree lists of the words that begin with it. A
// longer one takes plentiful prefix lists if there are any, and otherwise the results of the
// approximate prefix search.
bool CompiledIndexInterpreterMultiTerms::_getApproxPrefixes(std::u16string_view word,
                                                            std::size_t nbWords,
                                                            bool useCachedLists) {
  const std::size_t n = word.size();
  bool any = false;
  MatchedWord self;
  self.units = word;
  self.isPrefix = true;
  self.commonPrefixLength = static_cast<uint32_t>(n);

  if (!compactLists_) {
    // The exact list: documents with a text that is this one word.
    BinaryReader exact;
    // Only a one-word query can equal a whole text, so only it uses the special exact keys. With
    // more words the word's own list is taken instead, and nbExactWords then marks documents that
    // hold the whole word, not just a longer one.
    if (nbWords == 1) {
      if (formatVersion_ >= 7 && exactTagTrie_ != nullptr) {
        // When tags live in the same trie, exact keys carry a prefix of their own to stay apart
        // from the tag keys that _addTags looks up.
        key_.assign(indexHasTags(formatVersion_) ? kExactKeyPrefix : u".");
        key_.append(word);
        exactTagTrie_->_lookup(key_);
        if (exactTagTrie_->resultValue().hasData()) {
          exact = DecodeTrieEntry(exactTagTrie_->resultValue()).entry(0);
        }
      } else if (formatVersion_ < 7) {
        // Before version 7 the exact lists sit in the word trie under a dotted key, the kind
        // isReservedKey keeps out of the typo results.
        key_.assign(u".");
        key_.append(word);
        wordTrie_._lookup(key_);
        if (wordTrie_.resultValue().hasData()) {
          exact = DecodeTrieEntry(wordTrie_.resultValue()).entry(kOwnList);
        }
      }
    } else {
      wordTrie_._lookup(word);
      if (wordTrie_.resultValue().hasData()) {
        exact = DecodeTrieEntry(wordTrie_.resultValue()).entry(kOwnList);
      }
    }
    if (addWordList(exact, self, true, word)) any = true;
    if (addCharacterVariants(word, useCachedLists)) any = true;
  }

  // This threshold is tested first here, unlike in _getApproxWord, so setting it alone to
  // kTypoToleranceOff already keeps prefixes free of typos.
  if (n < minWordSizeForApprox_) {
    wordTrie_.iteratorAdvanced(*iterator_, word);
    while (!iterator_->currentKey().empty() && !stopped()) {
      const DecodeTrieEntry entry(iterator_->currentValue());
      if (addWordList(subtreeOrOwnList(entry, useCachedLists), self, false, word)) any = true;
      iterator_->_computeNext(true);
    }
    return any;
  }

  const uint32_t maxCost = n < nbCharsDist2_ ? kOneTypoCost : kTwoTyposCost;
  // Plentiful prefix material replaces every typo alternative.
  bool plentiful = false;
  if (useCachedLists) {
    wordTrie_._lookup(word);
    if (wordTrie_.resultValue().hasData()) {
      const DecodeTrieEntry entry(wordTrie_.resultValue());
      if (entry.entry(kSubtreeBestDocs).hasData()) {
        plentiful = addWordList(entry.entry(kSubtreeBestDocs), self, false, word);
      } else if (entry.entry(kSubtreeList).hasData() &&
                 _isInvertedListBigEnough(entry.entry(kSubtreeList))) {
        plentiful = addWordList(entry.entry(kSubtreeList), self, false, word);
      }
    }
  } else {
    wordTrie_.iteratorAdvanced(*iterator_, word);
    while (!iterator_->currentKey().empty() && !stopped()) {
      const DecodeTrieEntry entry(iterator_->currentValue());
      const BinaryReader& subtree = entry.entry(kSubtreeList);
      // Without cached lists, a best-documents list serves only as a sign that the full list is
      // long, which saves counting postings. What is added is still the full list.
      if (subtree.hasData() &&
          (entry.entry(kSubtreeBestDocs).hasData() || _isInvertedListBigEnough(subtree))) {
        if (addWordList(subtree, self, false, word)) plentiful = true;
      }
      iterator_->_computeNext(true);
    }
  }
  // Leaves alternatives_ untouched, so a caller can tell that no typo alternative was added for
  // this word.
  if (plentiful) return true;

  approx_.setPrefixMode(true);
  for (const TrieApproxResult* r : approx_._get(word, maxCost)) {
    if (stopped()) break;
    if (isReservedKey(r->word)) continue;
    ++alternatives_;
    MatchedWord matched;
    matched.units = r->word;
    matched.typos = r->cost;
    matched.commonPrefixLength = commonPrefixLength(r->word, word);
    matched.isPrefix = true;
    bool added = false;
    if (r->value.hasData()) {
      added = addWordList(subtreeOrOwnList(DecodeTrieEntry(r->value), useCachedLists), matched,
                          false, word);
    }
    // A prefix need not be a dictionary word: for "hous", with only "house" stored, there may be
    // no value at the end point, and the words below have to be walked. A negative node means
    // there is nothing to walk.
    if (!added && r->nextNode >= 0) {
      added =
          walkBelow(r->word, r->nextNode, r->nextOffset, BinaryReader(), matched, useCachedLists);
    }
    if (added) any = true;
  }
  return any;
}

// Joins the lists of the cells in the range into one operand. A reversed range fails before an
// operand is opened; a range without lists discards the one it opened.
bool CompiledIndexInterpreterMultiTerms::_getLatLong(int32_t minCell, int32_t maxCell,
                                                     bool isLatitude) {
  if (minCell > maxCell) return false;
  const char16_t letter = isLatitude ? kGeoLatitudeLetter : kGeoLongitudeLetter;
  std::u16string from, to;
  geoKey(letter, minCell, from);
  geoKey(letter, maxCell, to);
  beginOr();
  bool any = false;
  auto it = geoTrie_->iterator(from, to);
  for (; !it->currentKey().empty() && !stopped(); it->_computeNext()) {
    const std::u16string& key = it->currentKey();
    if (key.size() != 3) continue;  // no cell key
    // Reverses geoKey: units 3 and 905 give 2 * 2048 + 904 = 5000.
    const uint32_t cell = (uint32_t(key[1]) - 1) * 2048 + (uint32_t(key[2]) - 1);
    // The cell travels with the list, so the search pass can hand it to _geolocMatch as part of
    // the document's distance information.
    DistanceInformation info;
    (isLatitude ? info.latitudeCell : info.longitudeCell) = cell;
    if (addList(it->currentValue(), info, false)) any = true;
  }
  if (!any) {
    stdOr_.reset();
    cptOr_.reset();
    return false;
  }
  // A stop may have cut the range short with some lists added; the last check in build then throws
  // the AND away.
  endOr(false, false);
  return true;
}

// Filters within a group are alternatives, and the groups must all match: a, b in one group and c
// in the next mean (a or b) and c. Each filter gets an entry before its lookup, so an unknown tag
// still holds its place and entry numbers equal filter numbers.
bool CompiledIndexInterpreterMultiTerms::_addTags(const TagsQuery& tags) {
  if (!indexHasTags(formatVersion_) || exactTagTrie_ == nullptr) return false;
  const std::vector<TagFilter>& filters = tags.filters;
  std::size_t i = 0;
  while (i < filters.size()) {
    const std::size_t groupStart = i;
    const uint32_t group = filters[i].group;
    beginOr();
    // The index this operand will have once endOr has added it, as nbOperands_ grows only there.
    const int32_t operand = static_cast<int32_t>(nbOperands_);
    uint32_t found = 0;
    for (; i < filters.size() && filters[i].group == group; ++i) {
      TagToOROperand& t = tagToOROperand_.emplace_back();
      key_.assign(kTagKeyPrefix);
      key_.append(tags.buffer.substr(filters[i].start, filters[i].length));
      exactTagTrie_->_lookup(key_);
      if (!exactTagTrie_->resultValue().hasData()) continue;
      const BinaryReader list = DecodeTrieEntry(exactTagTrie_->resultValue()).entry(0);
      if (!addList(list, DistanceInformation(), false)) continue;
      // Only lists that were added get a number: if the first of three tags is unknown, the other
      // two become lists 0 and 1.
      t.operand = operand;
      t.listNumber = found++;
    }
    // An AND with an empty operand has no result.
    if (found == 0) {
      stdOr_.reset();
      cptOr_.reset();
      return false;
    }
    // With a single known tag, each result carries it, so a count per list would add nothing. The
    // flag can be set only now, after the whole group has been looked up.
    const bool counting = found > 1 && !compactLists_;
    for (std::size_t k = groupStart; k < i; ++k) {
      if (tagToOROperand_[k].operand >= 0) tagToOROperand_[k].counted = counting;
    }
    endOr(false, counting);
  }
  return true;
}

// Steps through postings only until the threshold is reached, so the cost stays bounded for lists
// of any length. At a threshold of 20, a list of 19 fails and one of 20 passes; at 0, a list with
// data passes unread.
bool CompiledIndexInterpreterMultiTerms::_isInvertedListBigEnough(const BinaryReader& list) const {
  if (!list.hasData()) return false;
  uint32_t n = 0;
  if (compactLists_) {
    CptInvertedListReader reader(list);
    while (n < bigEnoughThreshold_ && !reader.exhausted()) {
      reader.next();
      ++n;
    }
  } else {
    // Opened with the same position mode addWordList leads to, since the reader has to know the
    // layout to step from posting to posting.
    StdInvertedListReader reader(list, StdInvertedListReader::positionMode(formatVersion_, true));
    while (n < bigEnoughThreshold_ && !reader.atEnd()) {
      reader.next();
      ++n;
    }
  }
  return n >= bigEnoughThreshold_;
}

}  // namespace quarrix
