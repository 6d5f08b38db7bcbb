/*
 * Keeps an index searchable while it is edited: searches run over the published file, and edits
 * gather in a map of records keyed by unique id. The first edit that needs the old content loads
 * the map from the file; a publish hands the map to a writer, compiles it without holding
 * indexMutex_, then swaps in a searcher over the new file. Settings are stored here as well as
 * passed on, so that newSearcher() can give them to a replacement. An edit counter tells the
 * publish whether the map changed while it compiled.
 */
#include "searchindex/objects/QXIndex.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "platform/base/Files.h"
#include "platform/base/Log.h"
#include "platform/base/Mutex.h"
#include "platform/base/SerialQueue.h"
#include "searchindex/objects/QXException.h"
#include "searchindex/objects/QXIndexDelegate.h"
#include "searchindex/objects/QXIndexWriter.h"
#include "searchindex/objects/QXSearchQuery.h"
#include "searchindex/objects/QXSearchResult.h"
#include "searchindex/objects/SyncIndexSearcher.h"
#include "searchindex/search/RankingCriteria.h"
#include "searchindex/search/SearchErrors.h"

namespace {

constexpr const char* kIndexLog = "qxindex";

}  // namespace

QXIndex::QXIndex(std::optional<std::string> name, std::string path,
                 std::shared_ptr<QXIndexDelegate> delegate, QXRecordFactory userDataClass)
    : indexName_(std::move(name)),
      fileName_(std::move(path)),
      userDataClass_(std::move(userDataClass)),
      delegate_(std::move(delegate)) {}

std::shared_ptr<QXIndex> QXIndex::createWithName(const std::string& name,
                                                 std::shared_ptr<QXIndexDelegate> delegate,
                                                 QXRecordFactory userDataClass) {
  std::shared_ptr<QXIndex> index(new QXIndex(name, QXIndexWriter::pathForName(name),
                                             std::move(delegate), std::move(userDataClass)));
  // Opening must wait until the shared_ptr owns the index: newSearcher() passes weak_from_this(),
  // which would be empty inside the constructor.
  index->openSearcherIfPresent();
  return index;
}

std::shared_ptr<QXIndex> QXIndex::createWithFilename(const std::string& path,
                                                     std::shared_ptr<QXIndexDelegate> delegate,
                                                     QXRecordFactory userDataClass) {
  std::shared_ptr<QXIndex> index(
      new QXIndex(std::nullopt, path, std::move(delegate), std::move(userDataClass)));
  index->openSearcherIfPresent();
  return index;
}

QXIndex::~QXIndex() {
  // Done in the body, while all members still exist. Left to member destruction, the fields
  // declared after searcher_ would be gone before the worker is joined.
  searcher_.reset();  // stops the worker and joins it
}

bool QXIndex::indexExists(const std::string& name) {
  return quarrix::SyncIndexSearcher::indexExists(name);
}

// Works on the name alone: a QXIndex object already open under it keeps its searcher_.
void QXIndex::deleteIndex(const std::string& name) {
  quarrix::SyncIndexSearcher::deleteIndex(name);
}

void QXIndex::openSearcherIfPresent() {
  // A missing file is a normal state: searcher_ stays null until the first successful publish.
  if (!base::files::exists(fileName_)) return;
  base::LockGuard lock(indexMutex_);
  searcher_ = newSearcher();
}

std::unique_ptr<QXIndexSearcher> QXIndex::newSearcher() {
  // Callers already hold indexMutex_; taking it again works because it is recursive. The searcher
  // gets its settings before it is returned, so no query meets a half-configured one, and if
  // anything here raises, searcher_ is untouched.
  base::LockGuard lock(indexMutex_);
  auto searcher =
      std::make_unique<QXIndexSearcher>(fileName_, delegate_, userDataClass_, weak_from_this());
  quarrix::SyncIndexSearcher& sync = searcher->searcher();
  if (entityDesc_) sync.setEntityDescription(entityDesc_);
  if (verbose_) searcher->setDebug(true);
  if (prefix_ || suffix_) sync.setHighlightPrefixSuffix(prefix_.value_or(""), suffix_.value_or(""));
  // -1 marks a length that was never set; with both at -1 the call is left out and the new
  // searcher keeps its own values.
  if (nbCharsDist1_ != -1 || nbCharsDist2_ != -1) {
    sync.setMinWordSizeForApproxNbCharsDist2(static_cast<uint64_t>(nbCharsDist1_),
                                             static_cast<uint64_t>(nbCharsDist2_));
  }
  if (rankingOrder_) sync.setRankingOrder(rankingOrder_);
  return searcher;
}

std::shared_ptr<QXIndexable> QXIndex::newRecord() const {
  // The entity description wins over the record class; with neither, the result is null and
  // startIndexing() uses class version 0.
  if (entityDesc_) return entityDesc_();
  return userDataClass_ ? userDataClass_() : nullptr;
}

void QXIndex::setCoreDataEntityDescription(QXRecordFactory entityDescription) {
  base::LockGuard lock(indexMutex_);
  entityDesc_ = std::move(entityDescription);
  if (current()) current()->searcher().setEntityDescription(entityDesc_);
}

// --- editing ---

QXIndex::Entries& QXIndex::loadedEntries() {
  // Returns a reference into entries_, which a revert or a finished publish resets, so the caller
  // must hold indexMutex_ for as long as it uses the reference.
  base::LockGuard lock(indexMutex_);
  if (entries_) return *entries_;
  Entries loaded;
  if (current()) {
    // A searcher of its own over the same mapped file, so that reading every
    // record leaves the current searcher's settings and cache alone.
    const std::unique_ptr<quarrix::SyncIndexSearcher> reader =
        quarrix::SyncIndexSearcher::fromSearcher(current()->searcher());
    if (entityDesc_) reader->setEntityDescription(entityDesc_);
    const uint64_t n = reader->nbEntries();
    for (uint64_t did = 0; did < n; ++did) {
      try {
        std::shared_ptr<QXIndexable> record = reader->getEntry(did);
        std::optional<std::string> uid = record->getUID();
        // A record without a unique id is filed under its entry name, so it stays in the set for
        // the next publish. If two records share a key, the one with the higher number stays.
        loaded[uid ? *uid : reader->getEntryName(did)] = std::move(record);
      } catch (const std::exception& e) {
        // Nothing of a damaged record can be kept; the others still can.
        base::logError(kIndexLog) << fileName_ << ": record " << did
                                  << " cannot be read, it is left out: " << e.what();
      }
    }
  }
  // Stored after the whole loop, so an exception raised outside the per-record try leaves entries_
  // unset and the next edit loads again.
  entries_ = std::move(loaded);
  return *entries_;
}

void QXIndex::setEntry(std::shared_ptr<QXIndexable> record) {
  if (!record) throw QXException("InvalidUserData", "userData must not be nil");
  const std::optional<std::string> uid = record->getUID();
  if (!uid) throw QXException("InvalidUserData", "userData must have a UID");
  base::LockGuard lock(indexMutex_);
  // Loading comes before the flag and the counter: if it raises, the index isn't marked as
  // changed.
  loadedEntries()[*uid] = std::move(record);
  entriesChanged_ = true;
  ++editGeneration_;
}

void QXIndex::removeEntryByUID(const std::string& uid) {
  base::LockGuard lock(indexMutex_);
  loadedEntries().erase(uid);
  // Set even when uid was not in the map, so the next publish compiles in that case too.
  entriesChanged_ = true;
  ++editGeneration_;
}

void QXIndex::removeAllEntries() {
  base::LockGuard lock(indexMutex_);
  // An empty map and an absent one differ: empty means the next publish writes no records, absent
  // means the file has not been loaded. Emplacing here keeps loadedEntries() from reading records
  // that would be dropped at once.
  if (!entries_) entries_.emplace();
  entries_->clear();
  entriesChanged_ = true;
  ++editGeneration_;
}

bool QXIndex::hasChanges() {
  base::LockGuard lock(indexMutex_);
  return entries_ && entriesChanged_;
}

void QXIndex::revertChanges() {
  base::LockGuard lock(indexMutex_);
  if (entries_ && entriesChanged_) {
    entries_.reset();
    entriesChanged_ = false;
    // The counter moves here too, so a publish still compiling sees a difference and leaves this
    // state alone.
    ++editGeneration_;
  }
}

// --- publishing ---

bool QXIndex::publishChanges() {
  // This check takes indexMutex_ alone, so a call with nothing to publish returns without waiting
  // for a publish that is running.
  if (!hasChanges()) return true;
  return startIndexing(true);
}

bool QXIndex::publishChangesNoBackup() {
  if (!hasChanges()) return true;
  return startIndexing(false);
}

void QXIndex::publishChangesInBackground() {
  if (hasChanges()) publishInBackground(true);
}

void QXIndex::publishChangesInBackgroundNoBackup() {
  if (hasChanges()) publishInBackground(false);
}

void QXIndex::publishInBackground(bool allowBackup) {
  // The publish keeps the index alive until it has reported: the user's
  // edits are written even when the index is released meanwhile.
  base::dispatchGlobal(
      base::QueuePriority::Background, [self = shared_from_this(), allowBackup]() mutable {
        // Starts as false so that an exception from compiling is reported to the delegate as a
        // failure.
        bool status = false;
        try {
          status = self->startIndexing(allowBackup);
        } catch (const std::exception& e) {
          base::logError(kIndexLog) << "publishing " << self->fileName_ << " failed: " << e.what();
        }
        if (self->delegate_) {
          // Called with neither mutex held, so the delegate may call back into the index. An index
          // opened by path is reported under that path.
          self->delegate_->didPublishedChangesIndexNameStatus(
              self.get(), self->indexName_.value_or(self->fileName_), status);
        }
        self.reset();  // the index may end here, on this thread
      });
}

bool QXIndex::startIndexing(bool allowBackup) {
  // Works in three steps: fill a writer under indexMutex_, compile without it, swap searchers
  // under it again. indexingMutex_ is held throughout, so two publishes cannot write the same file
  // or swap out of order.
  base::LockGuard indexing(indexingMutex_);
  std::optional<QXIndexWriter> writer;
  uint64_t generation = 0;
  int32_t binVersion = 4;
  uint32_t classVersion = 0;
  {
    base::LockGuard lock(indexMutex_);
    // Another publish may have taken the changes meanwhile.
    if (!entries_ || !entriesChanged_) return true;
    writer.emplace(useCompactList_);
    if (nbEntriesSuggestCache_ != -1) writer->setSuggestNbResults(nbEntriesSuggestCache_);
    writer->setFileMode(fileMode_);
    // Records are added in ascending key order, the map's order, whatever the order of the edits.
    for (const auto& [uid, record] : *entries_) writer->addEntry(record);
    // Read under the same lock as the records, so it identifies exactly the set given to the
    // writer.
    generation = editGeneration_;
    binVersion = std::min(binVersion_, 4);
    // A fresh record is made just to ask for its class version; no record or no version counts as
    // 0.
    if (const std::shared_ptr<QXIndexable> instance = newRecord()) {
      classVersion = static_cast<uint32_t>(instance->classVersion().value_or(0));
    }
  }

  // indexMutex_ is free during the compilation, so searches and edits go on meanwhile.
  const bool written = indexName_ ? writer->compileClassVersionAllowBackupBinVersion(
                                        *indexName_, classVersion, allowBackup, binVersion)
                                  : writer->compileToFileClassVersionAllowBackupBinVersion(
                                        fileName_, classVersion, allowBackup, binVersion);
  if (!written) {
    // The edits stay, and so does the searcher over the old file.
    base::logError(kIndexLog) << "publishing " << fileName_
                              << " failed; the changes are kept for the next publish";
    return false;
  }

  // Declared outside the locked block so that the old searcher outlives it: its worker is joined
  // after indexMutex_ is released, and other callers don't wait for the join.
  std::unique_ptr<QXIndexSearcher> old;
  {
    base::LockGuard lock(indexMutex_);
    std::unique_ptr<QXIndexSearcher> fresh;
    try {
      // Opened before searcher_ is touched, so a failure leaves the old searcher in service and
      // the changed flag set.
      fresh = newSearcher();
    } catch (const std::exception& e) {
      base::logError(kIndexLog) << "the published " << fileName_
                                << " cannot be opened; the changes are kept: " << e.what();
      return false;
    }
    // The asynchronous searches need indexMutex_ to reach a searcher, so none can be queued on the
    // old one between the swap and the transfer of its pending work.
    old = std::move(searcher_);
    searcher_ = std::move(fresh);
    // Queries still waiting on the old searcher are answered by the new one.
    if (old) searcher_->submit(old->takePendingWork());
    // Edits made while compiling are not in the file: they stay for the next publish.
    if (editGeneration_ == generation) {
      // Dropped because the file now holds the same content; the next edit loads it from there. If
      // the writer was filled at generation 5 and a setEntry() during compilation made it 6, this
      // is skipped and the whole map waits for the next publish.
      entries_.reset();
      entriesChanged_ = false;
    }
  }
  old.reset();  // stops the old worker and joins it
  return true;
}

void QXIndex::increaseCompression(bool compact) {
  base::LockGuard lock(indexMutex_);
  // Like the values of the three setters below, this is read when startIndexing() fills its
  // writer. A publish already compiling doesn't see the change, and the current searcher isn't
  // affected.
  useCompactList_ = compact;
}

void QXIndex::setHitsCacheSize(int64_t n) {
  base::LockGuard lock(indexMutex_);
  nbEntriesSuggestCache_ = n;
}

void QXIndex::setPublishFormat(int32_t format) {
  base::LockGuard lock(indexMutex_);
  // Capped when stored: 7 is kept as 4, while 2 stays 2.
  binVersion_ = std::min(format, 4);
}

void QXIndex::setFileMode(unsigned mode) {
  base::LockGuard lock(indexMutex_);
  fileMode_ = mode;
}

// --- searching ---

void QXIndex::asyncSearch(std::shared_ptr<QXSearchQuery> query) {
  {
    // Held from the check to the hand-over, so a publish cannot replace the searcher in between.
    // The answer without a searcher is given after the block, with the lock released, and query is
    // still valid there because it is moved only on the path that returns.
    base::LockGuard lock(indexMutex_);
    if (current()) {
      current()->asyncSearch(std::move(query));
      return;
    }
  }
  if (delegate_) delegate_->didSearchResultQuery(this, nullptr, query);
}

void QXIndex::asyncSearchCallback(std::shared_ptr<QXSearchQuery> query, SearchCallback callback) {
  {
    base::LockGuard lock(indexMutex_);
    if (current()) {
      current()->asyncSearchCallback(std::move(query), std::move(callback));
      return;
    }
  }
  if (callback) callback(nullptr, query);
}

void QXIndex::asyncBatchSearch(std::vector<std::shared_ptr<QXSearchQuery>> queries) {
  {
    base::LockGuard lock(indexMutex_);
    if (current()) {
      current()->asyncBatchSearch(std::move(queries));
      return;
    }
  }
  if (delegate_) {
    // The result list is empty; it does not hold one null per query.
    delegate_->didBatchSearchResultsQueries(this, std::vector<std::shared_ptr<QXSearchResult>>(),
                                            queries);
  }
}

void QXIndex::asyncBatchSearchCallback(std::vector<std::shared_ptr<QXSearchQuery>> queries,
                                       BatchCallback callback) {
  {
    base::LockGuard lock(indexMutex_);
    if (current()) {
      current()->asyncBatchSearchCallback(std::move(queries), std::move(callback));
      return;
    }
  }
  if (callback) callback(std::vector<std::shared_ptr<QXSearchResult>>(), queries);
}

std::shared_ptr<QXSearchResult> QXIndex::search(const QXSearchQuery& query) {
  // Held for the whole search, which keeps the searcher alive but makes edits and a publish's swap
  // wait until the search ends.
  base::LockGuard lock(indexMutex_);
  return current() ? current()->searcher().search(query) : nullptr;
}

std::shared_ptr<QXHighlightResult> QXIndex::highlightWithHit(const std::string& text,
                                                             const QXHit& hit) {
  base::LockGuard lock(indexMutex_);
  // The hit may come from an earlier searcher: after a publish, the text is highlighted by the new
  // one.
  return current() ? current()->searcher().highlightHit(text, hit) : nullptr;
}

std::shared_ptr<QXHighlightResult> QXIndex::computeHighlightedSnippetWithHitNbWordsInSnippet(
    const std::string& text, const QXHit& hit, uint64_t nbWordsInSnippet) {
  base::LockGuard lock(indexMutex_);
  return current() ? current()->searcher().computeHighlightedSnippetHitNbWordsInSnippet(
                         text, hit, nbWordsInSnippet)
                   : nullptr;
}

// --- settings ---

void QXIndex::setMinWordSizeForApproxNbCharsDist2(uint64_t nbCharsDist1, uint64_t nbCharsDist2) {
  base::LockGuard lock(indexMutex_);
  // Kept signed so that -1 can mean "never set"; newSearcher() casts the values back.
  nbCharsDist1_ = static_cast<int64_t>(nbCharsDist1);
  nbCharsDist2_ = static_cast<int64_t>(nbCharsDist2);
  if (current())
    current()->searcher().setMinWordSizeForApproxNbCharsDist2(nbCharsDist1, nbCharsDist2);
}

void QXIndex::setHighlightPrefixSuffix(const std::string& prefix, const std::string& suffix) {
  base::LockGuard lock(indexMutex_);
  // An empty string counts as set and is passed to later searchers as well.
  prefix_ = prefix;
  suffix_ = suffix;
  if (current()) current()->searcher().setHighlightPrefixSuffix(prefix, suffix);
}

void QXIndex::setRankingOrder(std::optional<std::vector<uint64_t>> order) {
  // A refused order is not kept, so that it cannot fail later searchers.
  if (order) {
    for (uint64_t criterion : *order) {
      // The maximum itself is accepted, one above it raises. An empty list passes, and no order at
      // all skips the check and clears the kept one.
      if (criterion > quarrix::RankingCriteria_max) {
        throw QXException(qxerrors::kIndexSearcherError, quarrix::errors::kInvalidSortCriteria);
      }
    }
  }
  base::LockGuard lock(indexMutex_);
  // The searcher comes first: if it raises, rankingOrder_ keeps its former value.
  if (current()) current()->searcher().setRankingOrder(order);
  rankingOrder_ = std::move(order);
}

void QXIndex::setDebug(bool verbose) {
  base::LockGuard lock(indexMutex_);
  verbose_ = verbose;
  // Goes to the QXIndexSearcher itself, not to the synchronous searcher inside it as the other
  // settings do.
  if (current()) current()->setDebug(verbose);
}

// --- published content ---

uint64_t QXIndex::nbPublishedEntries() {
  base::LockGuard lock(indexMutex_);
  // 0 stands for an index without a file as well as for an empty one.
  return current() ? current()->searcher().nbEntries() : 0;
}

std::shared_ptr<QXIndexable> QXIndex::getEntryByUID(const std::string& uid) {
  base::LockGuard lock(indexMutex_);
  return current() ? current()->searcher().getEntryByUID(uid) : nullptr;
}

std::map<std::string, std::shared_ptr<QXIndexable>> QXIndex::getAllPublishedEntriesByUID() {
  base::LockGuard lock(indexMutex_);
  Entries all;
  if (!current()) return all;
  quarrix::SyncIndexSearcher& sync = current()->searcher();
  // The lock is held over the whole loop, so the numbers 0 to n - 1 refer to one and the same file
  // throughout.
  const uint64_t n = sync.nbEntries();
  for (uint64_t did = 0; did < n; ++did) {
    std::shared_ptr<QXIndexable> record = sync.getEntry(did);
    // Records without a unique id are left out here, whereas loadedEntries() files them under
    // their entry name.
    if (std::optional<std::string> uid = record->getUID()) all[*uid] = std::move(record);
  }
  return all;
}

uint64_t QXIndex::getObjectsClassVersion() {
  base::LockGuard lock(indexMutex_);
  return current() ? current()->searcher().getObjectsClassVersion() : 0;
}

std::string QXIndex::description() {
  base::LockGuard lock(indexMutex_);
  std::string out = indexName_ ? "Name:" + *indexName_ : "Filename:" + fileName_;
  // An index named "places" without a searcher gives "Name:places, nbEntries:0".
  out += current() ? ", " + current()->searcher().description() : ", nbEntries:0";
  return out;
}
