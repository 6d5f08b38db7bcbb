#pragma once

#include <cstdint>
#include <memory>

#include <nlohmann/json_fwd.hpp>

#include "hub/ORVHubObject.h"
#include "platform/base/Mutex.h"

// Which Hub notifications reach the user, per kind: each setting is a
// two-bit set, 1 e-mail and 2 phone (push), so 0 none and 3 both. One record,
// row 1 of the Hub table Notification_Setting, exchanged with the Hub by the
// sync: sent while changed (state not 0), fetched while unchanged.
//
// A setter that changes a value marks the record changed (state 3), which
// stores it at once (the record's delay is 0) and marks the local data
// changed. pushToHub asks the sync for a forced push 5 s after the last call.
//
// Threads: any thread for the values (under the record's lock); loading and
// storing enter the Hub database queue, so never call them, the setters or a
// first sharedInstance on it (a first use there gets the defaults and loads
// the row from the background pool); pushToHub on the main thread.
class ORVHubNotificationSetting : public ORVHubObject {
 public:
  // The bits of a setting.
  static constexpr std::int32_t kEmail = 1;
  static constexpr std::int32_t kPhone = 2;
  // The delay between the last pushToHub and the forced push.
  static constexpr double kPushDelaySeconds = 5.0;

  ORVHubNotificationSetting();
  ~ORVHubNotificationSetting() override;

  // The one record, made on first use with initEmptySettings.
  static std::shared_ptr<ORVHubNotificationSetting> sharedInstance();
  // The defaults (3, 3, 3, 3, 0, 2, 3; local id 1, state 1), replaced by a
  // stored row 1 when there is one; then stored, and every later change is
  // stored at once. Also resets the record at log-out: the newsletter goes
  // back to 0 too, so that one account's subscription is never sent for the
  // next one.
  static void initEmptySettings();
  // Drops the record; the next sharedInstance makes and loads it afresh.
  static void resetSharedInstanceForTesting();

  // The seven settings under their Hub keys ("newFollower", "ratAgree",
  // "FBJoin", "TWJoin", "newsletter", "newspromotion", "imageLike").
  nlohmann::json hubValues() const;

  std::int32_t newFollower() const;
  void setNewFollower(std::int32_t value);
  std::int32_t ratingAgree() const;
  void setRatingAgree(std::int32_t value);
  std::int32_t fbJoined() const;
  void setFbJoined(std::int32_t value);
  std::int32_t twJoined() const;
  void setTwJoined(std::int32_t value);
  std::int32_t newsLetter() const;
  void setNewsLetter(std::int32_t value);
  std::int32_t newsPromotion() const;
  void setNewsPromotion(std::int32_t value);
  std::int32_t likePhoto() const;
  void setLikePhoto(std::int32_t value);

  // A setting with its phone bit toggled (0 <-> 2, 1 <-> 3), or its e-mail
  // bit toggled (0 <-> 1, 2 <-> 3): what a press of the switch makes of it.
  static std::int32_t togglePhone(std::int32_t value) { return value ^ kPhone; }
  static std::int32_t toggleEmail(std::int32_t value) { return value ^ kEmail; }

  // When the record is changed: replaces a pending upload request by one
  // kPushDelaySeconds from now on the caller's run loop (uploadSyncData).
  void pushToHub();
  // Asks the sync thread for a forced push.
  static void uploadSyncData();

  // Inserts row 1 (after an insert, or when it is missing) or updates it;
  // lastUpdated is the database's clock.
  int persistDeleteModeLastDBCommand(base::Database& db, bool deleteMode,
                                     int lastDBCommand) override;
  void refresh(base::Database& db) override;
  void setValuesFromResultSet(const base::ResultSet& row) override;

 private:
  // The one record; `made` tells whether this call made (and loaded) it.
  static std::shared_ptr<ORVHubNotificationSetting> instance(bool& made);
  // The body of initEmptySettings on this record.
  void loadEmptySettings();

  mutable base::Mutex mutex_;
  std::int32_t newFollower_ ORV_GUARDED_BY(mutex_) = 3;
  std::int32_t ratingAgree_ ORV_GUARDED_BY(mutex_) = 3;
  std::int32_t fbJoined_ ORV_GUARDED_BY(mutex_) = 3;
  std::int32_t twJoined_ ORV_GUARDED_BY(mutex_) = 3;
  std::int32_t newsLetter_ ORV_GUARDED_BY(mutex_) = 0;
  std::int32_t newsPromotion_ ORV_GUARDED_BY(mutex_) = 2;
  std::int32_t likePhoto_ ORV_GUARDED_BY(mutex_) = 3;
};
