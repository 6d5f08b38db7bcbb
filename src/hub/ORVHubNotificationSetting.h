#pragma once

#include <cstdint>
#include <memory>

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
// storing enter the Hub database queue, so never call them on it; pushToHub
// on the main thread.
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
  // The defaults (3, 3, 3, 3, newsletter kept, 2, 3; local id 1, state 1),
  // replaced by a stored row 1 when there is one; then stored, and every
  // later change is stored at once. Also resets the record at log-out.
  static void initEmptySettings();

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
  mutable base::Mutex mutex_;
  std::int32_t newFollower_ ORV_GUARDED_BY(mutex_) = 3;
  std::int32_t ratingAgree_ ORV_GUARDED_BY(mutex_) = 3;
  std::int32_t fbJoined_ ORV_GUARDED_BY(mutex_) = 3;
  std::int32_t twJoined_ ORV_GUARDED_BY(mutex_) = 3;
  std::int32_t newsLetter_ ORV_GUARDED_BY(mutex_) = 0;
  std::int32_t newsPromotion_ ORV_GUARDED_BY(mutex_) = 2;
  std::int32_t likePhoto_ ORV_GUARDED_BY(mutex_) = 3;
};
