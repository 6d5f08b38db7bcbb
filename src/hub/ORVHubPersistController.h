#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "catalogue/model/ORVHubDatabaseAccess.h"
#include "places/ORVHubRecordStore.h"
#include "platform/base/Database.h"
#include "platform/base/Mutex.h"
#include "platform/crypto/SecretStore.h"

class ORVGenericMapObject;
class ORVHubModelPersistence;
class ORVHubObject;
class ORVHubPhotoIndex;
class QXIndex;
class QXIndexable;
struct ORVHubIndexRecords;

// The owner of the Hub database "hub.sqlite" and the only way into it: it
// opens the file (restoring the legacy backup "hubbackuped.sqlite" when the
// database is missing), runs the schema batch (ORVHubDatabaseSchema) at every
// opening, and holds the one serial database queue on which every read and
// write of the Hub database runs, from any thread, one block at a time.
//
// Records (ORVHubModelPersistence) are written and loaded through persist...
// and refresh: the record's own write or load runs on the queue with the
// queue's database, and the record's entry in the user-content index
// "hub.idx" is then set or, for a record deleted locally, removed. After
// every tenth counted write or load the connection is closed and reopened
// (it bounds the memory a long sync gathers), except in guide editions,
// whose connection holds the attached station table, and while batches are
// open (see Batch).
//
// It also keeps the place cache (ORVHubPlaceCacheWriter), the access token
// of the Hub keys in the secret store "secrets.json" of the storage directory
// (the "AccessKey" row keeps the installation id), the two search indexes, and
// it resets the tables or replaces the whole database at a log-out.
//
// Threads: any thread may call; every operation that enters the queue blocks
// until its block has run. A block runs on the queue's own thread; code
// inside a block must not call the operations of this class that enter the
// queue (records receive the database as an argument for that reason). The
// ORVMap class-wide lock may be held when inDatabase is called; a block never
// takes it. The place cache writer holds the connection's lock.
class ORVHubPersistController final : public ORVHubRecordStore, public ORVHubDatabaseAccess {
 public:
  static constexpr const char* kDatabaseFileName = "hub.sqlite";
  static constexpr const char* kBackupFileName = "hubbackuped.sqlite";
  static constexpr const char* kHubIndexFileName = "hub.idx";
  static constexpr const char* kSecretStoreFileName = "secrets.json";
  // The secret store's item of the Hub access token.
  static constexpr const char* kAccessTokenItem = "hubAccessToken";
  // A database a forced log-out keeps: "hub-kept-<seconds since 1970>.sqlite"
  // (ORVHubKeptDatabases).
  static constexpr const char* kKeptDatabasePrefix = "hub-kept-";
  // Counted writes and loads between two reopenings of the connection.
  static constexpr std::uint64_t kReopenInterval = 10;

  // The one instance, created (its database opened, its indexes set up) on
  // first use with the storage directory of ORVDocumentStorage. Any thread.
  static std::shared_ptr<ORVHubPersistController> sharedInstance();
  // Drops the instance (its queue is closed once the last user lets go); the
  // next sharedInstance() opens the database of the current storage directory.
  static void resetSharedInstanceForTesting();

  // The record classes of the two indexes and the photo index, installed at
  // start-up before the first sharedInstance(); the indexes open with the
  // classes present then (and again after each log-out).
  static void setIndexRecords(const ORVHubIndexRecords& records);
  static void setPhotoIndex(std::shared_ptr<ORVHubPhotoIndex> photoIndex);

  ~ORVHubPersistController() override;
  ORVHubPersistController(const ORVHubPersistController&) = delete;
  ORVHubPersistController& operator=(const ORVHubPersistController&) = delete;

  // --- Files ----------------------------------------------------------------

  // "hub.sqlite", "hub.idx" and the secret store in the storage directory;
  // "hubbackuped.sqlite" in the documents directory.
  const std::string& dbFileName() const { return dbFileName_; }
  const std::string& backupFileName() const { return backupFileName_; }
  const std::string& hubIdxFileName() const { return hubIdxFileName_; }
  bool existHubIndexFile() const;

  // --- The queue --------------------------------------------------------------

  base::DatabaseQueue& queue() { return queue_; }
  // Runs `work` on the queue with the Hub database and waits for it.
  void inDatabase(const std::function<void(base::Database&)>& work);
  void inHubDatabase(const std::function<void(base::Database&)>& work) override;
  // Opens the database unless it is open: the legacy backup rule, the
  // connection, the schema batch, then the wrapper's error logging and a page
  // cache of 0; the database file is then included in the device backup.
  void checkDB();
  // Runs the schema batch in one block on `queue`.
  static void createDB(base::DatabaseQueue& queue);

  // --- Records -------------------------------------------------------------------

  // persistDataComesFromHubStoreInBackupDBIsUserTemporary(record, false, true, false).
  void persist(ORVHubModelPersistence& record);
  void persist(ORVHubObject& record);
  void persistDataComesFromHub(ORVHubModelPersistence& record, bool dataComesFromHub);
  // Writes the record: its persistDeleteModeLastDBCommand on the queue with
  // `dataComesFromHub` as delete mode and 0 as last command (the result is
  // not passed on); then, unless `isUserTemporary`, its index entry is set
  // (removed when the record was in state 2 before the write), or the entry
  // the record no longer wants is removed (staleIndexableUID), and a
  // background publish starts when publishing is on. `storeInBackupDB` has
  // no effect.
  void persistDataComesFromHubStoreInBackupDBIsUserTemporary(ORVHubModelPersistence& record,
                                                             bool dataComesFromHub,
                                                             bool storeInBackupDB,
                                                             bool isUserTemporary);
  // persist() on the background pool; the pending write keeps the record.
  void persistAsync(std::shared_ptr<ORVHubModelPersistence> record);
  // Loads the record: its refresh() on the queue.
  void refresh(ORVHubModelPersistence& record);

  // Runs one statement with bound arguments on the queue; false on failure
  // (logged).
  bool executeUpdateWithArgs(const std::string& sql, const base::SqlArgs& args);
  // With `onlyBackupDB` nothing runs and the answer is false.
  bool executeUpdateWithArgsOnlyBackupDB(const std::string& sql, const base::SqlArgs& args,
                                         bool onlyBackupDB);

  // Writes and loads since the connection was last reopened.
  std::uint64_t persistCounter() const { return persistCounter_.load(); }
  // How often the connection was reopened (diagnostics and tests).
  std::uint64_t reopenCountForTesting() const { return reopenCount_.load(); }
  // Counts the times the rows of the store were replaced as a whole (a
  // log-out's new database, a reset of the tables): a row id read before the
  // count changed may name another row now, or none.
  std::uint64_t storeGeneration() const { return storeGeneration_.load(); }

  // --- Batches -------------------------------------------------------------------

  // Rows a batch changes before it commits them and goes on in a new
  // transaction. A first sync of 10,000 records changes about 14,000 rows
  // (a database of about 1.2 MB): one commit and one disk sync. The batch
  // keeps the changed pages in memory until it commits (a few MB at most).
  static constexpr std::int64_t kBatchRows = 20000;
  // Tests make batches smaller (0: back to kBatchRows).
  void setBatchRowsForTesting(std::int64_t rows) { batchRowsForTesting_.store(rows); }

  // Many writes of one thread in few transactions. While a Batch is open on
  // a thread, that thread's blocks on the queue run in one transaction of the
  // queue's connection, committed each time kBatchRows rows have changed and
  // when the thread's outermost Batch ends; without it every statement is a
  // transaction (and a disk sync) of its own. The connection is not reopened
  // while batches are open; a reopening that fell due meanwhile follows the
  // last one's end.
  //
  // Other threads are served between two of the batch's blocks as ever, but
  // never inside its transaction: what the batch wrote so far is committed
  // before another thread's block runs, so that block's writes commit on
  // their own and a batch that fails to commit never takes them along. A
  // commit that fails is rolled back and logged, and the batch's end reports
  // it. A kill keeps all or nothing of each commit. A Batch opened inside
  // another on the same thread joins it.
  //
  // Opened and ended on one thread, outside any block of the queue.
  class Batch {
   public:
    explicit Batch(std::shared_ptr<ORVHubPersistController> store);
    // Ends the batch when end() was not called (a failed commit is then only logged).
    ~Batch();
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;
    // Ends the batch; the thread's outermost one commits. True when no row
    // the batch wrote was lost to a failed commit (the rows of a batch inside
    // another are committed by the outer one, whose end tells).
    bool end();

   private:
    std::shared_ptr<ORVHubPersistController> store_;
    std::uint64_t failuresAtStart_ = 0;
    bool open_ = true;
  };

  // --- The place cache ---------------------------------------------------------------

  // Loads the place's lazily read values (ORVHubPlaceCacheWriter::loadPlace),
  // then writes its row on the queue with persistMapObjectInCacheDeleteModelDbLastCommand.
  // `deleteModel`: the place came from the Hub. The backup flag has no effect.
  void persistMapObjectInCacheDeleteModelStoreInBackupDB(ORVGenericMapObject& place,
                                                         bool deleteModel,
                                                         bool storeInBackupDB) override;
  // The place cache writer for records inside their own block on the queue
  // (`db` is the queue's): writes the place as it stands (load it first,
  // outside the queue, to have its details), marks the local data changed
  // when written, and sets the place's pin entry in "hub.idx". Returns the
  // writer's result code; `lastCommand` is not used.
  int persistMapObjectInCacheDeleteModelDbLastCommand(ORVGenericMapObject& place, bool deleteModel,
                                                      base::Database& db, int lastCommand);
  // The "hub.idx" entry of a place: a pin for a private place, else null.
  std::shared_ptr<QXIndexable> getIndexable(const ORVGenericMapObject& place) const;

  // --- Indexes ---------------------------------------------------------------------

  std::shared_ptr<QXIndex> categoryIndex() override;
  std::shared_ptr<QXIndex> hubIndexFile() override;
  // Whether a change of a "hub.idx" entry starts a background publish (true
  // at creation; the apply of pulled changes turns it off meanwhile).
  bool publishChangesToHubIndexFile() const { return publishChanges_.load(); }
  void setPublishChangesToHubIndexFile(bool publish) { publishChanges_.store(publish); }
  // Opens the category index of the application package ("category_names.idx")
  // and "hub.idx" with the installed record classes.
  void initQuarrix();

  // --- Keys ------------------------------------------------------------------------

  // Stores the access token in the secret store, then, on the queue, replaces
  // the "AccessKey" row by one with the installation id and the time of
  // storing (its token column NULL).
  void persistKeysInstallationUUID(const std::string& accessToken,
                                   const std::string& installationUUID);
  // The access token of the secret store, or nothing.
  std::optional<std::string> storedAccessToken() const;
  bool storeAccessToken(const std::string& accessToken);
  // The secret store of the storage directory (the Hub token and other keys).
  crypto::SecretStore& secretStore() { return secrets_; }

  // --- Reset and log-out -----------------------------------------------------------

  // resetAllTablesInQueue(full, queue()).
  void resetAllTables(bool full);
  // On `queue`: deletes the rows of the user's account (ratings, follows,
  // messages, features, the access keys with the stored token, old usage);
  // `full` also the lists, memberships, attributes, annotations, the place
  // cache and every user, otherwise the self user is blanked and the other
  // users deleted; and the controller row. Failures are not reported.
  void resetAllTablesInQueue(bool full, base::DatabaseQueue& queue);
  // Replaces the Hub database by an empty one: the connection is closed,
  // "hub.sqlite" (with its "-journal", "-wal" and "-shm" files),
  // "hubbackuped.sqlite", "hub.idx" and the stored token are deleted, a new
  // database is made, the indexes are set up again, the keys are made again
  // (a new token, the same installation id) and the photo index reloads.
  // Other threads' blocks wait and then see the new database.
  void logout();
  // The same for a log-out the Hub forces (a blocked or deleted account):
  // the old database is first kept aside as "hub-kept-<seconds>.sqlite"
  // (mode 0600, excluded from the backup), so that nothing unsent is lost;
  // then the kept copies without unsent changes are rotated
  // (ORVHubKeptDatabases::rotate).
  void logoutKeepingDatabase();

  // Gives agreement ratings the place of the rating they agree with.
  void setMapObjectForAgreedRecommendation();
  void setMapObjectForAgreedRecommendation(base::DatabaseQueue& queue);

  // --- ORVHubRecordStore ----------------------------------------------------------

  // A record of the place model: written as persist() writes a Hub record;
  // anything that is not a Hub record is refused (logged).
  void persist(ORVHubRecord& record) override;

 private:
  ORVHubPersistController();
  // The legacy backup: restored into a missing database, then removed.
  void restoreLegacyBackup();
  // Opens the connection and runs the batch; inside a block on the queue.
  void openAndCreate(base::Database& db);
  // Runs `work` on the queue, keeping count of the blocks entered inside
  // one another (a block entered from inside a block runs inline).
  void run(const std::function<void(base::Database&)>& work);
  // run() on the own queue; another queue's inDatabase otherwise.
  void inQueue(base::DatabaseQueue& queue, const std::function<void(base::Database&)>& work);
  // Counts a write or load made in the current block and reopens the
  // connection at every kReopenInterval-th (not in guide editions, not in a
  // nested block).
  void countAndReopen(base::Database& db);
  void reopen(base::Database& db);
  // The batch's side of an outermost block, before and after its work: a
  // batching thread's block opens the transaction and commits it once
  // kBatchRows rows have changed; another thread's block first gets what the
  // batch wrote committed.
  void enterBlock(base::Database& db, std::thread::id caller);
  void leaveBlock(base::Database& db);
  bool isBatching(std::thread::id thread) const;
  // Commits the batch's transaction; a failure is rolled back, logged and counted.
  bool commitBatch(base::Database& db);
  // The batch's transaction was ended by someone else (the connection was
  // closed): its rows are lost; logged and counted.
  void batchTransactionLost();
  std::uint64_t beginBatch();
  bool endBatch(std::uint64_t failuresAtStart);
  // Sets or removes an entry of "hub.idx" and publishes when publishing is on.
  void updateHubIndex(const std::shared_ptr<QXIndexable>& entry, bool remove);
  // Removes the entry of that unique id from "hub.idx" and publishes when
  // publishing is on.
  void removeHubIndexEntry(const std::string& uid);
  // Applies the change to "hub.idx" when it is open (a failure is logged).
  void changeHubIndex(const std::function<void(QXIndex&)>& change);
  void logoutAndKeep(bool keepDatabase);
  void keepDatabaseAside();

  const std::string dbFileName_;
  const std::string backupFileName_;
  const std::string hubIdxFileName_;
  const bool guideApp_;
  crypto::SecretStore secrets_;
  base::DatabaseQueue queue_;
  std::atomic<bool> opened_{false};
  std::atomic<bool> publishChanges_{true};
  std::atomic<std::uint64_t> persistCounter_{0};
  std::atomic<std::uint64_t> reopenCount_{0};
  std::atomic<std::uint64_t> storeGeneration_{0};
  int blockDepth_ = 0;  // touched only on the queue's thread

  // The open batches; touched only inside blocks on the queue.
  struct BatchState {
    // Each batching thread with the number of its open Batches.
    std::vector<std::pair<std::thread::id, int>> threads;
    // Whether the batch's transaction is open on the connection.
    bool transaction = false;
    // The connection's total of changed rows when the transaction began.
    std::int64_t changesAtBegin = 0;
    // Commits that failed (or transactions lost) since the controller was made.
    std::uint64_t failedCommits = 0;
  };
  BatchState batch_;
  std::atomic<std::int64_t> batchRowsForTesting_{0};

  mutable base::Mutex indexMutex_;
  std::shared_ptr<QXIndex> categoryIndex_ ORV_GUARDED_BY(indexMutex_);
  std::shared_ptr<QXIndex> hubIndexFile_ ORV_GUARDED_BY(indexMutex_);
};
