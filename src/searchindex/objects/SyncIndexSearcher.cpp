/*
 * Answers searches, highlights and entry lookups on one memory-mapped index file, with one engine,
 * searcher_, behind one mutex. A search first applies the query's settings to the engine, then
 * looks for a cached result, and only then builds the engine's query, runs it and decodes a record
 * for each hit. Settings stay in force from one search to the next, so the cache key covers both
 * the query and settings_; setters for anything outside that key have to empty the cache. stop()
 * works without the lock and makes a running search return null.
 */
#include "searchindex/objects/SyncIndexSearcher.h"

#include <algorithm>
#include <limits>
#include <span>
#include <variant>

#include "platform/base/Files.h"
#include "platform/base/Mutex.h"
#include "searchindex/datastructure/index/IndexErrors.h"
#include "searchindex/datastructure/index/IndexSections.h"
#include "searchindex/objects/MappedFile.h"
#include "searchindex/objects/QXDeserializer.h"
#include "searchindex/objects/QXException.h"
#include "searchindex/objects/QXHighlightResult.h"
#include "searchindex/objects/QXHit.h"
#include "searchindex/objects/QXIndexWriter.h"
#include "searchindex/objects/QXSearchQuery.h"
#include "searchindex/objects/QXSearchResult.h"
#include "searchindex/search/CompiledIndexInterpreter.h"
#include "searchindex/search/InterpreterQuery.h"
#include "searchindex/search/MatchedWordPool.h"
#include "searchindex/unicode/StringNormalizer.h"
#include "searchindex/unicode/Tokenizer.h"
#include "searchindex/unicode/Utf16.h"
#include "searchindex/utils/Exception.h"

namespace quarrix {

namespace {

constexpr uint32_t kDefaultPageSize = 10;
// Groups of tag lists in best-hits queries start here (plus the number of
// tag entries), far from the one-tag groups numbered by position.
constexpr uint32_t kTagListGroupBase = 1000;

// Saturates instead of wrapping: 2^32 + 5 becomes 4294967295, where a plain cast would give 5.
uint32_t clamp32(uint64_t v) {
  return static_cast<uint32_t>(std::min<uint64_t>(v, std::numeric_limits<uint32_t>::max()));
}

// Being noreturn, it can end a function that returns a value, as in the catch blocks below.
[[noreturn]] void searcherError(const std::string& reason) {
  throw QXException(qxerrors::kIndexSearcherError, reason);
}

// Runs f, turning an engine exception into the object layer's error. The
// lambdas it runs state the locks they need themselves.
template <class F>
ORV_NO_THREAD_SAFETY_ANALYSIS auto engine(F&& f) -> decltype(f()) {
  try {
    return f();
  } catch (const quarrix::Exception& e) {
    searcherError(e.what());
  }
}

// A file that cannot be opened raises here, before the constructor that dereferences the pointer
// runs.
std::shared_ptr<const MappedFile> mapIndexFile(const std::string& path) {
  std::string error;
  std::shared_ptr<const MappedFile> file = MappedFile::open(path, &error);
  if (!file) searcherError("Error when reading file(" + path + ") : " + error);
  return file;
}

}  // namespace

SyncIndexSearcher::SyncIndexSearcher(const std::string& path, QXRecordFactory userDataClass)
    : SyncIndexSearcher(mapIndexFile(path), std::move(userDataClass)) {
  // The constructor delegated to has released the mutex by now, so it can be taken again.
  base::LockGuard lock(searcherMutex_);
  engine([&]() ORV_REQUIRES(searcherMutex_) {
    searcher_->setHighlightPrefixSuffix(u"<em>", u"</em>");
  });
}

// Members are initialised in the order the class declares them, not in the order of this list:
// path_ must be declared before refIdx_, whose initialiser moves file away.
SyncIndexSearcher::SyncIndexSearcher(std::shared_ptr<const MappedFile> file,
                                     QXRecordFactory userDataClass)
    : path_(file->path()),
      refIdx_(std::move(file)),
      userDataClass_(std::move(userDataClass)),
      matchedWordPool_(std::make_unique<MatchedWordPool>()),
      highlightTokenizer_(std::make_unique<Tokenizer>()),
      highlightNormalizer_(std::make_unique<StringNormalizer>()) {
  base::LockGuard lock(searcherMutex_);
  // The span does not own the mapped bytes; refIdx_ has to keep the file mapped for as long as
  // searcher_ reads from it.
  searcher_ = engine([&] {
    return std::make_unique<CompiledIndexInterpreter>(
        BinaryReader(std::span<const uint8_t>(refIdx_->data(), refIdx_->size())));
  });
}

// The new searcher shares the mapped file and the record class, and has its own engine and mutex.
// Settings, highlight marks, the entity description and cached results are not carried over.
std::unique_ptr<SyncIndexSearcher> SyncIndexSearcher::fromSearcher(const SyncIndexSearcher& other) {
  return std::unique_ptr<SyncIndexSearcher>(
      new SyncIndexSearcher(other.refIdx_, other.userDataClass_));
}

// Destroying unique_ptr members needs their complete types, which the includes above provide.
SyncIndexSearcher::~SyncIndexSearcher() = default;

bool SyncIndexSearcher::indexExists(const std::string& name) {
  return base::files::exists(QXIndexWriter::pathForName(name));
}

// Resolves the name through the same pathForName() as indexExists(), so both refer to the same
// path.
void SyncIndexSearcher::deleteIndex(const std::string& name) {
  base::files::removeAll(QXIndexWriter::pathForName(name));
}

void SyncIndexSearcher::setMinWordSizeForApproxNbCharsDist2(uint64_t minWordSizeForApprox,
                                                            uint64_t nbCharsDist2) {
  base::LockGuard lock(searcherMutex_);
  engine([&]() ORV_REQUIRES(searcherMutex_) {
    searcher_->setTypoThresholds(clamp32(minWordSizeForApprox), clamp32(nbCharsDist2));
  });
  // The thresholds are not part of settingsKey(), so a result found under the old ones would still
  // match its key.
  cache_.clear();
}

void SyncIndexSearcher::setHighlightPrefixSuffix(const std::string& prefix,
                                                 const std::string& suffix) {
  base::LockGuard lock(searcherMutex_);
  engine([&]() ORV_REQUIRES(searcherMutex_) {
    searcher_->setHighlightPrefixSuffix(toUtf16(prefix), toUtf16(suffix));
  });
  cache_.clear();
}

void SyncIndexSearcher::setRankingOrder(const std::optional<std::vector<uint64_t>>& order) {
  base::LockGuard lock(searcherMutex_);
  if (!order) {
    // No order reaches the engine as a null pointer, an empty list as a pointer to an empty
    // vector.
    searcher_->setRankingOrder(nullptr);
  } else {
    std::vector<uint32_t> criteria;
    for (uint64_t c : *order) criteria.push_back(clamp32(c));
    engine([&]() ORV_REQUIRES(searcherMutex_) { searcher_->setRankingOrder(&criteria); });
  }
  // Cached results are in the old order.
  cache_.clear();
}

void SyncIndexSearcher::setNbHitForSuggest(uint64_t n) {
  base::LockGuard lock(searcherMutex_);
  // The copy in settings_ feeds settingsKey() and has to match what the engine is given. A search
  // whose maxHitsToRetrieve is not 0 replaces this number: after 50 here, a default query sets it
  // to 20.
  settings_.nbHitsForSuggest = clamp32(n);
  engine([&]() ORV_REQUIRES(searcherMutex_) {
    searcher_->setNbHitsForSuggest(settings_.nbHitsForSuggest);
  });
  cache_.clear();
}

void SyncIndexSearcher::searchEnablePrefixOnAllWords(bool flag) {
  base::LockGuard lock(searcherMutex_);
  // Lasts only until a paged query with prefix mode 1, 2 or 3 arrives, since each of these sets
  // the flag itself.
  settings_.searchPrefixOnAllWords = flag;
  searcher_->setSearchPrefixOnAllWords(flag);
  cache_.clear();
}

void SyncIndexSearcher::suggestEnablePrefixOnAllWords(bool flag) {
  base::LockGuard lock(searcherMutex_);
  settings_.suggestPrefixOnAllWords = flag;
  searcher_->setSuggestPrefixOnAllWords(flag);
  cache_.clear();
}

void SyncIndexSearcher::setEntityDescription(QXRecordFactory entityDescription) {
  base::LockGuard lock(searcherMutex_);
  entityDescription_ = std::move(entityDescription);
  cache_.clear();
  // Records made by the former factory may be of another class, so both generations go, along with
  // the results whose hits hold them.
  recentRecords_.clear();
  olderRecords_.clear();
}

void SyncIndexSearcher::stop() ORV_NO_THREAD_SAFETY_ANALYSIS {
  // Called from another thread while a search holds the lock: the searcher
  // is made once in the constructor and its stop flag is atomic.
  stop_.store(true);
  // The engine is told to stop as well; stop_ covers the steps done here after it returns, such as
  // decoding records.
  searcher_->stop();
}

// Has to run before settingsKey() is read, with searcherMutex_ held. What it sets outlives the
// query.
void SyncIndexSearcher::applyQuerySettings(const QXSearchQuery& query) {
  const bool paged = query.isPaged();
  if (paged) {
    settings_.maximumHitsGiven = query.maxHitsToRetrieve() != 0;
    searcher_->setMaximumHitsGiven(settings_.maximumHitsGiven);
  }
  // 0 leaves the former number in place. A best-hits query never has 0 here, since isPaged() would
  // then be true, so it always brings its own number.
  if (query.maxHitsToRetrieve() != 0) {
    settings_.nbHitsForSuggest = clamp32(query.maxHitsToRetrieve());
    searcher_->setNbHitsForSuggest(settings_.nbHitsForSuggest);
  }
  // Prefix modes 1, 2 and 3 set the prefix settings of the kind of search
  // that runs; another value leaves them as they are.
  bool& allWords = paged ? settings_.searchPrefixOnAllWords : settings_.suggestPrefixOnAllWords;
  bool& lastWord = paged ? settings_.searchPrefixOnLastWord : settings_.suggestPrefixOnLastWord;
  switch (query.strQueryType()) {
    case QXSearchQueryString_PrefixOnAllWords:
      // lastWord keeps the value of earlier searches. It is part of settingsKey(), so the same
      // query can get another key after a search in mode 2.
      allWords = true;
      break;
    case QXSearchQueryString_NoPrefix:
      allWords = false;
      lastWord = false;
      break;
    case QXSearchQueryString_PrefixOnLastWord:
      allWords = false;
      lastWord = true;
      break;
    default:
      break;
  }
  if (paged) {
    searcher_->setSearchPrefixOnAllWords(allWords);
    searcher_->setSearchPrefixOnLastWord(lastWord);
  } else {
    searcher_->setSuggestPrefixOnAllWords(allWords);
    searcher_->setSuggestPrefixOnLastWord(lastWord);
  }
}

// Five flags of one character each and then the number, so the parts cannot run together: flags 1,
// 0, 1, 0, 1 with 20 hits give "|s1010120".
std::string SyncIndexSearcher::settingsKey() const {
  const QuerySettings& s = settings_;
  std::string key = "|s";
  key += s.searchPrefixOnAllWords ? '1' : '0';
  key += s.searchPrefixOnLastWord ? '1' : '0';
  key += s.suggestPrefixOnAllWords ? '1' : '0';
  key += s.suggestPrefixOnLastWord ? '1' : '0';
  key += s.maximumHitsGiven ? '1' : '0';
  key += std::to_string(s.nbHitsForSuggest);
  return key;
}

std::shared_ptr<QXSearchResult> SyncIndexSearcher::search(const QXSearchQuery& query) {
  base::LockGuard lock(searcherMutex_);
  // Cleared under the lock, so that a stop meant for an earlier search does not end this one. A
  // stop() that comes before this point is forgotten by stop_.
  stop_.store(false);
  try {
    return runSearch(query);
  } catch (const quarrix::Exception& e) {
    searcherError(e.what());
  }
}

std::shared_ptr<QXSearchResult> SyncIndexSearcher::runSearch(const QXSearchQuery& query) {
  applyQuerySettings(query);
  // The settings part must be read after applyQuerySettings(), so that the key describes the state
  // this search runs in.
  const std::string key = query.cacheKey() + settingsKey();
  // Slots are numbered by key length and the full comparison decides, so at most one result is
  // kept per length. Under equal settings "berlin" and "munich" have keys of the same length and
  // take each other's place.
  if (const auto it = cache_.find(key.size()); it != cache_.end() && it->second.query == key) {
    return it->second.result;
  }

  InterpreterQuery q;
  const bool paged = query.isPaged();
  if (query.hasGeolocQuery()) {
    const bool box = query.geolocIsBoundingBox();
    const bool circle = query.radius() != 0;
    auto setBox = [&] {
      q.geoloc.setInsideBB(query.p1Latitude(), query.p1Longitude(), query.p2Latitude(),
                           query.p2Longitude());
    };
    auto setCircle = [&] {
      q.geoloc.setAroundLatLng(query.centerLatitude(), query.centerLongitude(),
                               clamp32(query.radius()));
    };
    // The order of the two calls depends on the kind of search. Merging the branches would change
    // which call comes last for a query with both a box and a circle.
    if (paged) {
      if (circle) setCircle();
      if (box) setBox();
    } else {
      if (box) setBox();
      if (circle) setCircle();
    }
  }
  // Without a text setQueryText() is not called at all; an empty text is passed on.
  if (query.strQuery()) q.setQueryText(toUtf16(*query.strQuery()));
  const auto listGroup = static_cast<uint32_t>(query.tags().size() + kTagListGroupBase);
  for (const QXSearchQuery::TagFilter& tag : query.tags()) {
    if (const auto* text = std::get_if<std::string>(&tag)) {
      q.addTagFilter(toUtf16(*text));
    } else if (paged) {
      // Groups of alternatives exist for best-hits queries only.
      throw QXException("Invalid kind of Tags", "Tags should be a string");
    } else {
      for (const std::string& alternative : std::get<std::vector<std::string>>(tag)) {
        q.addTagFilter(toUtf16(alternative), listGroup);
      }
    }
  }

  std::vector<std::shared_ptr<QXHit>> hits;
  uint64_t total = 0;
  if (paged) {
    const uint32_t pageSize =
        query.nbHitsPerPage() != 0 ? clamp32(query.nbHitsPerPage()) : kDefaultPageSize;
    // The result is a reference into what the engine returned, so getHits() has to take what it
    // needs while the lock still keeps other calls out.
    const InterpreterSearchResult& r = searcher_->search(q, pageSize, clamp32(query.page()), 0);
    // A stopped search returns null and leaves the cache untouched.
    if (stop_.load()) return nullptr;
    hits = getHits(r.hits);
    total = r.nbTotalHits;
  } else {
    const std::vector<InterpreterHit*>& found = searcher_->suggest(q);
    if (stop_.load()) return nullptr;
    hits = getHits(found);
    // The total here is just the number of hits returned, not the number of matching documents.
    total = hits.size();
  }
  // getHits() breaks off early on a stop, so its list may be too short; this check keeps such a
  // list from being returned or cached.
  if (stop_.load()) return nullptr;

  auto result = std::make_shared<QXSearchResult>(std::move(hits), total);
  // Replaces any entry whose key has the same length. The cache and the caller share one result
  // object.
  cache_[key.size()] = InternalIndexSearcherCacheEntry{key, result};
  return result;
}

std::shared_ptr<QXIndexable> SyncIndexSearcher::newRecord() const {
  // A factory set through setEntityDescription() goes before the one given at construction; an
  // empty one falls back to the latter.
  std::shared_ptr<QXIndexable> record =
      entityDescription_ ? entityDescription_() : userDataClass_();
  if (!record) searcherError("The record class made no record");
  return record;
}

std::shared_ptr<QXIndexable> SyncIndexSearcher::decode(const InterpreterHit& hit,
                                                       bool convert) const {
  std::shared_ptr<QXIndexable> record = newRecord();
  // Without user data the record stays as its factory made it. Otherwise the deserializer needs
  // the format version, since the encoding of strings depends on it.
  if (hit.userData.hasData()) {
    QXDeserializer d(hit.userData.data(), hit.userData.begin(), hit.userData.size(),
                     searcher_->formatVersion());
    record->deserializeClassVersion(d, searcher_->classVersion());
  }
  // Only indexes up to format version 5 are converted, with the entry's name as input, and only
  // after the stored data has been read.
  if (convert && searcher_->formatVersion() <= 5) record->convertFromQuarrixV1(toUtf8(hit.name));
  return record;
}

// Keeps decoded records in two generations, so that old ones fall out without tracking each use.
// With a limit of 2, A and B fill the recent map, C moves them to the older one, asking for A
// brings it back, and D then makes C and A the older ones and drops B. At most twice kRecordsKept
// records stay here, and hits of different searches can share a record.
std::shared_ptr<QXIndexable> SyncIndexSearcher::hitRecord(const InterpreterHit& hit) {
  if (const auto recent = recentRecords_.find(hit.documentId); recent != recentRecords_.end()) {
    return recent->second;
  }
  std::shared_ptr<QXIndexable> record;
  if (const auto older = olderRecords_.find(hit.documentId); older != olderRecords_.end()) {
    // Taken out before the step below, which may overwrite the whole older map.
    record = std::move(older->second);
    olderRecords_.erase(older);
  } else {
    record = decode(hit, true);
  }
  if (recentRecords_.size() >= kRecordsKept) {
    olderRecords_ = std::move(recentRecords_);
    // A moved-from map is in an unspecified state, so it is cleared before being used again.
    recentRecords_.clear();
  }
  recentRecords_.emplace(hit.documentId, record);
  return record;
}

std::vector<std::shared_ptr<QXHit>> SyncIndexSearcher::getHits(
    const std::vector<InterpreterHit*>& hits) {
  std::vector<std::shared_ptr<QXHit>> out;
  out.reserve(hits.size());
  for (const InterpreterHit* hit : hits) {
    // Decoding many records can take time, so the flag is checked before each one; runSearch()
    // discards the shortened list.
    if (stop_.load()) break;
    out.push_back(std::make_shared<QXHit>(
        hit->score, hit->typos, hit->firstApproxPosition, hitRecord(*hit), hit->matchedWords,
        hit->proximity, hit->firstMatchedWordPosition, hit->geoDistance, hit->nbExactWords));
  }
  return out;
}

// Without snippetWords the whole text is highlighted, otherwise a snippet of it. Both ways end in
// a count of matches, which is compared with the number of words and prefixes in the hit.
std::shared_ptr<QXHighlightResult> SyncIndexSearcher::highlight(
    const std::string& text, const QXHit& hit, std::optional<uint64_t> snippetWords) {
  base::LockGuard lock(searcherMutex_);
  std::vector<std::u16string> words;
  std::vector<std::u16string> prefixes;
  for (const std::string& w : hit.matchedWords()) words.push_back(toUtf16(w));
  for (const std::string& p : hit.matchedPrefixes()) prefixes.push_back(toUtf16(p));
  const std::vector<InterpreterMatchedWord>& matched = matchedWordPool_->getMatchedWord(
      words, hit.matchedWordsSequenceIDs(), prefixes, hit.matchedPrefixesSequenceIDs());
  const std::u16string units = toUtf16(text);
  std::u16string output;
  uint64_t count = 0;
  if (snippetWords) {
    count = searcher_->computeHighlightedSnippet(units, matched, output, clamp32(*snippetWords));
  } else {
    // An earlier stop() may have left the engine's flag set.
    searcher_->clearStop();
    // Only the low 32 bits of the returned value are the count: 0x100000002 would give 2.
    count = searcher_->_highlight(units, matched, output, true, *highlightTokenizer_,
                                  *highlightNormalizer_) &
            0xFFFFFFFFu;
  }
  const uint64_t wanted = words.size() + prefixes.size();
  // The test for a full match comes first, so a hit without words or prefixes and a count of 0 is
  // a full match. With three wanted, a count of 2 is partial.
  const uint64_t level = count == wanted ? QXHighlightResult_FullMatch
                         : count == 0    ? QXHighlightResult_NoMatch
                                         : QXHighlightResult_PartialMatch;
  return std::make_shared<QXHighlightResult>(toUtf8(output), level, count);
}

std::shared_ptr<QXHighlightResult> SyncIndexSearcher::highlightHit(const std::string& text,
                                                                   const QXHit& hit) {
  return highlight(text, hit, std::nullopt);
}

std::shared_ptr<QXHighlightResult> SyncIndexSearcher::computeHighlightedSnippetHitNbWordsInSnippet(
    const std::string& text, const QXHit& hit, uint64_t nbWordsInSnippet) {
  // The number arrives as an engaged optional, so even 0 asks for a snippet and not for the whole
  // text.
  return highlight(text, hit, nbWordsInSnippet);
}

uint64_t SyncIndexSearcher::nbEntries() {
  base::LockGuard lock(searcherMutex_);
  return searcher_->nbDocs();
}

std::shared_ptr<QXIndexable> SyncIndexSearcher::getEntry(uint64_t i) {
  base::LockGuard lock(searcherMutex_);
  // Checked on the full 64 bits before the casts below, where 2^32 would turn into entry 0.
  if (i >= searcher_->nbDocs()) searcherError(errors::kInvalidDocumentId);
  return engine([&]() ORV_REQUIRES(searcherMutex_) {
    InterpreterHit hit;
    hit.userData = searcher_->getEntry(static_cast<uint32_t>(i), &hit.name);
    // Decodes a new record on each call; the maps used by hitRecord() are neither read nor filled.
    return decode(hit, true);
  });
}

std::string SyncIndexSearcher::getEntryName(uint64_t i) {
  base::LockGuard lock(searcherMutex_);
  if (i >= searcher_->nbDocs()) searcherError(errors::kInvalidDocumentId);
  return engine([&]() ORV_REQUIRES(searcherMutex_) {
    std::u16string name;
    // Only the name is used, so no record is made and the record class plays no part.
    searcher_->getEntry(static_cast<uint32_t>(i), &name);
    return toUtf8(name);
  });
}

std::shared_ptr<QXIndexable> SyncIndexSearcher::getEntryByUID(const std::string& uid) {
  base::LockGuard lock(searcherMutex_);
  return engine([&]() ORV_REQUIRES(searcherMutex_) -> std::shared_ptr<QXIndexable> {
    InterpreterHit hit;
    hit.userData = searcher_->getEntryByUID(toUtf16(uid), &hit.name);
    // A lookup that yields no user data returns null, where getEntry() would return a record as
    // its factory made it.
    if (!hit.userData.hasData()) return nullptr;
    // Passing false skips the conversion that getEntry() and search hits get for old formats.
    return decode(hit, false);
  });
}

uint64_t SyncIndexSearcher::getObjectsClassVersion() {
  base::LockGuard lock(searcherMutex_);
  return searcher_->classVersion();
}

std::string SyncIndexSearcher::description() {
  base::LockGuard lock(searcherMutex_);
  const IndexSections& sections = searcher_->sections();
  // The two sizes are those of the document and word trie sections, not of the whole file.
  return "nbEntries:" + std::to_string(searcher_->nbDocs()) +
         ", userDataSize:" + std::to_string(sections.documents().size()) +
         ", wordIndexSize:" + std::to_string(sections.wordTrie().size());
}

}  // namespace quarrix
