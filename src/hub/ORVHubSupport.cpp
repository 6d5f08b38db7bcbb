/*
 * Sends a snapshot of the Hub database to the support store. The asynchronous entry runs the
 * blocking one on a background queue and posts its outcome to the main run loop. The blocking one
 * checks the settings, takes the upload lock, copies the database inside the Hub queue, uploads
 * the copy and removes it whether or not the upload worked.
 */
#include "hub/ORVHubSupport.h"

#include <cmath>
#include <memory>
#include <utility>

#include <sqlite3.h>

#include "hub/ORVHubObjectController.h"
#include "hub/ORVHubPersistController.h"
#include "hub/ORVHubUser.h"
#include "hub/ORVS3Upload.h"
#include "platform/base/Clock.h"
#include "platform/base/Database.h"
#include "platform/base/Files.h"
#include "platform/base/Log.h"
#include "platform/base/Mutex.h"
#include "platform/base/RunLoop.h"
#include "platform/base/SerialQueue.h"

namespace {

constexpr const char* kHubSupportLog = "hub.support";

// One upload at a time: they share the copy's file name.
base::Mutex& supportUploadMutex() {
  static base::Mutex mutex;
  return mutex;
}

// SQLite keeps its side files under the database's name plus a suffix. One left from an earlier
// run could be taken as belonging to a new copy, so all four names go together.
void removeSupportCopy(const std::string& path) {
  for (const char* suffix : {"", "-journal", "-wal", "-shm"}) {
    const std::string file = path + suffix;
    if (base::files::exists(file)) base::files::removeAll(file);
  }
}

}  // namespace

// Hub id 42 and second 1700000000 give "42/hub-1700000000.sqlite".
std::string ORVHubSupport::objectKey(std::int64_t hubId, std::int64_t seconds) {
  return std::to_string(hubId) + "/hub-" + std::to_string(seconds) + ".sqlite";
}

base::Status ORVHubSupport::copyHubDatabase(const std::string& path) {
  removeSupportCopy(path);
  // Starts as a failure, so a block that does not run is not taken for a finished copy.
  base::Status status = base::Status::failure("the Hub database could not be copied");
  ORVHubPersistController::sharedInstance()->inDatabase([&](base::Database& db) {
    base::LockGuard connection(db.mutex());
    if (!db.handle()) {
      status = base::Status::failure("the Hub database is not open");
      return;
    }
    // The copy holds all the user's content, as the database does.
    base::files::createFileIfMissing(path, base::files::kOwnerOnlyFileMode);
    sqlite3* copy = nullptr;
    int rc =
        sqlite3_open_v2(path.c_str(), &copy, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc == SQLITE_OK) {
      sqlite3_backup* backup = sqlite3_backup_init(copy, "main", db.handle(), "main");
      if (!backup) {
        // When no backup object could be made, SQLite leaves the reason in the destination
        // connection.
        rc = sqlite3_errcode(copy);
      } else {
        // One step copies every page; finish reports an I/O or memory failure of it.
        const int step = sqlite3_backup_step(backup, -1);
        rc = sqlite3_backup_finish(backup);
        // Finish can report success after a step that stopped on a busy or locked database. The
        // step's own code is kept then, so a partial copy counts as a failure.
        if (rc == SQLITE_OK && step != SQLITE_DONE) rc = step;
      }
    }
    if (rc == SQLITE_OK) {
      status = {};
    } else {
      status = base::Status::failure(std::string("the Hub database could not be copied: ") +
                                     sqlite3_errstr(rc));
    }
    // A failed open can still leave a handle that must be closed; closing null does nothing.
    sqlite3_close(copy);
  });
  if (!status) removeSupportCopy(path);
  return status;
}

base::Status ORVHubSupport::storeHubDatabaseOnS3Now(std::string* objectKeyOut) {
  // Settings first: while the store is not set up nothing is copied or sent.
  if (auto store = ORVS3Upload::configuredStore(); !store) {
    base::logWarning(kHubSupportLog) << store.error();
    return store.status();
  }
  base::LockGuard lock(supportUploadMutex());
  const auto hub = ORVHubPersistController::sharedInstance();
  const auto user = ORVHubObjectController::sharedInstance()->activeUser();
  const std::int64_t hubId = user ? user->hubID().value_or(0) : 0;
  const auto seconds = static_cast<std::int64_t>(std::floor(base::clock().now()));
  const std::string key = objectKey(hubId, seconds);
  // Handed out before the copy starts, so the caller has the key even when the copy or the upload
  // fails.
  if (objectKeyOut) *objectKeyOut = key;

  const std::string copy =
      base::files::join(hub->dbFileName().substr(0, hub->dbFileName().rfind('/')), kCopyFileName);
  base::Status status = copyHubDatabase(copy);
  if (status) status = ORVS3Upload::uploadFile(copy, key);
  removeSupportCopy(copy);
  if (status) {
    base::logInfo(kHubSupportLog) << "the Hub database went to support as " << key;
  } else {
    base::logWarning(kHubSupportLog) << "support upload failed: " << status.error();
  }
  return status;
}

void ORVHubSupport::storeHubDatabaseOnS3(Completion completion) {
  base::dispatchGlobal(
      base::QueuePriority::Background, [completion = std::move(completion)]() mutable {
        std::string key;
        base::Status status = storeHubDatabaseOnS3Now(&key);
        base::RunLoop::main().post(
            [completion = std::move(completion), status = std::move(status), key = std::move(key)] {
              if (completion) completion(status, key);
            });
      });
}
