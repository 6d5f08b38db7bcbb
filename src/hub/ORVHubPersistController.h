#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "catalogue/model/ORVHubDatabaseAccess.h"
#include "platform/base/Database.h"

class ORVHubModelPersistence;
class ORVHubObject;

// The owner of the Hub database "hub.sqlite" and the only way into it: it
// opens the file (restoring the legacy backup "hubbackuped.sqlite" when the
// database is missing), runs the schema batch (ORVHubDatabaseSchema) at every
// opening, and holds the one serial database queue on which every read and
// write of the Hub database runs, from any thread, one block at a time.
//
// Records (ORVHubModelPersistence) are written and loaded through persist...
// and refresh: the record's own write or load runs on the queue with the
// queue's database. After every tenth counted write or load the connection is
// closed and reopened (it bounds the memory a long sync gathers), except in
// guide editions, whose connection holds the attached station table.
//
// Threads: any thread may call; every operation that enters the queue blocks
// until its block has run. A block runs on the queue's own thread; code
// inside a block must not call the operations of this class that enter the
// queue (records receive the database as an argument for that reason). The
// ORVMap class-wide lock may be held when inDatabase is called; a block never
// takes it.
class ORVHubPersistController final : public ORVHubDatabaseAccess {
 public:
  static constexpr const char* kDatabaseFileName = "hub.sqlite";
  static constexpr const char* kBackupFileName = "hubbackuped.sqlite";
  static constexpr const char* kHubIndexFileName = "hub.idx";
  // Counted writes and loads between two reopenings of the connection.
  static constexpr std::uint64_t kReopenInterval = 10;

  // The one instance, created (and its database opened) on first use with
  // the storage directory of ORVDocumentStorage. Any thread.
  static std::shared_ptr<ORVHubPersistController> sharedInstance();
  // Drops the instance (its queue is closed once the last user lets go); the
  // next sharedInstance() opens the database of the current storage directory.
  static void resetSharedInstanceForTesting();

  ~ORVHubPersistController() override;
  ORVHubPersistController(const ORVHubPersistController&) = delete;
  ORVHubPersistController& operator=(const ORVHubPersistController&) = delete;

  // --- Files ----------------------------------------------------------------

  // "hub.sqlite" and "hub.idx" in the storage directory; "hubbackuped.sqlite"
  // in the documents directory.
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
  // not passed on). `storeInBackupDB` has no effect.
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

 private:
  ORVHubPersistController();
  // The legacy backup: restored into a missing database, then removed.
  void restoreLegacyBackup();
  // Counts a write or load made in the current block and reopens the
  // connection at every kReopenInterval-th (not in guide editions).
  void countAndReopen(base::Database& db);

  const std::string dbFileName_;
  const std::string backupFileName_;
  const std::string hubIdxFileName_;
  const bool guideApp_;
  base::DatabaseQueue queue_;
  std::atomic<bool> opened_{false};
  std::atomic<std::uint64_t> persistCounter_{0};
  std::atomic<std::uint64_t> reopenCount_{0};
};
