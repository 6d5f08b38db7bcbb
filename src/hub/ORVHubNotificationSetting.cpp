/*
 * Keeps one in-memory record of seven notification settings in step with row 1 of a database
 * table. The first caller builds the record, which fills itself with defaults, lets a stored row
 * replace them and is then written back. After that a setter that changes a value moves the state
 * to 3, and the base class stores the record on the calling thread because its delay is 0. The
 * persist-state mark suppresses such writes while values are being loaded. Uploading is separate:
 * pushToHub only schedules a forced sync on a run loop.
 */
#include "hub/ORVHubNotificationSetting.h"

#include <nlohmann/json.hpp>

#include "hub/ORVHubPersistController.h"
#include "hub/ORVHubSyncPolicyController.h"
#include "platform/base/Database.h"
#include "platform/base/InstalledService.h"
#include "platform/base/Log.h"
#include "platform/base/RunLoop.h"
#include "platform/base/SerialQueue.h"

namespace {

constexpr const char* kSettingLog = "hub.notifications";
constexpr std::int32_t kSettingChangedLocally = 3;
constexpr std::int64_t kSettingLocalId = 1;
// The key of the pending upload request on a run loop.
constexpr const char* kSettingUploadKey = "ORVHubNotificationSetting.upload";

struct SettingSlot {
  // Held while the record is made and loaded; never taken on the Hub queue.
  base::Mutex creation;
  base::InstalledService<ORVHubNotificationSetting> record;
};

SettingSlot& settingSlot() {
  static SettingSlot slot;
  return slot;
}

bool onHubQueue() {
  return ORVHubPersistController::sharedInstance()->queue().isCurrent();
}

}  // namespace

ORVHubNotificationSetting::ORVHubNotificationSetting() = default;
ORVHubNotificationSetting::~ORVHubNotificationSetting() = default;

// --- The one record ------------------------------------------------------------------------

std::shared_ptr<ORVHubNotificationSetting> ORVHubNotificationSetting::instance(bool& made) {
  made = false;
  SettingSlot& slot = settingSlot();
  // Once a record is installed, callers return here without touching the creation mutex.
  if (auto existing = slot.record.get()) return existing;
  if (onHubQueue()) {
    // Loading would wait for the queue this block holds: the defaults now,
    // the stored row from the background pool.
    base::logError(kSettingLog) << "notification settings first used on the Hub queue";
    auto fresh = std::make_shared<ORVHubNotificationSetting>();
    // Another thread may have installed a record meanwhile. Only the caller whose own record went
    // in schedules the load, so a losing record is dropped unloaded.
    auto installed = slot.record.installIfEmpty(fresh);
    if (installed == fresh) {
      base::dispatchGlobal(base::QueuePriority::Background,
                           [fresh] { fresh->loadEmptySettings(); });
    }
    return installed;
  }
  base::MutexLock lock(slot.creation);
  // A second look under the lock: a thread that waited here finds the record the previous holder
  // installed and does not load another.
  if (auto existing = slot.record.get()) return existing;
  auto fresh = std::make_shared<ORVHubNotificationSetting>();
  // Loading comes before installing, so on this path other threads cannot pick up a record that
  // still holds bare defaults.
  fresh->loadEmptySettings();
  auto installed = slot.record.installIfEmpty(fresh);
  // The Hub queue branch installs without taking the creation lock, so this install can still
  // lose; made is true only when the fresh record won.
  made = installed == fresh;
  return installed;
}

std::shared_ptr<ORVHubNotificationSetting> ORVHubNotificationSetting::sharedInstance() {
  bool made = false;
  return instance(made);
}

void ORVHubNotificationSetting::initEmptySettings() {
  bool made = false;
  auto record = instance(made);
  // A record made by this very call has just been loaded; loading it again would only repeat the
  // database work.
  if (!made) record->loadEmptySettings();
}

void ORVHubNotificationSetting::resetSharedInstanceForTesting() {
  base::RunLoop::main().cancelPerforms(kSettingUploadKey);
  settingSlot().record.reset();
}

void ORVHubNotificationSetting::loadEmptySettings() {
  // With the mark set, setCurrentState below neither flags the local data as changed nor starts a
  // write of the bare defaults.
  setPersisted(true);
  {
    // The fields are assigned directly because the setters would move the state to 3, making
    // defaults look like a user's change.
    base::MutexLock lock(mutex_);
    newFollower_ = 3;
    ratingAgree_ = 3;
    fbJoined_ = 3;
    twJoined_ = 3;
    newsLetter_ = 0;
    newsPromotion_ = 2;
    likePhoto_ = 3;
  }
  // The id has to be set before the refresh: refresh(db) selects by it and returns early without
  // one.
  setId(kSettingLocalId);
  setCurrentState(1);
  setPersisted(false);
  const auto hub = ORVHubPersistController::sharedInstance();
  hub->refresh(*this);
  hub->persistDataComesFromHubStoreInBackupDBIsUserTemporary(*this, false, false, false);
  // Replaces the base delay of 10 s, so triggerPersist takes its immediate branch from now on.
  setDelay(0);
}

// --- Values ----------------------------------------------------------------------------------

#define ORV_SETTING_FIELD(getter, setter, member)              \
  std::int32_t ORVHubNotificationSetting::getter() const {     \
    base::MutexLock lock(mutex_);                              \
    return member;                                             \
  }                                                            \
  void ORVHubNotificationSetting::setter(std::int32_t value) { \
    {                                                          \
      base::MutexLock lock(mutex_);                            \
      if (member == value) return;                             \
      member = value;                                          \
    }                                                          \
    setCurrentState(kSettingChangedLocally);                   \
  }

// Each setter compares and assigns under the lock but releases it before setCurrentState, since
// the write that follows locks the same mutex to read the fields. For example,
// setNewFollower(togglePhone(3)) stores 1 and sets state 3; setting 1 again returns early with no
// write. The value's range is not checked here.
ORV_SETTING_FIELD(newFollower, setNewFollower, newFollower_)
ORV_SETTING_FIELD(ratingAgree, setRatingAgree, ratingAgree_)
ORV_SETTING_FIELD(fbJoined, setFbJoined, fbJoined_)
ORV_SETTING_FIELD(twJoined, setTwJoined, twJoined_)
ORV_SETTING_FIELD(newsLetter, setNewsLetter, newsLetter_)
ORV_SETTING_FIELD(newsPromotion, setNewsPromotion, newsPromotion_)
ORV_SETTING_FIELD(likePhoto, setLikePhoto, likePhoto_)
#undef ORV_SETTING_FIELD

nlohmann::json ORVHubNotificationSetting::hubValues() const {
  // One lock spans all seven reads, so the upload cannot mix values from before and after a
  // concurrent setter.
  base::MutexLock lock(mutex_);
  return {{"newFollower", newFollower_}, {"ratAgree", ratingAgree_},
          {"FBJoin", fbJoined_},         {"TWJoin", twJoined_},
          {"newsletter", newsLetter_},   {"newspromotion", newsPromotion_},
          {"imageLike", likePhoto_}};
}

// --- Upload ----------------------------------------------------------------------------------

void ORVHubNotificationSetting::pushToHub() {
  if (currentState() == 0) return;
  base::RunLoop* loop = base::RunLoop::current();
  if (!loop) loop = &base::RunLoop::main();
  // Restarts the wait: calls at 0 s and 3 s on the same loop lead to one push at 8 s.
  loop->cancelPerforms(kSettingUploadKey);
  loop->performAfter(kSettingUploadKey, kPushDelaySeconds, [] { uploadSyncData(); });
}

void ORVHubNotificationSetting::uploadSyncData() {
  ORVHubSyncPolicyController::forcedAsyncPushToHub();
}

// --- Persistence -----------------------------------------------------------------------------

int ORVHubNotificationSetting::persistDeleteModeLastDBCommand(base::Database& db, bool,
                                                              int lastDBCommand) {
  const std::int64_t localId = id().value_or(kSettingLocalId);
  const bool exists =
      db.query("select notif_set_id from NOTIFICATION_SETTING where notif_set_id=?", {localId})
          .next();
  base::SqlArgs values;
  {
    base::MutexLock lock(mutex_);
    // The order must match the column order in both statements below, as the placeholders are
    // bound by position.
    values = {newFollower_, ratingAgree_,   fbJoined_, twJoined_,
              newsLetter_,  newsPromotion_, likePhoto_};
  }
  values.emplace_back(currentState());
  // A missing row forces an insert even if the last command was an update, which would otherwise
  // match no row.
  const bool insert = lastDBCommand == kPersistInserted || !exists;
  bool written = false;
  if (insert) {
    // The insert names the id column first, so the id goes in front: id, seven settings and state
    // fill the nine placeholders.
    values.insert(values.begin(), base::SqlValue(localId));
    written = db.update(
        "insert or replace into NOTIFICATION_SETTING (notif_set_id, newFollower, ratingAgree, "
        "fbJoined, twJoined,newsLetter,newsPromotion,likePhoto,persistState, lastupdated)  "
        "values (?,?,?,?,?,?,?,?,?, strftime('%s','now'))",
        values);
  } else {
    // Here the id belongs to the where clause, the last placeholder, so it goes at the end.
    values.emplace_back(localId);
    written = db.update(
        "update NOTIFICATION_SETTING set newFollower=?, ratingAgree=?, fbJoined=?, "
        "twJoined=?,newsLetter=?,newsPromotion=?,likePhoto=?, persistState=?, "
        "lastupdated=strftime('%s','now') where notif_set_id=?",
        values);
  }
  if (!written) {
    base::logError(kSettingLog) << "notification settings not stored: " << db.lastErrorMessage();
    return kPersistFailed;
  }
  return insert ? kPersistInserted : kPersistUpdated;
}

void ORVHubNotificationSetting::refresh(base::Database& db) {
  const auto localId = id();
  if (!localId) return;
  auto rows = db.query("select * from NOTIFICATION_SETTING where notif_set_id=?", {*localId});
  // Without a stored row the values already in memory stay, which is how the defaults survive a
  // first start.
  if (rows.next()) setValuesFromResultSet(rows);
}

void ORVHubNotificationSetting::setValuesFromResultSet(const base::ResultSet& row) {
  // Marks the record as loading, so restoring the stored state further down does not write the row
  // straight back.
  setPersisted(true);
  setId(row.getInt64("notif_set_id"));
  {
    // The columns are TEXT by their declaration; the values are integers.
    base::MutexLock lock(mutex_);
    newFollower_ = row.intValue("newFollower");
    ratingAgree_ = row.intValue("ratingAgree");
    fbJoined_ = row.intValue("fbJoined");
    twJoined_ = row.intValue("twJoined");
    newsLetter_ = row.intValue("newsLetter");
    newsPromotion_ = row.intValue("newsPromotion");
    likePhoto_ = row.intValue("likePhoto");
  }
  // Must run before the mark is cleared; otherwise a stored state differing from the current one
  // would count as a new local change.
  setCurrentState(row.intValue("persistState"));
  setPersisted(false);
}
