#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "hub/ORVHubObject.h"
#include "platform/base/Mutex.h"
#include "shell/ui/ORVTableLazyLoadService.h"

class ORVHubUser;

// A notification the Hub sent the user, stored as one row of the Hub table
// Notification: a social event about another Hub user (types 1 to 6 and 9),
// a promotion with buttons, picture and expiry (7), an unknown kind (8) or an
// invitation of the opt-in programme (10, 11). The list, the push path and
// the promotion alert work from these rows; the unread ones make the badge.
//
// The setters of pictureURL, the three button texts, userId and expiresOn
// mark the record changed (state 3, which writes it after its delay) when
// the value differs; the other setters only store the value. A notification
// leaves the table only by the expiry rule of the fetch.
//
// Each step operation records one funnel step (ORVHubNotificationFunnelStep)
// with the notification's Hub id, written at once in the Hub database queue.
//
// Threads: a record is used by one thread at a time; its fields are guarded
// by the record's lock. Loading and storing enter the Hub database queue.
class ORVHubNotification : public ORVHubObject, public ORVLazyLoadNotification {
 public:
  // Type codes.
  static constexpr std::int32_t kPromotion = 7;
  static constexpr std::int32_t kUnknownKind = 8;
  static constexpr std::int32_t kOptInPage = 10;
  static constexpr std::int32_t kOptIn = 11;

  // A new record: state 1.
  ORVHubNotification();
  ~ORVHubNotification() override;
  static std::shared_ptr<ORVHubNotification> init();
  // A record filled from the current row (also of the list's join with the
  // user table; the caller sets the user).
  static std::shared_ptr<ORVHubNotification> initWithResultSet(const base::ResultSet& row);

  // --- Fields ---------------------------------------------------------------------

  int type() const override;
  void setType(std::int32_t type);
  // 0 unread, 1 read.
  std::int64_t status() const;
  void setStatus(std::int64_t status);
  std::string message() const;
  void setMessage(std::string message);
  std::int64_t mapObjId() const;
  void setMapObjId(std::int64_t id);
  std::int64_t textId() const;
  void setTextId(std::int64_t id);
  // Seconds since 1970.
  std::int64_t created() const;
  void setCreated(std::int64_t seconds);
  std::int64_t recommendationId() const;
  void setRecommendationId(std::int64_t id);
  std::optional<std::string> pictureURL() const override;
  void setPictureURL(std::optional<std::string> url);
  std::optional<std::string> btnCancelText() const;
  void setBtnCancelText(std::optional<std::string> text);
  std::optional<std::string> btnOKText() const;
  void setBtnOKText(std::optional<std::string> text);
  std::optional<std::string> btnOKURL() const;
  void setBtnOKURL(std::optional<std::string> url);
  // The downloaded picture's bytes; written with the row, never read back.
  std::optional<std::string> picture() const;
  void setPicture(std::optional<std::string> bytes);
  std::optional<std::int64_t> userId() const;
  void setUserId(std::optional<std::int64_t> id);
  // Seconds since 1970; none: it does not expire.
  std::optional<std::int64_t> expiresOn() const;
  void setExpiresOn(std::optional<std::int64_t> seconds);

  // The user the notification is about: the one set, else loaded from
  // userId on first use (enters the Hub queue); null without userId.
  std::shared_ptr<ORVHubUser> user();
  void setUser(std::shared_ptr<ORVHubUser> user);

  // --- Derived values ---------------------------------------------------------------

  // status is 1.
  bool read() const;
  // The picture decoded; null without pictureURL or picture.
  ui::Image image() const override;
  bool hasPicture() const override;

  // --- Read mark and funnel steps -----------------------------------------------------

  // status 1 (no changed mark) and step 7; does not store the record.
  void markAsRed();
  void logOpenBySwipeInMessageCenter();                   // step 3
  void logShownOnDeviceAfterSwipeInMessageCenter();       // step 4
  void logShownOnDeviceWhenTappingInNotifcationsInApp();  // step 5
  void logRead();                                         // step 7
  void logTappedButton1();                                // step 8
  void logTappedButton2();                                // step 9
  void logShownAfterSync();                               // step 10

  // --- Persistence ------------------------------------------------------------------

  // Updates the row of the local id (else of the Hub id) when it exists,
  // otherwise inserts all seventeen columns.
  int persistDeleteModeLastDBCommand(base::Database& db, bool deleteMode,
                                     int lastDBCommand) override;
  // Reloads by local id, else by Hub id; unchanged when no row is found.
  void refresh(base::Database& db) override;
  void setValuesFromResultSet(const base::ResultSet& row) override;

 private:
  mutable base::Mutex mutex_;
  std::int32_t type_ ORV_GUARDED_BY(mutex_) = 0;
  std::int64_t status_ ORV_GUARDED_BY(mutex_) = 0;
  std::string message_ ORV_GUARDED_BY(mutex_);
  std::int64_t mapObjId_ ORV_GUARDED_BY(mutex_) = 0;
  std::int64_t textId_ ORV_GUARDED_BY(mutex_) = 0;
  std::int64_t created_ ORV_GUARDED_BY(mutex_) = 0;
  std::int64_t recommendationId_ ORV_GUARDED_BY(mutex_) = 0;
  std::optional<std::string> pictureURL_ ORV_GUARDED_BY(mutex_);
  std::optional<std::string> btnCancelText_ ORV_GUARDED_BY(mutex_);
  std::optional<std::string> btnOKText_ ORV_GUARDED_BY(mutex_);
  std::optional<std::string> btnOKURL_ ORV_GUARDED_BY(mutex_);
  std::optional<std::string> picture_ ORV_GUARDED_BY(mutex_);
  std::optional<std::int64_t> userId_ ORV_GUARDED_BY(mutex_);
  std::optional<std::int64_t> expiresOn_ ORV_GUARDED_BY(mutex_);
  std::shared_ptr<ORVHubUser> user_ ORV_GUARDED_BY(mutex_);
};
