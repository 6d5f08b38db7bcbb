/*
 * Funnels work on one SQLite database through a serial queue and keeps the search index and the
 * stored access token in step with it. Public calls wrap their work in run(), which tracks nesting
 * and, around the outermost block only, lets enterBlock and leaveBlock open or commit a batch's
 * transaction. Record writes also count towards a periodic reopening of the connection and, once
 * their block is done, change the index entry. blockDepth_ and batch_ are touched only on the
 * queue and so need no lock; the two index pointers have a mutex. A log-out or reset raises
 * storeGeneration_ inside its block, so that records from before it are refused.
 */
#include "hub/ORVHubPersistController.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "hub/ORVHubDatabaseSchema.h"
#include "hub/ORVHubIndexRecords.h"
#include "hub/ORVHubKeptDatabases.h"
#include "hub/ORVHubModelPersistence.h"
#include "hub/ORVHubModelState.h"
#include "hub/ORVHubObject.h"
#include "hub/ORVHubPhotoIndex.h"
#include "hub/ORVHubPlaceCacheWriter.h"
#include "hub/ORVHubSyncPolicyController.h"
#include "hub/OrvHubCommunicationModel.h"
#include "places/ORVPrivateUserMapObject.h"
#include "platform/base/Clock.h"
#include "platform/base/Database.h"
#include "platform/base/Files.h"
#include "platform/base/InstalledService.h"
#include "platform/base/Log.h"
#include "platform/base/Mutex.h"
#include "platform/base/Paths.h"
#include "platform/base/SerialQueue.h"
#include "platform/base/ServiceSlot.h"
#include "searchindex/objects/QXIndex.h"
#include "shell/ORVAppType.h"
#include "shell/ORVApplicationBundle.h"
#include "shell/ORVDocumentStorage.h"

namespace {

constexpr const char* kHubPersistControllerLog = "hub";

// The category index keeps more precomputed hits than "hub.idx" needs fewer:
// the values of the two indexes as the search uses them.
constexpr std::int64_t kCategoryHitsCacheSize = 500;
constexpr std::int64_t kHubIndexHitsCacheSize = 3000;
constexpr std::uint64_t kNoTypoBelow = 3;
constexpr std::uint64_t kOneTypoBelow = 8;

base::InstalledService<ORVHubPersistController>& sharedPersistController() {
  static base::InstalledService<ORVHubPersistController> instance;
  return instance;
}

// What other parts of the program install (see setIndexRecords, setPhotoIndex).
base::ServiceSlot<ORVHubIndexRecords>& installedRecordsSlot() {
  // A function-local static is built on first use, thread-safely, so the records can be installed
  // at start-up before the controller itself exists.
  static base::ServiceSlot<ORVHubIndexRecords> value;
  return value;
}

ORVHubIndexRecords installedRecords() {
  return installedRecordsSlot().get();
}

base::InstalledService<ORVHubPhotoIndex>& installedPhotoIndex() {
  static base::InstalledService<ORVHubPhotoIndex> value;
  return value;
}

const char* const kResetStatements[] = {
    "delete from DirectUser;",   "delete from Recommendation; ", "delete from FollowingUser;",
    "delete from AdminMessage;", "delete from feature;",         "delete from AccessKey;",
    "delete from Usage_user;"};
const char* const kFullResetStatements[] = {
    "delete from Lists;",      "delete from list_mapobj;", "delete from mapObjAttribute;",
    "delete from Annotation;", "Delete from MapObject;",   "delete from user;"};
// Used when the reset is not full: the row with self=1 stays, blanked, and the other users go. The
// test for null is needed because in SQL self=0 is not true for a null self, so such rows would
// survive the delete.
const char* const kAccountResetStatements[] = {
    "update user set user_hub_id=null, name=null, about=null, location=null, website=null, "
    "email=null,authenticated=0, standardPicture=255,phonenumber=null, "
    "gender=null,lastLoginMethod=0,topScore=0, newsletter=0,followingCount=0,followersCount=0, "
    "ratingsCount=0, picture=null,pictureLarge=null, pictureOrignal=null, pic=null, picL=null, "
    "picO=null, changedImage=0, changedLargeImage=0, changedOriginalImage=0, noOfDevices=0, "
    "persistState=0 where self=1;",
    "delete from user where (self=0 or self is null);"};

}  // namespace

std::shared_ptr<ORVHubPersistController> ORVHubPersistController::sharedInstance() {
  return sharedPersistController().getOrInstall([] {
    // Plain new, because the constructor is private and std::make_shared could not reach it. The
    // factory hands the instance over only after the database is opened and the indexes are set
    // up.
    std::shared_ptr<ORVHubPersistController> made(new ORVHubPersistController());
    made->checkDB();
    made->initQuarrix();
    return made;
  });
}

void ORVHubPersistController::resetSharedInstanceForTesting() {
  sharedPersistController().reset();
}

void ORVHubPersistController::setIndexRecords(const ORVHubIndexRecords& records) {
  installedRecordsSlot().install(records);
}

void ORVHubPersistController::setPhotoIndex(std::shared_ptr<ORVHubPhotoIndex> photoIndex) {
  installedPhotoIndex().install(std::move(photoIndex));
}

ORVHubPersistController::ORVHubPersistController()
    : dbFileName_(base::files::join(ORVDocumentStorage::storagePath(), kDatabaseFileName)),
      backupFileName_(base::files::join(base::paths().documents, kBackupFileName)),
      hubIdxFileName_(base::files::join(ORVDocumentStorage::storagePath(), kHubIndexFileName)),
      guideApp_(ORVAppType::isGuideApp()),
      secrets_(base::files::join(ORVDocumentStorage::storagePath(), kSecretStoreFileName),
               ORVDocumentStorage::kBackupAttributeName),
      queue_("hub.database") {}

ORVHubPersistController::~ORVHubPersistController() = default;

bool ORVHubPersistController::existHubIndexFile() const {
  return base::files::exists(hubIdxFileName_);
}

// --- The queue ------------------------------------------------------------------------

void ORVHubPersistController::inDatabase(const std::function<void(base::Database&)>& work) {
  run(work);
}

void ORVHubPersistController::inHubDatabase(const std::function<void(base::Database&)>& work) {
  run(work);
}

// Must run before the connection is opened: opening creates a missing hub.sqlite, and with that
// file present the backup would no longer be copied.
void ORVHubPersistController::restoreLegacyBackup() {
  const bool databaseExists = base::files::exists(dbFileName_);
  const bool backupExists = base::files::exists(backupFileName_);
  if (!databaseExists && backupExists) {
    std::error_code error;
    std::filesystem::copy_file(backupFileName_, dbFileName_, error);
    if (error)
      base::logError(kHubPersistControllerLog)
          << "Could not copy backup file. Error:" << error.message();
  }
  if (backupExists) base::files::removeAll(backupFileName_);
}

void ORVHubPersistController::openAndCreate(base::Database& db) {
  // Notes, list names and daily positions: the owner's only, and so are the
  // journal and the copies kept aside (made from this file).
  if (!db.open(dbFileName_, base::OpenMode::ReadWriteCreateOwnerOnly)) {
    base::logError(kHubPersistControllerLog) << "the Hub database does not open: " << dbFileName_;
  }
  ORVHubDatabaseSchema::runStartupBatch(db);
  db.setLogsErrors(true);
  db.execute("PRAGMA cache_size = 0;");
}

void ORVHubPersistController::checkDB() {
  // The exchange lets only the first call through, so the backup rule and the schema batch run
  // here once per instance. A log-out makes its new database through openAndCreate directly.
  if (opened_.exchange(true)) return;
  restoreLegacyBackup();
  run([this](base::Database& db) { openAndCreate(db); });
  ORVDocumentStorage::removeSkipBackupAttributeToFile(dbFileName_);
}

void ORVHubPersistController::createDB(base::DatabaseQueue& queue) {
  queue.inDatabase([](base::Database& db) { ORVHubDatabaseSchema::runStartupBatch(db); });
}

void ORVHubPersistController::run(const std::function<void(base::Database&)>& work) {
  // Taken before entering the queue: the block runs on the queue's own thread, where the id would
  // no longer tell which thread asked, and batches are matched by the asking thread.
  const std::thread::id caller = std::this_thread::get_id();
  queue_.inDatabase([&](base::Database& db) {
    // Only the step from 0 to 1 counts as outermost. A block entered from inside another sees
    // depth 2 and skips enterBlock and leaveBlock, so a batch is never committed or begun in the
    // middle of the outer block's work.
    const bool outermost = ++blockDepth_ == 1;
    if (outermost) enterBlock(db, caller);
    try {
      work(db);
    } catch (...) {
      // The same bookkeeping as on the normal path, before the exception goes on to the caller.
      // Without it the depth would stay raised, and later blocks would be taken for nested ones
      // and never handle the batch again.
      if (outermost) leaveBlock(db);
      --blockDepth_;
      throw;
    }
    if (outermost) leaveBlock(db);
    --blockDepth_;
  });
}

void ORVHubPersistController::inQueue(base::DatabaseQueue& queue,
                                      const std::function<void(base::Database&)>& work) {
  // Blocks on this controller's own queue must go through run() to be counted and to respect open
  // batches. Another queue has its own connection, so neither applies to it.
  if (&queue == &queue_) {
    run(work);
  } else {
    queue.inDatabase(work);
  }
}

// Counts 1 to 9 return early; the tenth reopens and the counter goes back to 0. If the tenth falls
// in a nested block or an open transaction, the counter runs on and the next chance comes at 20.
// What falls due during a batch is made up for in endBatch.
void ORVHubPersistController::countAndReopen(base::Database& db) {
  ++persistCounter_;
  // A block entered from inside another (it runs inline) never closes the
  // connection under the outer block's statements. While batches are open
  // the reopening waits for their end: closing would roll back their
  // transaction, and reopening in between costs them the statement cache.
  if (persistCounter_ % kReopenInterval != 0 || guideApp_ || blockDepth_ > 1 ||
      db.inTransaction() || !batch_.threads.empty()) {
    return;
  }
  reopen(db);
}

// Renews the connection only: the schema batch and the page cache setting of openAndCreate are not
// repeated. Setting the counter to 0 starts the next interval in full.
void ORVHubPersistController::reopen(base::Database& db) {
  db.close();
  if (!db.open(dbFileName_, base::OpenMode::ReadWriteCreateOwnerOnly))
    base::logError(kHubPersistControllerLog) << "the Hub database does not reopen";
  persistCounter_.store(0);
  ++reopenCount_;
}

// --- Batches --------------------------------------------------------------------------

ORVHubPersistController::Batch::Batch(std::shared_ptr<ORVHubPersistController> store)
    : store_(std::move(store)) {
  failuresAtStart_ = store_->beginBatch();
}

ORVHubPersistController::Batch::~Batch() {
  if (open_) end();
}

bool ORVHubPersistController::Batch::end() {
  if (!open_) return true;
  open_ = false;
  return store_->endBatch(failuresAtStart_);
}

std::uint64_t ORVHubPersistController::beginBatch() {
  const std::thread::id caller = std::this_thread::get_id();
  std::uint64_t failures = 0;
  // Enters the queue directly rather than through run(): this thread is not batching yet, so
  // enterBlock would take it for an outsider and commit the transaction of another thread's batch.
  queue_.inDatabase([&](base::Database&) {
    // A snapshot of the running total, which endBatch compares with the total at the end. With 2
    // failures at the start, a batch that ends at 2 lost nothing, and one that ends at 3 reports
    // false.
    failures = batch_.failedCommits;
    // A thread that already has a batch open only raises its depth. The return leaves the block,
    // not beginBatch, which still hands back the snapshot.
    for (auto& [thread, depth] : batch_.threads) {
      if (thread == caller) {
        ++depth;
        return;
      }
    }
    batch_.threads.emplace_back(caller, 1);
  });
  return failures;
}

bool ORVHubPersistController::endBatch(std::uint64_t failuresAtStart) {
  const std::thread::id caller = std::this_thread::get_id();
  bool committed = false;
  // Direct again, since run() would let enterBlock open a new transaction only for it to be
  // committed at once.
  queue_.inDatabase([&](base::Database& db) {
    auto& threads = batch_.threads;
    const auto mine = std::find_if(threads.begin(), threads.end(),
                                   [&](const auto& entry) { return entry.first == caller; });
    // The thread's outermost batch commits, also what other batching threads
    // wrote so far: they go on in a new transaction.
    if (mine != threads.end() && --mine->second == 0) {
      threads.erase(mine);
      // No transaction is open when no block ran since the last commit, for example after another
      // thread's block forced one.
      if (batch_.transaction) commitBatch(db);
      // The reopening put off while batches were open.
      if (threads.empty() && !guideApp_ && !db.inTransaction() &&
          persistCounter_.load() >= kReopenInterval) {
        reopen(db);
      }
    }
    // The failure count is shared by all threads, as their batches share one transaction. A failed
    // commit therefore makes every batch open at that moment report false, whichever thread
    // triggered it.
    committed = batch_.failedCommits == failuresAtStart;
  });
  return committed;
}

bool ORVHubPersistController::isBatching(std::thread::id thread) const {
  return std::any_of(batch_.threads.begin(), batch_.threads.end(),
                     [&](const auto& entry) { return entry.first == thread; });
}

void ORVHubPersistController::enterBlock(base::Database& db, std::thread::id caller) {
  // The connection was closed since the last block, which ended the transaction while the flag
  // still says it is open. Clearing the flag first lets the checks below start from the true state
  // and a new transaction begin.
  if (batch_.transaction && !db.inTransaction()) batchTransactionLost();
  if (!isBatching(caller)) {
    // Another thread's block runs after what the batch wrote is committed,
    // outside the batch's transaction.
    if (batch_.transaction) commitBatch(db);
    return;
  }
  // A transaction that is not the batch's (a block left one open) is left alone.
  if (batch_.transaction || db.inTransaction()) return;
  // Dirty pages stay in memory until the commit instead of being written
  // out (with a sync of the journal each time) when the small page cache
  // fills; that would also lock other connections out of the file.
  db.execute("PRAGMA cache_spill = OFF");
  // The reopenings the batch puts off would give the connection SQLite's
  // default page cache (the zero cache is set only at opening): without it
  // every page the batch reads is read from the file again.
  db.execute("PRAGMA cache_size = -2000");
  // The flag is set only after a successful begin, so the next block of the batching thread tries
  // again.
  if (!db.beginTransaction()) return;  // logged; the writes then commit one by one
  batch_.transaction = true;
  // The connection's total only grows, so the rows of this transaction are found as a difference
  // from this value.
  batch_.changesAtBegin = db.totalChanges();
}

// Runs after each outermost block. For a thread without a batch the flag is already false, since
// enterBlock committed, and nothing happens.
void ORVHubPersistController::leaveBlock(base::Database& db) {
  if (!batch_.transaction) return;
  if (!db.inTransaction()) {
    batchTransactionLost();
    return;
  }
  const std::int64_t shortened = batchRowsForTesting_.load();
  // With 5,000 changes at the start, the commit comes once the total reaches 25,000. The test is
  // made only between blocks, so one block that changes 30,000 rows is still committed whole. The
  // next block of the batch opens a new transaction.
  if (db.totalChanges() - batch_.changesAtBegin >= (shortened > 0 ? shortened : kBatchRows)) {
    commitBatch(db);
  }
}

bool ORVHubPersistController::commitBatch(base::Database& db) {
  if (!db.inTransaction()) {
    batchTransactionLost();
    return false;
  }
  // Cleared before the outcome is known: whether the commit succeeds or is rolled back, the
  // transaction is over, and the next batching block has to begin its own.
  batch_.transaction = false;
  const std::int64_t rows = db.totalChanges() - batch_.changesAtBegin;
  if (db.commit()) return true;
  base::logError(kHubPersistControllerLog)
      << "the Hub database did not commit a batch of " << rows
      << " changed rows; they are rolled back: " << db.lastErrorMessage();
  // SQLite rolls back by itself after some errors and leaves the transaction open after others,
  // such as a busy database, so the state is asked before rolling back.
  if (db.inTransaction()) db.rollback();
  ++batch_.failedCommits;
  return false;
}

// Counting the loss as a failed commit is what makes end() return false for the batches concerned.
void ORVHubPersistController::batchTransactionLost() {
  base::logError(kHubPersistControllerLog)
      << "a batch's transaction ended with the connection; its rows were not committed";
  batch_.transaction = false;
  ++batch_.failedCommits;
}

// --- Records ------------------------------------------------------------------------

void ORVHubPersistController::persist(ORVHubModelPersistence& record) {
  persistDataComesFromHubStoreInBackupDBIsUserTemporary(record, false, true, false);
}

void ORVHubPersistController::persist(ORVHubObject& record) {
  // The cast selects the ORVHubModelPersistence overload; without it the call would resolve to
  // this same method and recurse without end.
  persist(static_cast<ORVHubModelPersistence&>(record));
}

void ORVHubPersistController::persist(ORVHubRecord& record) {
  // A cast at run time, because the two types are separate interfaces and a record of the place
  // model need not implement the one that can write itself.
  auto* hubRecord = dynamic_cast<ORVHubModelPersistence*>(&record);
  if (!hubRecord) {
    base::logError(kHubPersistControllerLog) << "a record that is not a Hub record is not written";
    return;
  }
  persist(*hubRecord);
}

void ORVHubPersistController::persistDataComesFromHub(ORVHubModelPersistence& record,
                                                      bool dataComesFromHub) {
  persistDataComesFromHubStoreInBackupDBIsUserTemporary(record, dataComesFromHub, false, false);
}

void ORVHubPersistController::persistDataComesFromHubStoreInBackupDBIsUserTemporary(
    ORVHubModelPersistence& record, bool dataComesFromHub, bool, bool isUserTemporary) {
  const auto* state = dynamic_cast<const ORVHubModelState*>(&record);
  // Read before the write, which may change the record's state; afterwards it could no longer be
  // told whether the index entry has to be set or removed.
  const bool deleting = state && state->currentState() == ORVHubRecord::kStateDeleted;
  bool stale = false;
  // Check and write share one block. As a log-out or reset raises the generation inside a block of
  // its own, it cannot slip in between them. A record without a generation skips the check.
  run([&](base::Database& db) {
    // Checked on the queue, where a log-out replaces the store.
    if (const auto generation = record.storeGeneration();
        generation && *generation != storeGeneration_.load()) {
      stale = true;
      return;
    }
    record.persistDeleteModeLastDBCommand(db, dataComesFromHub, 0);
    // Last in the block, since it may close the connection, on which the write must have finished.
    countAndReopen(db);
  });
  if (stale) {
    base::logWarning(kHubPersistControllerLog)
        << "a record of the Hub store before the last log-out or reset is not written";
    return;
  }
  if (isUserTemporary) return;
  // Three outcomes: a record with an entry has it set, or removed if it was being deleted; a
  // record without one that names an outdated id has that entry removed; otherwise the index is
  // left alone. A refused or temporary record does not get this far.
  if (const auto entry = record.getIndexable()) {
    updateHubIndex(entry, deleting);
  } else if (const auto stale = record.staleIndexableUID()) {
    removeHubIndexEntry(*stale);
  }
}

void ORVHubPersistController::persistAsync(std::shared_ptr<ORVHubModelPersistence> record) {
  if (!record) return;
  // The shared instance is looked up when the task runs, not when it is queued. If a log-out comes
  // in between, a record that carries a store generation is refused by the check in the write.
  base::dispatchGlobal(base::QueuePriority::Background,
                       [record] { ORVHubPersistController::sharedInstance()->persist(*record); });
}

void ORVHubPersistController::refresh(ORVHubModelPersistence& record) {
  run([&](base::Database& db) {
    record.refresh(db);
    countAndReopen(db);
  });
}

bool ORVHubPersistController::executeUpdateWithArgs(const std::string& sql,
                                                    const base::SqlArgs& args) {
  bool ok = false;
  // Not counted towards the reopening, unlike record writes and loads.
  run([&](base::Database& db) { ok = db.update(sql, args); });
  return ok;
}

bool ORVHubPersistController::executeUpdateWithArgsOnlyBackupDB(const std::string& sql,
                                                                const base::SqlArgs& args,
                                                                bool onlyBackupDB) {
  if (onlyBackupDB) return false;
  return executeUpdateWithArgs(sql, args);
}

// --- The place cache ----------------------------------------------------------------

void ORVHubPersistController::persistMapObjectInCacheDeleteModelStoreInBackupDB(
    ORVGenericMapObject& place, bool deleteModel, bool) {
  ORVHubPlaceCacheWriter::loadPlace(place);
  run([&](base::Database& db) {
    persistMapObjectInCacheDeleteModelDbLastCommand(place, deleteModel, db, 0);
  });
}

// Runs inside the caller's block, so the index change here happens on the queue's thread and takes
// indexMutex_ there. A thread holding that mutex must therefore not wait for the queue, or both
// would block.
int ORVHubPersistController::persistMapObjectInCacheDeleteModelDbLastCommand(
    ORVGenericMapObject& place, bool deleteModel, base::Database& db, int) {
  const int result = ORVHubPlaceCacheWriter::write(db, place, deleteModel);
  // Any result other than inserted or updated is passed back at once, without marking data as
  // changed or touching the pin.
  if (result != ORVHubModelPersistence::kPersistInserted &&
      result != ORVHubModelPersistence::kPersistUpdated) {
    return result;
  }
  ORVHubSyncPolicyController::sharedInstance()->setHasChangedData(true);
  if (const auto entry = getIndexable(place)) updateHubIndex(entry, false);
  return result;
}

// Gives null, which leaves hub.idx untouched, for a place that is not private, for one without a
// local id yet, and when no pin factory is installed.
std::shared_ptr<QXIndexable> ORVHubPersistController::getIndexable(
    const ORVGenericMapObject& place) const {
  if (!dynamic_cast<const ORVPrivateUserMapObject*>(&place) || !place.localMapObjectId()) {
    return nullptr;
  }
  const auto records = installedRecords();
  if (!records.pinEntry) return nullptr;
  const auto coordinate = place.coordinate();
  return records.pinEntry(ORVHubPinEntry{place.name(), *place.localMapObjectId(),
                                         coordinate.latitude, coordinate.longitude});
}

// --- Indexes ---------------------------------------------------------------------------

std::shared_ptr<QXIndex> ORVHubPersistController::categoryIndex() {
  base::LockGuard lock(indexMutex_);
  return categoryIndex_;
}

std::shared_ptr<QXIndex> ORVHubPersistController::hubIndexFile() {
  // The lock covers only the copying of the pointer. The caller's copy keeps the index alive even
  // if initQuarrix replaces it meanwhile.
  base::LockGuard lock(indexMutex_);
  return hubIndexFile_;
}

// Runs at creation and after each log-out. An index whose record class is not installed, or which
// fails to open, becomes null; changes to hub.idx are then skipped without an error, and the
// database goes on working.
void ORVHubPersistController::initQuarrix() {
  const auto records = installedRecords();
  auto open = [](const std::string& path, const QXRecordFactory& recordClass,
                 std::int64_t hitsCacheSize) -> std::shared_ptr<QXIndex> {
    try {
      auto index = QXIndex::createWithFilename(path, nullptr, recordClass);
      index->setHitsCacheSize(hitsCacheSize);
      index->setMinWordSizeForApproxNbCharsDist2(kNoTypoBelow, kOneTypoBelow);
      return index;
    } catch (const std::exception& e) {
      base::logError(kHubPersistControllerLog)
          << "the index " << path << " does not open: " << e.what();
      return nullptr;
    }
  };
  std::shared_ptr<QXIndex> category;
  if (records.categoryRecordClass) {
    if (const auto path = ORVApplicationBundle::pathForResource("category_names", "idx")) {
      category = open(*path, records.categoryRecordClass, kCategoryHitsCacheSize);
    }
  }
  std::shared_ptr<QXIndex> hub;
  if (records.hubDataRecordClass) {
    base::files::restrictToOwner(hubIdxFileName_);
    hub = open(hubIdxFileName_, records.hubDataRecordClass, kHubIndexHitsCacheSize);
    // Names of pins and words of notes and ratings: the owner's only.
    if (hub) hub->setFileMode(base::files::kOwnerOnlyFileMode);
  }
  // The files are opened before the lock is taken, so readers wait only for the swap of two
  // pointers and never for disk work.
  base::LockGuard lock(indexMutex_);
  categoryIndex_ = std::move(category);
  hubIndexFile_ = std::move(hub);
}

void ORVHubPersistController::removeHubIndexEntry(const std::string& uid) {
  changeHubIndex([&](QXIndex& index) { index.removeEntryByUID(uid); });
}

void ORVHubPersistController::updateHubIndex(const std::shared_ptr<QXIndexable>& entry,
                                             bool remove) {
  // setEntry serves new and changed entries alike. A removal needs the unique id, so an entry
  // without one changes nothing.
  changeHubIndex([&](QXIndex& index) {
    if (!remove) {
      index.setEntry(entry);
    } else if (const auto uid = entry->getUID()) {
      index.removeEntryByUID(*uid);
    }
  });
}

// Exceptions stop here because the database write is already done or under way: a failing index
// must neither undo it nor reach its caller. The index pointer is fetched once, so the change and
// its publishing go to the same index.
void ORVHubPersistController::changeHubIndex(const std::function<void(QXIndex&)>& change) {
  const auto index = hubIndexFile();
  if (!index) return;
  try {
    change(*index);
    if (publishChangesToHubIndexFile()) index->publishChangesInBackground();
  } catch (const std::exception& e) {
    base::logError(kHubPersistControllerLog)
        << "the user-content index was not changed: " << e.what();
  }
}

// --- Keys ------------------------------------------------------------------------------

std::optional<std::string> ORVHubPersistController::storedAccessToken() const {
  return secrets_.item(kAccessTokenItem);
}

bool ORVHubPersistController::storeAccessToken(const std::string& accessToken) {
  return secrets_.setItem(kAccessTokenItem, accessToken);
}

void ORVHubPersistController::persistKeysInstallationUUID(const std::string& accessToken,
                                                          const std::string& installationUUID) {
  // The secret store comes first, but its failure does not end the call: the installation id is
  // still written, so it outlasts a lost token.
  if (!storeAccessToken(accessToken)) {
    base::logError(kHubPersistControllerLog)
        << "the access token is not stored; a new one is made at the next start";
  }
  run([&](base::Database& db) {
    // Deleting before inserting keeps the table at a single row however often the keys are stored.
    db.update("delete from AccessKey");
    db.update(
        "insert into AccessKey(accessToken,installationUUID,timestamp) "
        "values(NULL,?,strftime('%s','now'))",
        {installationUUID});
  });
}

// --- Reset and log-out -----------------------------------------------------------------

void ORVHubPersistController::resetAllTables(bool full) {
  resetAllTablesInQueue(full, queue_);
}

void ORVHubPersistController::resetAllTablesInQueue(bool full, base::DatabaseQueue& queue) {
  inQueue(queue, [this, full](base::Database& db) {
    // Raised inside the block, so a write queued behind the reset already sees the new value and
    // is refused, instead of bringing an old row back into the emptied tables.
    ++storeGeneration_;
    const bool logged = db.logsErrors();
    // Off while the deletes run, then back to the earlier setting rather than simply on, because
    // the queue may belong to someone else. Each statement runs alone, so one that fails does not
    // stop the rest.
    db.setLogsErrors(false);
    for (const char* sql : kResetStatements) db.update(sql);
    if (full) {
      for (const char* sql : kFullResetStatements) db.update(sql);
    } else {
      for (const char* sql : kAccountResetStatements) db.update(sql);
    }
    db.update("delete from Hub_controller;");
    db.setLogsErrors(logged);
  });
  // The token goes with its row.
  secrets_.removeItem(kAccessTokenItem);
}

void ORVHubPersistController::logout() {
  logoutAndKeep(false);
}

void ORVHubPersistController::logoutKeepingDatabase() {
  logoutAndKeep(true);
}

// Expects the connection to be closed, as it is in logoutAndKeep, because the file is renamed.
void ORVHubPersistController::keepDatabaseAside() {
  if (!base::files::exists(dbFileName_)) return;
  const std::string directory = std::filesystem::path(dbFileName_).parent_path().string();
  const std::string stamp = std::to_string(static_cast<long long>(std::floor(base::clock().now())));
  std::string kept = base::files::join(directory, kKeptDatabasePrefix + stamp + ".sqlite");
  // Two log-outs within the same second must not overwrite each other: if
  // hub-kept-1700000000.sqlite exists, the next copy gets the ending -2, then -3, until a name is
  // free.
  for (int n = 2; base::files::exists(kept); ++n) {
    kept = base::files::join(directory,
                             kKeptDatabasePrefix + stamp + "-" + std::to_string(n) + ".sqlite");
  }
  if (!base::files::rename(dbFileName_, kept)) {
    base::logError(kHubPersistControllerLog)
        << "the Hub database could not be kept aside; it is replaced anyway";
    return;
  }
  // It holds the user's notes and lists: readable by the user alone.
  std::error_code modeError;
  std::filesystem::permissions(
      kept, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
      std::filesystem::perm_options::replace, modeError);
  ORVDocumentStorage::addSkipBackupAttributeToFile(kept);
  base::logInfo(kHubPersistControllerLog)
      << "the Hub database before the log-out is kept as " << kept;

  // Comes last, when the new copy already lies in the directory under its final name and takes
  // part in the rotation.
  ORVHubKeptDatabases::rotate(directory);
}

void ORVHubPersistController::logoutAndKeep(bool keepDatabase) {
  // Reading the ids, closing, replacing the files and refilling the counters form one block, so no
  // other block can see the database missing or with its counters still at the start.
  run([&](base::Database& db) {
    // The fresh store goes on from the place, list and rating ids the old
    // one gave out: the Hub knows a new place, list or rating by its local id
    // on this installation, and an id given out again would name the old
    // store's record there (a list deleted since would come back as the new
    // one, a new place would take over another place). Places have no
    // AUTOINCREMENT counter: their highest id is carried in a row of
    // sqlite_sequence of their own, which new place ids stay above.
    std::vector<std::pair<std::string, std::int64_t>> sequences;
    // SQLite makes this table only once a table with AUTOINCREMENT has been created, so an old
    // file may lack it.
    if (db.tableExists("sqlite_sequence")) {
      auto rows = db.query(
          "select name, seq from sqlite_sequence where name in ('lists', 'Recommendation')");
      while (rows.next()) sequences.emplace_back(rows.textValue("name"), rows.int64Value("seq"));
      rows = base::ResultSet();
      if (db.tableExists("MapObject")) {
        if (const auto highest = db.queryInt64(ORVHubPlaceCacheWriter::highestPlaceIdSql());
            highest && *highest > 0) {
          sequences.emplace_back("MapObject", *highest);
        }
      }
    }
    // Closed before files are moved or deleted. On POSIX systems an open connection would go on
    // writing to the removed file and not to the new one.
    db.close();
    if (keepDatabase) keepDatabaseAside();
    // A stale journal must not be applied to the new file.
    for (const char* suffix : {"", "-journal", "-wal", "-shm"}) {
      base::files::removeAll(dbFileName_ + suffix);
    }
    base::files::removeAll(backupFileName_);
    base::files::removeAll(hubIdxFileName_);
    openAndCreate(db);
    for (const auto& [table, seq] : sequences) {
      // Two steps cover both states of the new table: the update raises a row that is present but
      // lower, and the insert adds one that is absent. With 42 carried over for a table, its next
      // AUTOINCREMENT id is 43. A higher value is never lowered.
      db.update("update sqlite_sequence set seq=? where name=? and seq<?", {seq, table, seq});
      db.update(
          "insert into sqlite_sequence (name, seq) select ?, ? where not exists (select 1 from "
          "sqlite_sequence where name=?)",
          {table, seq, table});
    }
    persistCounter_.store(0);
    ++storeGeneration_;
  });
  secrets_.removeItem(kAccessTokenItem);
  ORVDocumentStorage::removeSkipBackupAttributeToFile(dbFileName_);
  // Follows the block that deleted hub.idx, so the old index objects are replaced by ones opened
  // on the new state. This and the calls below stay outside the block, because operations that
  // enter the queue must not be called from inside one.
  initQuarrix();
  OrvHubCommunicationModel::sharedInstance()->initKeys();
  if (const auto photoIndex = installedPhotoIndex().get()) photoIndex->reLoadImages();
}

void ORVHubPersistController::setMapObjectForAgreedRecommendation() {
  setMapObjectForAgreedRecommendation(queue_);
}

// Copies a place from one rating to another. If a row has hub_id 70, mapobj_id 12 and r_orvane_id
// 5, and the row with recommendationID 70 has no place and is not deleted, the second one receives
// 12 and 5.
void ORVHubPersistController::setMapObjectForAgreedRecommendation(base::DatabaseQueue& queue) {
  inQueue(queue, [](base::Database& db) {
    struct Agreed {
      std::optional<std::int64_t> mapObjectId;
      std::optional<std::int64_t> orvaneId;
      std::optional<std::int64_t> hubId;
    };
    // Collected first and written afterwards: updating the table while the select still steps
    // through it could change which rows it returns.
    std::vector<Agreed> rows;
    auto found = db.query(
        "select mapobj_id, hub_id, r_orvane_id from recommendation r where r.hub_id in (select "
        "recommendationID from recommendation  where persistState!=? and recommendationID is "
        "not null and mapobj_id is null);",
        {ORVHubRecord::kStateDeleted});
    while (found.next()) {
      rows.push_back(Agreed{found.getInt64("mapobj_id"), found.getInt64("r_orvane_id"),
                            found.getInt64("hub_id")});
    }
    for (const Agreed& row : rows) {
      // Values that are null in the source row are written as null. Where several source rows
      // share a hub_id, the last one read wins.
      db.update("Update recommendation set mapobj_id=?, r_orvane_id=? where recommendationID=?",
                {row.mapObjectId, row.orvaneId, row.hubId});
    }
  });
}
