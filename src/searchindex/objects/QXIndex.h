#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/Mutex.h"
#include "searchindex/objects/QXIndexSearcher.h"
#include "searchindex/objects/QXIndexable.h"

class QXHighlightResult;
class QXHit;
class QXIndexDelegate;
class QXSearchQuery;
class QXSearchResult;

// One search index, the object the rest of the program uses. Shipped indexes
// are opened by path and only searched; an on-device index (named, in the
// documents directory as "<name>.idx") is also edited: records are set and
// removed in an entry set, and a publish compiles that set into a new file
// (written atomically) and swaps in a new searcher. Settings given to the
// index reach its current searcher and every later one.
//
// Without a published file an index has no searcher: searches are answered
// at once with no result, it has no published entries.
//
// Failures: opening a file that is not an index raises QXException
// "IndexSearcher error". A publish that cannot write its file reports
// failure and keeps the entry set, its changed flag and the searcher, so no
// edit is lost and searches go on over the old file. A publish whose
// compilation raises (a record without texts, an engine error) changes
// nothing; the synchronous forms raise it to the caller, the background forms
// report failure to the delegate.
//
// Threads: any thread. indexMutex_ guards the index's state; search(), the
// highlight operations and the setters hold it while they call into the
// searcher. Publishes are serialised by indexingMutex_. Lock order:
// indexingMutex_, indexMutex_, then the synchronous searcher's own lock; none
// of them is held while waiting for the main thread. Background publishes
// run on the shared background pool and keep the index alive until they have
// reported, so the index may end on such a thread. A query that was waiting
// on the searcher a publish replaces runs again on the new one. The
// destructor stops the searcher's worker and joins it.
class QXIndex : public std::enable_shared_from_this<QXIndex> {
 public:
  using SearchCallback = QXIndexSearcher::SearchCallback;
  using BatchCallback = QXIndexSearcher::BatchCallback;

  // A named index; its searcher is opened at once when its file exists.
  static std::shared_ptr<QXIndex> createWithName(const std::string& name,
                                                 std::shared_ptr<QXIndexDelegate> delegate,
                                                 QXRecordFactory userDataClass);
  // An index at path; its searcher is opened at once when the file exists.
  static std::shared_ptr<QXIndex> createWithFilename(const std::string& path,
                                                     std::shared_ptr<QXIndexDelegate> delegate,
                                                     QXRecordFactory userDataClass);
  ~QXIndex();
  QXIndex(const QXIndex&) = delete;
  QXIndex& operator=(const QXIndex&) = delete;

  // Whether the named index file exists; removes it (errors are ignored).
  static bool indexExists(const std::string& name);
  static void deleteIndex(const std::string& name);

  // Records are made with this factory instead of the record class.
  void setCoreDataEntityDescription(QXRecordFactory entityDescription);

  // Editing. The first edit loads the entry set from the published file.
  // setEntry() replaces a record of the same unique id; a record without one
  // raises QXException "InvalidUserData".
  void setEntry(std::shared_ptr<QXIndexable> record);
  void removeEntryByUID(const std::string& uid);
  // Starts from an empty set without reading the file.
  void removeAllEntries();
  bool hasChanges();
  // Drops the edits; the next edit starts again from the published file.
  void revertChanges();

  // Publishing, when the entry set changed (otherwise true at once, nothing
  // written). The synchronous forms return whether the file was written; the
  // NoBackup forms mark it as excluded from backups.
  bool publishChanges();
  bool publishChangesNoBackup();
  // On a background thread of the process's shared pool; the delegate's
  // didPublishedChanges... reports the outcome on that thread. The publish
  // keeps the index alive until then. Nothing happens when nothing changed.
  void publishChangesInBackground();
  void publishChangesInBackgroundNoBackup();
  void increaseCompression(bool compact);
  // Best hits precomputed per word prefix at the next publish (negative: the default).
  void setHitsCacheSize(int64_t n);
  // Permission bits of the files later publishes write (less the umask);
  // 0644 unless set. An index of the user's own content is the owner's only.
  void setFileMode(unsigned mode);
  // File format of the next publish: 0 -> version 2, 1 -> 4, 2 -> 8, 3 -> 9,
  // 4 -> 11; values above 4 are taken as 4.
  void setPublishFormat(int32_t format);

  // Searching. The asynchronous answers come on the main thread, or at once
  // on the calling thread when there is no searcher (with no result).
  void asyncSearch(std::shared_ptr<QXSearchQuery> query);
  void asyncSearchCallback(std::shared_ptr<QXSearchQuery> query, SearchCallback callback);
  void asyncBatchSearch(std::vector<std::shared_ptr<QXSearchQuery>> queries);
  void asyncBatchSearchCallback(std::vector<std::shared_ptr<QXSearchQuery>> queries,
                                BatchCallback callback);
  // On the calling thread; nothing without a searcher.
  std::shared_ptr<QXSearchResult> search(const QXSearchQuery& query);

  // Nothing without a searcher.
  std::shared_ptr<QXHighlightResult> highlightWithHit(const std::string& text, const QXHit& hit);
  std::shared_ptr<QXHighlightResult> computeHighlightedSnippetWithHitNbWordsInSnippet(
      const std::string& text, const QXHit& hit, uint64_t nbWordsInSnippet);

  // Settings of the current and every later searcher.
  void setMinWordSizeForApproxNbCharsDist2(uint64_t nbCharsDist1, uint64_t nbCharsDist2);
  void setHighlightPrefixSuffix(const std::string& prefix, const std::string& suffix);
  void setRankingOrder(std::optional<std::vector<uint64_t>> order);
  void setDebug(bool verbose);

  // The published content (unpublished edits are not seen).
  uint64_t nbPublishedEntries();
  std::shared_ptr<QXIndexable> getEntryByUID(const std::string& uid);
  std::map<std::string, std::shared_ptr<QXIndexable>> getAllPublishedEntriesByUID();
  uint64_t getObjectsClassVersion();
  // "Name:<name>" or "Filename:<path>", then the searcher's description or
  // ", nbEntries:0".
  std::string description();

  const std::optional<std::string>& indexName() const { return indexName_; }
  // The index file's path.
  const std::string& fileName() const { return fileName_; }

 private:
  using Entries = std::map<std::string, std::shared_ptr<QXIndexable>>;

  QXIndex(std::optional<std::string> name, std::string path,
          std::shared_ptr<QXIndexDelegate> delegate, QXRecordFactory userDataClass);
  void openSearcherIfPresent();
  std::unique_ptr<QXIndexSearcher> newSearcher();
  // The searcher under indexMutex_ (which the caller holds).
  QXIndexSearcher* current() ORV_REQUIRES(indexMutex_) { return searcher_.get(); }
  Entries& loadedEntries();
  // Compiles and swaps; raises what compiling raises.
  bool startIndexing(bool allowBackup);
  void publishInBackground(bool allowBackup);
  std::shared_ptr<QXIndexable> newRecord() const ORV_REQUIRES(indexMutex_);

  const std::optional<std::string> indexName_;
  const std::string fileName_;
  const QXRecordFactory userDataClass_;
  const std::shared_ptr<QXIndexDelegate> delegate_;

  base::Mutex indexingMutex_;  // serialises publishes; taken before indexMutex_

  base::RecursiveMutex indexMutex_;  // guards everything below
  QXRecordFactory entityDesc_ ORV_GUARDED_BY(indexMutex_);
  std::unique_ptr<QXIndexSearcher> searcher_ ORV_GUARDED_BY(indexMutex_);
  std::optional<Entries> entries_ ORV_GUARDED_BY(indexMutex_);
  bool entriesChanged_ ORV_GUARDED_BY(indexMutex_) = false;
  // Counts edits, so that a publish knows whether the set changed while it
  // compiled.
  uint64_t editGeneration_ ORV_GUARDED_BY(indexMutex_) = 0;
  bool useCompactList_ ORV_GUARDED_BY(indexMutex_) = false;
  int64_t nbEntriesSuggestCache_ ORV_GUARDED_BY(indexMutex_) = -1;
  int32_t binVersion_ ORV_GUARDED_BY(indexMutex_) = 4;
  unsigned fileMode_ ORV_GUARDED_BY(indexMutex_) = 0644;
  std::optional<std::string> prefix_ ORV_GUARDED_BY(indexMutex_);
  std::optional<std::string> suffix_ ORV_GUARDED_BY(indexMutex_);
  std::optional<std::vector<uint64_t>> rankingOrder_ ORV_GUARDED_BY(indexMutex_);
  int64_t nbCharsDist1_ ORV_GUARDED_BY(indexMutex_) = -1;
  int64_t nbCharsDist2_ ORV_GUARDED_BY(indexMutex_) = -1;
  bool verbose_ ORV_GUARDED_BY(indexMutex_) = false;
};
