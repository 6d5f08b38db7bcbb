#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/base/Mutex.h"
#include "searchindex/objects/QXIndexable.h"

class QXHighlightResult;
class QXHit;
class QXSearchQuery;
class QXSearchResult;

namespace quarrix {

class CompiledIndexInterpreter;
class MappedFile;
class MatchedWordPool;
class StringNormalizer;
class Tokenizer;
struct InterpreterHit;

// Searches one compiled index file on the calling thread: maps the file,
// translates QXSearchQuery into the interpreter's query and settings, runs a
// paged search or a best-hits search, decodes the hits' records with the
// record class, and answers highlight, snippet and entry requests.
//
// Mode of a query: paged (nbHitsPerPage not 0, or maxHitsToRetrieve 0; page
// size nbHitsPerPage or 10) or best hits (the maxHitsToRetrieve best). A
// query's prefix mode and number of hits are settings of the interpreter
// that stay in effect after it; later queries that do not give them run
// with them.
//
// Cache: the latest result per key length, where the key covers the query
// (QXSearchQuery::cacheKey()) and the interpreter settings the query ran
// with; a repeated query gets the same result object back. Every setting
// empties it. The hits of later searches share the record of a document found
// lately (recentRecords_), so records are only read once decoded.
//
// Errors are QXException: "IndexSearcher error" (the file cannot be read, the
// interpreter refuses it or a setting, a damaged list), "Invalid kind of
// Tags", and the record reader's errors for a damaged record. The searcher
// stays usable after any of them.
//
// Threads: every operation runs under the searcher's lock (searcherMutex_),
// so one interpreter never runs two things at once; stop() alone may come
// from any thread without it.
class SyncIndexSearcher {
 public:
  // Opens the file at path with records of userDataClass. The highlight
  // prefix and suffix start as "<em>" and "</em>".
  SyncIndexSearcher(const std::string& path, QXRecordFactory userDataClass);
  // A second searcher over other's mapped file with its record class: its own
  // interpreter with default settings, no entity description, empty cache.
  static std::unique_ptr<SyncIndexSearcher> fromSearcher(const SyncIndexSearcher& other);
  ~SyncIndexSearcher();
  SyncIndexSearcher(const SyncIndexSearcher&) = delete;
  SyncIndexSearcher& operator=(const SyncIndexSearcher&) = delete;

  // Whether the named index file exists in the documents directory; removes it.
  static bool indexExists(const std::string& name);
  static void deleteIndex(const std::string& name);

  // Settings (each empties the cache).
  void setMinWordSizeForApproxNbCharsDist2(uint64_t minWordSizeForApprox, uint64_t nbCharsDist2);
  void setHighlightPrefixSuffix(const std::string& prefix, const std::string& suffix);
  // Criteria 0 ... 6; nothing installs the default order 0, 5, 3, 2, 6, 4. A
  // criterion above 6 raises and keeps the previous order.
  void setRankingOrder(const std::optional<std::vector<uint64_t>>& order);
  void setNbHitForSuggest(uint64_t n);
  void searchEnablePrefixOnAllWords(bool flag);
  void suggestEnablePrefixOnAllWords(bool flag);
  // Records are made with this factory from now on (nothing: the record class).
  void setEntityDescription(QXRecordFactory entityDescription);

  // The result, or nothing when stop() ended the search (nothing is cached then).
  std::shared_ptr<QXSearchResult> search(const QXSearchQuery& query);
  // Ends the running search early; any thread.
  void stop();

  std::shared_ptr<QXHighlightResult> highlightHit(const std::string& text, const QXHit& hit);
  std::shared_ptr<QXHighlightResult> computeHighlightedSnippetHitNbWordsInSnippet(
      const std::string& text, const QXHit& hit, uint64_t nbWordsInSnippet);

  uint64_t nbEntries();
  // Document i decoded (i below nbEntries(), else "IndexSearcher error"); a
  // document without record bytes gives a fresh record.
  std::shared_ptr<QXIndexable> getEntry(uint64_t i);
  // The document's stored name.
  std::string getEntryName(uint64_t i);
  // The record with that unique id, or nothing (unknown id, no record bytes).
  std::shared_ptr<QXIndexable> getEntryByUID(const std::string& uid);
  uint64_t getObjectsClassVersion();
  // "nbEntries:%zd, userDataSize:%zd, wordIndexSize:%zd".
  std::string description();

  const std::string& path() const { return path_; }

 private:
  // The searcher's copy of the interpreter settings a query may change, so
  // that the cache key names the settings a result was computed with.
  struct QuerySettings {
    bool searchPrefixOnAllWords = false;
    bool searchPrefixOnLastWord = false;
    bool suggestPrefixOnAllWords = true;
    bool suggestPrefixOnLastWord = true;
    bool maximumHitsGiven = false;
    uint32_t nbHitsForSuggest = 20;
  };
  struct InternalIndexSearcherCacheEntry {
    std::string query;
    std::shared_ptr<QXSearchResult> result;
  };

  SyncIndexSearcher(std::shared_ptr<const MappedFile> file, QXRecordFactory userDataClass);
  std::shared_ptr<QXSearchResult> runSearch(const QXSearchQuery& query)
      ORV_REQUIRES(searcherMutex_);
  void applyQuerySettings(const QXSearchQuery& query) ORV_REQUIRES(searcherMutex_);
  std::string settingsKey() const ORV_REQUIRES(searcherMutex_);
  std::vector<std::shared_ptr<QXHit>> getHits(const std::vector<InterpreterHit*>& hits)
      ORV_REQUIRES(searcherMutex_);
  std::shared_ptr<QXIndexable> newRecord() const ORV_REQUIRES(searcherMutex_);
  std::shared_ptr<QXIndexable> decode(const InterpreterHit& hit, bool convert) const
      ORV_REQUIRES(searcherMutex_);
  // decode(hit, true), or the record decoded for the same document lately.
  std::shared_ptr<QXIndexable> hitRecord(const InterpreterHit& hit) ORV_REQUIRES(searcherMutex_);
  std::shared_ptr<QXHighlightResult> highlight(const std::string& text, const QXHit& hit,
                                               std::optional<uint64_t> snippetWords);

  std::string path_;
  std::shared_ptr<const MappedFile> refIdx_;
  QXRecordFactory userDataClass_;

  std::atomic<bool> stop_{false};

  mutable base::RecursiveMutex searcherMutex_;  // guards everything below
  std::unique_ptr<CompiledIndexInterpreter> searcher_ ORV_GUARDED_BY(searcherMutex_);
  QXRecordFactory entityDescription_ ORV_GUARDED_BY(searcherMutex_);
  QuerySettings settings_ ORV_GUARDED_BY(searcherMutex_);
  std::unordered_map<std::size_t, InternalIndexSearcherCacheEntry> cache_
      ORV_GUARDED_BY(searcherMutex_);
  // The records decoded for recent hits, by document id, in two generations:
  // a search as the user types finds mostly the documents of the search
  // before, whose bytes in the mapped file never change, so their records
  // are handed out again instead of decoded anew. Records are only read once
  // decoded. At most 2 x kRecordsKept are held.
  static constexpr std::size_t kRecordsKept = 1000;
  std::unordered_map<uint32_t, std::shared_ptr<QXIndexable>> recentRecords_
      ORV_GUARDED_BY(searcherMutex_);
  std::unordered_map<uint32_t, std::shared_ptr<QXIndexable>> olderRecords_
      ORV_GUARDED_BY(searcherMutex_);
  std::unique_ptr<MatchedWordPool> matchedWordPool_ ORV_GUARDED_BY(searcherMutex_);
  // Highlighting cuts and folds texts with these, which keep their buffers
  // from one text to the next.
  std::unique_ptr<Tokenizer> highlightTokenizer_ ORV_GUARDED_BY(searcherMutex_);
  std::unique_ptr<StringNormalizer> highlightNormalizer_ ORV_GUARDED_BY(searcherMutex_);
};

}  // namespace quarrix
