/*
 * Opens a compiled index over a reader, turns query text into operands for matching, and answers
 * questions about single documents: score, record, entry by unique id and distance. Construction
 * reads the sections first, then opens the tries and hands them to two query builders, one with
 * typo tolerance and one without. For a query, the text is cut into unique words and the exact
 * operand is built at once; the typo operand is built from the same words only when asked for.
 * Those words and the pending typo choice are members, so one query is handled at a time.
 */
#include "searchindex/search/CompiledIndexInterpreter.h"

#include <algorithm>
#include <cmath>

#include "searchindex/datastructure/index/ANDOperand.h"
#include "searchindex/datastructure/index/DistanceInformation.h"
#include "searchindex/datastructure/index/IndexErrors.h"
#include "searchindex/datastructure/index/IndexFormat.h"
#include "searchindex/datastructure/index/IndexSections.h"
#include "searchindex/datastructure/trie/CompiledTrieInterpreter.h"
#include "searchindex/search/CompiledIndexInterpreterBestDocs.h"
#include "searchindex/search/CompiledIndexInterpreterMultiTerms.h"
#include "searchindex/search/CompiledTrieApproxInterpreter.h"
#include "searchindex/unicode/StringNormalizer.h"
#include "searchindex/unicode/Tokenizer.h"
#include "searchindex/utils/Exception.h"

namespace quarrix {

namespace {

// Edit costs of the typo-tolerant lookup, in tenths of a typo.
constexpr uint32_t kDeletionCost = 11;
constexpr uint32_t kInsertionCost = 11;
// A word one substitution away costs 10 and a word one insertion or deletion away costs 11, so the
// substitution comes out as the closer of the two.
constexpr uint32_t kSubstitutionCost = 10;

// An absent section gives a null pointer, which hasGeo() and getEntryByUID() test for.
std::unique_ptr<CompiledTrieInterpreter> openTrie(const BinaryReader& buffer) {
  if (!buffer.hasData()) return nullptr;
  return std::make_unique<CompiledTrieInterpreter>(buffer);
}

}  // namespace

CompiledIndexInterpreter::CompiledIndexInterpreter(const BinaryReader& file) : file_(file) {
  _init();
}

CompiledIndexInterpreter::~CompiledIndexInterpreter() = default;

// The order matters: nbDocs() and the header fields need sections_, the builders are given the
// tries and approx_, each tokenizer is given its normalizer, and setNbHitsForSuggest() at the end
// calls into typoBuilder_.
void CompiledIndexInterpreter::_init() {
  sections_ = std::make_unique<IndexSections>(file_);
  const uint32_t version = sections_->header().formatVersion;
  if (version == 0) {
    // Version 0 records start with the document's score.
    version0Scores_.reserve(nbDocs());
    // Only the first field of each record is read here, so that score() can answer from memory
    // without opening the record again.
    for (uint32_t d = 0; d < nbDocs(); ++d)
      version0Scores_.push_back(sections_->record(d).readVarint());
  }
  // The word trie is required; the others are there by version and flag.
  wordTrie_ = std::make_unique<CompiledTrieInterpreter>(sections_->wordTrie());
  uidTrie_ = openTrie(sections_->uidTrie());
  exactTagTrie_ = openTrie(sections_->exactTagTrie());
  geoTrie_ = openTrie(sections_->geoTrie());
  approx_ = std::make_unique<CompiledTrieApproxInterpreter>(sections_->wordTrie(), kDeletionCost,
                                                            kInsertionCost, kSubstitutionCost);
  const bool compact = sections_->header().compactLists;
  typoBuilder_ = std::make_unique<CompiledIndexInterpreterMultiTerms>(
      *wordTrie_, *approx_, geoTrie_.get(), exactTagTrie_.get(), version, compact,
      kDefaultMinWordSizeForApprox, kDefaultNbCharsDist2);
  // Same tries as the builder above, but with both thresholds switched off, so this one serves the
  // exact pass.
  exactBuilder_ = std::make_unique<CompiledIndexInterpreterMultiTerms>(
      *wordTrie_, *approx_, geoTrie_.get(), exactTagTrie_.get(), version, compact,
      CompiledIndexInterpreterMultiTerms::kTypoToleranceOff,
      CompiledIndexInterpreterMultiTerms::kTypoToleranceOff);
  bestDocs_ = std::make_unique<CompiledIndexInterpreterBestDocs>(kDefaultNbHits);
  normalizer_ = std::make_unique<StringNormalizer>();
  tokenizer_ = std::make_unique<Tokenizer>(*normalizer_);
  snippetNormalizer_ = std::make_unique<StringNormalizer>();
  snippetTokenizer_ = std::make_unique<Tokenizer>(*snippetNormalizer_);
  highlightPrefix_ = u"<b>";
  highlightSuffix_ = u"</b>";
  setNbHitsForSuggest(kDefaultNbHits);
}

uint32_t CompiledIndexInterpreter::nbDocs() const {
  return sections_->header().nbDocs;
}
uint32_t CompiledIndexInterpreter::formatVersion() const {
  return sections_->header().formatVersion;
}
uint32_t CompiledIndexInterpreter::classVersion() const {
  return sections_->header().classVersion;
}
bool CompiledIndexInterpreter::compactLists() const {
  return sections_->header().compactLists;
}
bool CompiledIndexInterpreter::hasGeo() const {
  return geoTrie_ != nullptr;
}
uint32_t CompiledIndexInterpreter::storedSuggestNbResults() const {
  return sections_->header().suggestNbResults;
}

void CompiledIndexInterpreter::setHighlightPrefixSuffix(std::u16string_view prefix,
                                                        std::u16string_view suffix) {
  highlightPrefix_ = prefix;
  highlightSuffix_ = suffix;
}

// The number also decides whether precomputed lists may be used: with 20 results stored in the
// file, raising n from 20 to 30 makes _buildSearchQuery() turn them off.
void CompiledIndexInterpreter::setNbHitsForSuggest(uint32_t n) {
  nbHitsForSuggest_ = n;
  typoBuilder_->setBigEnoughThreshold(n);
}

// Reaches the typo builder alone; the exact builder keeps its tolerance off.
void CompiledIndexInterpreter::setTypoThresholds(uint32_t minWordSizeForApprox,
                                                 uint32_t nbCharsDist2) {
  typoBuilder_->setTypoThresholds(minWordSizeForApprox, nbCharsDist2);
}

void CompiledIndexInterpreter::setRankingOrder(const std::vector<uint32_t>* order) {
  bestDocs_->setRankingOrder(order);
}

const std::vector<uint32_t>& CompiledIndexInterpreter::rankingOrder() const {
  return bestDocs_->rankingOrder();
}

// The builders and the approximate lookup have stop states of their own, so each is told as well
// as the flag here. The flag stays set until clearStop().
void CompiledIndexInterpreter::stop() {
  stop_.store(true, std::memory_order_relaxed);
  exactBuilder_->stop();
  typoBuilder_->stop();
  approx_->stop();
}

// Mirrors stop() part by part: a part added to one must be added to the other, or it would stay
// stopped for later searches.
void CompiledIndexInterpreter::clearStop() {
  stop_.store(false, std::memory_order_relaxed);
  exactBuilder_->resetStop();
  typoBuilder_->resetStop();
  approx_->resetStop();
}

// Version 0 looks the score up, versions 1 to 8 use the document number itself, and from version 9
// the numbering is reversed: of 100 documents, number 0 scores 99 and number 99 scores 0. The
// subtraction is unsigned, so did must be below nbDocs().
uint32_t CompiledIndexInterpreter::score(uint32_t did) const {
  const uint32_t version = formatVersion();
  if (version == 0) {
    if (did >= version0Scores_.size()) launchException(errors::kInvalidDocumentId);
    return version0Scores_[did];
  }
  if (version < 9) return did;
  return nbDocs() - 1 - did;
}

// A version 0 record holds score, name and data one after the other, so the score and an unwanted
// name must still be read past to reach the data. A null name means that the caller does not want
// it.
BinaryReader CompiledIndexInterpreter::readRecord(uint32_t did, std::u16string* name) const {
  if (formatVersion() != 0) return sections_->getEntry(did, name);
  BinaryReader r = sections_->record(did);
  r.readVarint();  // the score
  if (name) {
    r.readStr(*name);
  } else {
    r.skipStr();
  }
  return r.readBuffer();
}

BinaryReader CompiledIndexInterpreter::getEntry(uint32_t did, std::u16string* name) const {
  return readRecord(did, name);
}

// Gives an empty reader when the file has no unique id trie or the id is unknown, and raises only
// when the stored document number is out of range. The lookup leaves its result in the trie, which
// is why it is fetched in a second call.
BinaryReader CompiledIndexInterpreter::getEntryByUID(std::u16string_view uid,
                                                     std::u16string* name) {
  if (uidTrie_ == nullptr) return BinaryReader();
  std::u16string key(kUidKeyPrefix);
  key.append(uid);
  uidTrie_->_lookup(key);
  if (!uidTrie_->resultValue().hasData()) return BinaryReader();
  BinaryReader value = uidTrie_->resultValue();
  // The number comes from the file: checked like any other document number.
  const uint32_t did = value.readVarint();
  if (did >= nbDocs()) launchException(errors::kInvalidDocumentId);
  return readRecord(did, name);
}

// Fills uniqueWords_ with each normalized word once and mappings_ with one item per word of the
// text: the word's index and the number of separators before it, counted from the start of the
// text. Words A, B, A with one separator token between them give the unique words A, B and the
// mappings (0, 0), (1, 1), (0, 2).
void CompiledIndexInterpreter::_getTokens(std::u16string_view text) {
  uniqueWords_.clear();
  mappings_.clear();
  uint32_t separators = 0;
  for (const Token& token : tokenizer_->tokenize(text)) {
    if (token.separator) {
      ++separators;
      continue;
    }
    const std::u16string& word = normalizer_->normalize(token.units, true).buffer();
    const auto it = std::find(uniqueWords_.begin(), uniqueWords_.end(), word);
    // Taken before the push_back, which can invalidate the iterator; for a new word it equals the
    // old size, the very place the word is about to get.
    const auto index = static_cast<uint32_t>(it - uniqueWords_.begin());
    if (it == uniqueWords_.end()) uniqueWords_.push_back(word);
    mappings_.push_back(TokenMapping{index, separators});
  }
}

void CompiledIndexInterpreter::_buildSearchQuery(const InterpreterQuery& query,
                                                 bool prefixOnAllWords, bool prefixOnLastWord,
                                                 bool cachedListsAllowed,
                                                 std::unique_ptr<ANDOperand>& exact) {
  // Cleared before anything else, so that typoOperand() cannot hand out the operand of the
  // previous query.
  typo_.reset();
  typoBuilt_ = false;
  typoCreate_ = nullptr;
  _getTokens(query.queryText());
  // Precomputed lists hold only the best documents of their list: usable
  // only when they cover the hits wanted and no filter could skip them.
  const bool useCachedLists = cachedListsAllowed && formatVersion() != 0 &&
                              storedSuggestNbResults() >= nbHitsForSuggest_ && query.geoloc.noGeo &&
                              query.tags.empty() && (!query.hasText() || uniqueWords_.size() < 2);
  const TagsQuery tags = query.tagsQuery();
  if (!query.hasText()) {
    // Without text typoCreate_ stays null, so typoOperand() returns null and the tags and location
    // alone select documents.
    exact = exactBuilder_->createQuery(tags, {}, query.geoloc, useCachedLists);
    return;
  }
  // The chosen variant serves both builders, so the exact and typo passes treat prefixes alike.
  // Prefixes on all words win when both flags are set.
  CreateQuery create = &CompiledIndexInterpreterMultiTerms::createQuery;
  if (prefixOnAllWords) {
    create = &CompiledIndexInterpreterMultiTerms::createQueryPrefixes;
  } else if (prefixOnLastWord) {
    create = &CompiledIndexInterpreterMultiTerms::createQueryLastWordPrefixe;
  }
  exact = ((*exactBuilder_).*create)(tags, uniqueWords_, query.geoloc, useCachedLists);
  typoCreate_ = create;
  typoUseCachedLists_ = useCachedLists;
}

// Builds the typo operand on the first call after _buildSearchQuery() and returns the same one, or
// null, from then on. The query must be the one given to that method, since uniqueWords_ still
// holds its words. The operand remains owned by typo_ and is gone once the next query is built.
ANDOperand* CompiledIndexInterpreter::typoOperand(const InterpreterQuery& query) {
  if (!typoBuilt_) {
    // Set before building, so a null outcome is remembered too and not tried again.
    typoBuilt_ = true;
    if (typoCreate_ != nullptr) {
      typo_ = ((*typoBuilder_).*typoCreate_)(query.tagsQuery(), uniqueWords_, query.geoloc,
                                             typoUseCachedLists_);
      // Without any typo or variant list the exact pass finds all its documents.
      if (typo_ && typoBuilder_->nbAlternatives() == 0) typo_.reset();
    }
  }
  return typo_.get();
}

// The haversine formula, in metres. Cells are ten-thousandths of a degree shifted to be
// non-negative: latitude cell 1388500 is (1388500 - 900000) / 10000 = 48.85 degrees. k turns
// degrees into radians, and the last factor is twice the Earth's radius.
float CompiledIndexInterpreter::geoDistance(float latitude, float longitude, uint32_t latitudeCell,
                                            uint32_t longitudeCell) {
  const float k = 0.017453292f;
  const float docLatitude = (static_cast<float>(latitudeCell) - 900000.0f) / 10000.0f;
  const float docLongitude = (static_cast<float>(longitudeCell) - 1800000.0f) / 10000.0f;
  const float dPhi = (latitude - docLatitude) * k;
  const float dLambda = (longitude - docLongitude) * k;
  const float sinPhi = std::sin(dPhi / 2.0f);
  const float sinLambda = std::sin(dLambda / 2.0f);
  const float a =
      sinPhi * sinPhi + sinLambda * sinLambda * std::cos(latitude * k) * std::cos(docLatitude * k);
  // Rounding can take a just past 1 for nearly opposite points.
  return std::asin(std::sqrt(std::min(a, 1.0f))) * 12745595.0f;
}

bool CompiledIndexInterpreter::_geolocMatch(const GeolocQuery& geo, const DistanceInformation& info,
                                            uint32_t& distance) const {
  distance = 0;
  // Without a radius, or with a zero cell, the document is accepted at distance 0, which the geo
  // criterion ranks as nearest.
  if (geo.radius == 0 || info.latitudeCell == 0 || info.longitudeCell == 0) return true;
  const float d = geoDistance(geo.centerLat, geo.centerLon, info.latitudeCell, info.longitudeCell);
  distance = static_cast<uint32_t>(std::lround(d));
  // The test uses the unrounded distance: 500.4 metres is reported as 500 but fails a radius of
  // 500.
  return d <= static_cast<float>(geo.radius);
}

}  // namespace quarrix
