#include "hub/ORVHubPersistController.h"

#include <filesystem>
#include <mutex>
#include <system_error>

#include "hub/ORVHubDatabaseSchema.h"
#include "hub/ORVHubObject.h"
#include "platform/base/Files.h"
#include "platform/base/Log.h"
#include "platform/base/Paths.h"
#include "platform/base/SerialQueue.h"
#include "shell/ORVAppType.h"
#include "shell/ORVDocumentStorage.h"

namespace {

constexpr const char* kLog = "hub";

std::mutex& instanceMutex() {
  static std::mutex mutex;
  return mutex;
}

std::shared_ptr<ORVHubPersistController>& instanceSlot() {
  static std::shared_ptr<ORVHubPersistController> instance;  // guarded by instanceMutex()
  return instance;
}

}  // namespace

std::shared_ptr<ORVHubPersistController> ORVHubPersistController::sharedInstance() {
  std::lock_guard lock(instanceMutex());
  auto& instance = instanceSlot();
  if (!instance) {
    instance.reset(new ORVHubPersistController());
    instance->checkDB();
  }
  return instance;
}

void ORVHubPersistController::resetSharedInstanceForTesting() {
  std::shared_ptr<ORVHubPersistController> old;
  {
    std::lock_guard lock(instanceMutex());
    old.swap(instanceSlot());
  }
}

ORVHubPersistController::ORVHubPersistController()
    : dbFileName_(base::files::join(ORVDocumentStorage::storagePath(), kDatabaseFileName)),
      backupFileName_(base::files::join(base::paths().documents, kBackupFileName)),
      hubIdxFileName_(base::files::join(ORVDocumentStorage::storagePath(), kHubIndexFileName)),
      guideApp_(ORVAppType::isGuideApp()),
      queue_("hub.database") {}

ORVHubPersistController::~ORVHubPersistController() = default;

bool ORVHubPersistController::existHubIndexFile() const {
  return base::files::exists(hubIdxFileName_);
}

void ORVHubPersistController::inDatabase(const std::function<void(base::Database&)>& work) {
  queue_.inDatabase(work);
}

void ORVHubPersistController::inHubDatabase(const std::function<void(base::Database&)>& work) {
  queue_.inDatabase(work);
}

void ORVHubPersistController::restoreLegacyBackup() {
  const bool databaseExists = base::files::exists(dbFileName_);
  const bool backupExists = base::files::exists(backupFileName_);
  if (!databaseExists && backupExists) {
    std::error_code error;
    std::filesystem::copy_file(backupFileName_, dbFileName_, error);
    if (error) base::logError(kLog) << "Could not copy backup file. Error:" << error.message();
  }
  if (backupExists) base::files::removeAll(backupFileName_);
}

void ORVHubPersistController::checkDB() {
  if (opened_.exchange(true)) return;
  restoreLegacyBackup();
  if (!queue_.open(dbFileName_)) {
    base::logError(kLog) << "the Hub database does not open: " << dbFileName_;
  }
  createDB(queue_);
  queue_.inDatabase([](base::Database& db) {
    db.setLogsErrors(true);
    db.execute("PRAGMA cache_size = 0;");
  });
  ORVDocumentStorage::removeSkipBackupAttributeToFile(dbFileName_);
}

void ORVHubPersistController::createDB(base::DatabaseQueue& queue) {
  queue.inDatabase([](base::Database& db) { ORVHubDatabaseSchema::runStartupBatch(db); });
}

void ORVHubPersistController::countAndReopen(base::Database& db) {
  if (++persistCounter_ % kReopenInterval != 0 || guideApp_) return;
  db.close();
  if (!db.open(dbFileName_)) base::logError(kLog) << "the Hub database does not reopen";
  persistCounter_.store(0);
  ++reopenCount_;
}

void ORVHubPersistController::persist(ORVHubModelPersistence& record) {
  persistDataComesFromHubStoreInBackupDBIsUserTemporary(record, false, true, false);
}

void ORVHubPersistController::persist(ORVHubObject& record) {
  persist(static_cast<ORVHubModelPersistence&>(record));
}

void ORVHubPersistController::persistDataComesFromHub(ORVHubModelPersistence& record,
                                                      bool dataComesFromHub) {
  persistDataComesFromHubStoreInBackupDBIsUserTemporary(record, dataComesFromHub, false, false);
}

void ORVHubPersistController::persistDataComesFromHubStoreInBackupDBIsUserTemporary(
    ORVHubModelPersistence& record, bool dataComesFromHub, bool, bool) {
  queue_.inDatabase([&](base::Database& db) {
    record.persistDeleteModeLastDBCommand(db, dataComesFromHub, 0);
    countAndReopen(db);
  });
}

void ORVHubPersistController::persistAsync(std::shared_ptr<ORVHubModelPersistence> record) {
  if (!record) return;
  base::dispatchGlobal(base::QueuePriority::Background,
                       [record] { ORVHubPersistController::sharedInstance()->persist(*record); });
}

void ORVHubPersistController::refresh(ORVHubModelPersistence& record) {
  queue_.inDatabase([&](base::Database& db) {
    record.refresh(db);
    countAndReopen(db);
  });
}

bool ORVHubPersistController::executeUpdateWithArgs(const std::string& sql,
                                                    const base::SqlArgs& args) {
  bool ok = false;
  queue_.inDatabase([&](base::Database& db) { ok = db.update(sql, args); });
  return ok;
}

bool ORVHubPersistController::executeUpdateWithArgsOnlyBackupDB(const std::string& sql,
                                                                const base::SqlArgs& args,
                                                                bool onlyBackupDB) {
  if (onlyBackupDB) return false;
  return executeUpdateWithArgs(sql, args);
}
