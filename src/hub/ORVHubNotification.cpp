/*
 * Keeps one notification in memory and moves it to and from its row in the table Notification.
 * Rows come in through setValuesFromResultSet, which initWithResultSet and refresh share, and go
 * out through persistDeleteModeLastDBCommand, which updates or inserts. mutex_ guards the fields
 * declared in this class; the ids and the persist state go through inherited accessors, called
 * outside that lock. Loading the user, decoding the picture and running the SQL also happen with
 * the lock released, on copied values. The log methods leave the record as it is and pass its Hub
 * id to the funnel step's record().
 */
#include "hub/ORVHubNotification.h"

#include <utility>

#include "hub/ORVHubNotificationFunnelStep.h"
#include "hub/ORVHubUser.h"
#include "platform/base/Database.h"
#include "platform/base/Log.h"
#include "platform/gfx/ImageIO.h"

namespace {

constexpr const char* kNotificationLog = "hub.notifications";
// A promotion's picture: the Hub's pictures are of screen size.
constexpr std::int64_t kMaxPicturePixels = 4096LL * 4096LL;
constexpr std::int32_t kChangedLocally = 3;

}  // namespace

ORVHubNotification::ORVHubNotification() {
  // State 1 is set between the two setPersisted calls so that it does not count as a change: a
  // record just made must not start a delayed write of itself.
  setPersisted(true);
  setCurrentState(1);
  setPersisted(false);
}

ORVHubNotification::~ORVHubNotification() = default;

std::shared_ptr<ORVHubNotification> ORVHubNotification::init() {
  return std::make_shared<ORVHubNotification>();
}

std::shared_ptr<ORVHubNotification> ORVHubNotification::initWithResultSet(
    const base::ResultSet& row) {
  // The new object starts in state 1, but the row's own state replaces it: a row stored in state 3
  // comes back as 3.
  auto notification = std::make_shared<ORVHubNotification>();
  notification->setValuesFromResultSet(row);
  return notification;
}

// --- Fields ----------------------------------------------------------------------------

#define ORV_PLAIN_FIELD(Type, getter, setter, member) \
  Type ORVHubNotification::getter() const {           \
    base::MutexLock lock(mutex_);                     \
    return member;                                    \
  }                                                   \
  void ORVHubNotification::setter(Type value) {       \
    base::MutexLock lock(mutex_);                     \
    member = std::move(value);                        \
  }

int ORVHubNotification::type() const {
  base::MutexLock lock(mutex_);
  return type_;
}
void ORVHubNotification::setType(std::int32_t type) {
  base::MutexLock lock(mutex_);
  type_ = type;
}
// These setters leave the persist state alone, so a new value reaches the row only when something
// else stores the record. The getters return copies, which stay valid once the lock is released.
ORV_PLAIN_FIELD(std::int64_t, status, setStatus, status_)
ORV_PLAIN_FIELD(std::string, message, setMessage, message_)
ORV_PLAIN_FIELD(std::int64_t, mapObjId, setMapObjId, mapObjId_)
ORV_PLAIN_FIELD(std::int64_t, textId, setTextId, textId_)
ORV_PLAIN_FIELD(std::int64_t, created, setCreated, created_)
ORV_PLAIN_FIELD(std::int64_t, recommendationId, setRecommendationId, recommendationId_)
ORV_PLAIN_FIELD(std::optional<std::string>, picture, setPicture, picture_)
#undef ORV_PLAIN_FIELD

// A value that marks the record changed when it differs.
#define ORV_TRACKED_FIELD(Type, getter, setter, member) \
  Type ORVHubNotification::getter() const {             \
    base::MutexLock lock(mutex_);                       \
    return member;                                      \
  }                                                     \
  void ORVHubNotification::setter(Type value) {         \
    {                                                   \
      base::MutexLock lock(mutex_);                     \
      if (member == value) return;                      \
      member = std::move(value);                        \
    }                                                   \
    setCurrentState(kChangedLocally);                   \
  }

ORV_TRACKED_FIELD(std::optional<std::string>, pictureURL, setPictureURL, pictureURL_)
ORV_TRACKED_FIELD(std::optional<std::string>, btnCancelText, setBtnCancelText, btnCancelText_)
ORV_TRACKED_FIELD(std::optional<std::string>, btnOKText, setBtnOKText, btnOKText_)
ORV_TRACKED_FIELD(std::optional<std::string>, btnOKURL, setBtnOKURL, btnOKURL_)
ORV_TRACKED_FIELD(std::optional<std::int64_t>, userId, setUserId, userId_)
ORV_TRACKED_FIELD(std::optional<std::int64_t>, expiresOn, setExpiresOn, expiresOn_)
#undef ORV_TRACKED_FIELD

std::shared_ptr<ORVHubUser> ORVHubNotification::user() {
  std::optional<std::int64_t> localId;
  {
    base::MutexLock lock(mutex_);
    // A user already held wins over userId_; with neither, the null user_ is returned.
    if (user_ || !userId_) return user_;
    localId = userId_;
  }
  // Loaded without the lock: the load enters the Hub queue, and a store running there takes the
  // same lock in persistDeleteModeLastDBCommand, so holding it here could block both.
  auto loaded = ORVHubUser::initWithLocalID(*localId);
  base::MutexLock lock(mutex_);
  // setUser or another call may have filled user_ during the load; that user is kept and the
  // loaded one dropped, so callers share one object.
  if (!user_) user_ = std::move(loaded);
  return user_;
}

void ORVHubNotification::setUser(std::shared_ptr<ORVHubUser> user) {
  // Only the held object changes; userId_, which is what the row stores, has to be set separately.
  base::MutexLock lock(mutex_);
  user_ = std::move(user);
}

// --- Derived values --------------------------------------------------------------------

bool ORVHubNotification::read() const {
  // A status other than 1 counts as unread, 2 as well as 0.
  return status() == 1;
}

bool ORVHubNotification::hasPicture() const {
  base::MutexLock lock(mutex_);
  return picture_ && !picture_->empty();
}

ui::Image ORVHubNotification::image() const {
  std::optional<std::string> bytes;
  {
    // The bytes are copied so that decoding does not hold the lock. Without a URL there is no
    // image, even when bytes are present.
    base::MutexLock lock(mutex_);
    if (!pictureURL_) return {};
    bytes = picture_;
  }
  if (!bytes || bytes->empty()) return {};
  // A small compressed file can unpack to a huge bitmap, hence the limit of 4096 * 4096 = 16777216
  // pixels.
  return gfx::decodeImageWithinPixelLimit(*bytes, kMaxPicturePixels);
}

// --- Read mark and funnel steps ----------------------------------------------------------

void ORVHubNotification::markAsRed() {
  // The earlier status is not looked at, so a second call hands in step 7 again.
  setStatus(1);
  logRead();
}

void ORVHubNotification::logOpenBySwipeInMessageCenter() {
  // As in the log methods below, a record without a Hub id gives a step without a notification.
  // They must not be called on the Hub database queue, which record() enters itself.
  ORVHubNotificationFunnelStep::record(hubID(),
                                       ORVHubNotificationFunnelStep::kOpenedFromMessageCenter);
}
void ORVHubNotification::logShownOnDeviceAfterSwipeInMessageCenter() {
  ORVHubNotificationFunnelStep::record(hubID(),
                                       ORVHubNotificationFunnelStep::kShownAfterMessageCenter);
}
void ORVHubNotification::logShownOnDeviceWhenTappingInNotifcationsInApp() {
  ORVHubNotificationFunnelStep::record(hubID(), ORVHubNotificationFunnelStep::kTappedInList);
}
void ORVHubNotification::logRead() {
  ORVHubNotificationFunnelStep::record(hubID(), ORVHubNotificationFunnelStep::kRead);
}
void ORVHubNotification::logTappedButton1() {
  ORVHubNotificationFunnelStep::record(hubID(), ORVHubNotificationFunnelStep::kTappedButton1);
}
void ORVHubNotification::logTappedButton2() {
  ORVHubNotificationFunnelStep::record(hubID(), ORVHubNotificationFunnelStep::kTappedButton2);
}
void ORVHubNotification::logShownAfterSync() {
  ORVHubNotificationFunnelStep::record(hubID(), ORVHubNotificationFunnelStep::kShownAfterSync);
}

// --- Persistence -------------------------------------------------------------------------

int ORVHubNotification::persistDeleteModeLastDBCommand(base::Database& db, bool, int) {
  // The delete mode and the last command are ignored: the row is written in either case.
  const std::optional<std::int64_t> localId = id();
  const std::optional<std::int64_t> hubId = hubID();
  // An unset id is bound as NULL, and a comparison with NULL is never true in SQL. A record with
  // neither id therefore matches nothing and is inserted.
  const bool exists =
      db.query("select notif_id from Notification where notif_id=? or notif_hub_id=?",
               {localId, hubId})
          .next();
  std::optional<std::string> bytes;
  base::SqlArgs values;
  {
    // One hold of the lock gives the row a consistent set of values. Their order is that of the
    // first fourteen placeholders of the update; a new column must be added at the same position
    // in both.
    base::MutexLock lock(mutex_);
    bytes = picture_;
    values = {hubId,          type_,      status_,   message_,          mapObjId_,
              textId_,        created_,   userId_,   recommendationId_, pictureURL_,
              btnCancelText_, btnOKText_, btnOKURL_, expiresOn_};
  }
  const base::SqlValue pictureValue = bytes ? base::SqlValue::blob(*bytes) : base::SqlValue();
  bool written = false;
  if (exists) {
    // Picture, state and key become arguments 15, 16 and 17, matching the end of the update
    // statement.
    values.push_back(pictureValue);
    values.emplace_back(currentState());
    // With local id 12 the statement ends in "notif_id=?" bound to 12; with only Hub id 900 it
    // ends in "notif_hub_id=?" bound to 900. Only the column name is joined into the text.
    values.emplace_back(localId ? base::SqlValue(*localId) : base::SqlValue(hubId));
    const std::string key = localId ? "notif_id" : "notif_hub_id";
    written = db.update(
        "update Notification set notif_hub_id=?,  notif_type=?,notif_status=?,notif_message=?,"
        "notif_mapobj_id=?,notif_text_id=?,notif_created=?, notif_userId=?,"
        "notif_recommendationId=?, notif_pictureURL=?, notif_Btn1Text=?, notif_Btn2Text=?, "
        "notif_Btn2URL=?, notif_expires=?, picture=?, notif_persistState=? where " +
            key + "=? ",
        values);
  } else {
    // Insert order: the expiry comes after the picture.
    const base::SqlValue expires = values.back();
    // The fourteen values lose the expiry (13), gain the local id in front (14), then picture,
    // expiry and state, which makes the seventeen of the column list.
    values.pop_back();
    // NULL leaves the choice of the id to the database.
    values.insert(values.begin(), localId ? base::SqlValue(*localId) : base::SqlValue());
    values.push_back(pictureValue);
    values.push_back(expires);
    values.emplace_back(currentState());
    written = db.update(
        "insert or replace into Notification (notif_id, notif_hub_id, notif_type, notif_status, "
        "notif_message, notif_mapobj_id, notif_text_id, notif_created, notif_userId, "
        "notif_recommendationId, notif_pictureURL, notif_Btn1Text, notif_Btn2Text, "
        "notif_Btn2URL, picture, notif_expires, notif_persistState) values "
        "(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
        values);
    // Read directly after the insert, since a later insert on this connection would change it.
    // With the id set, the next store finds the row and updates it.
    if (written && !localId) setId(db.lastInsertRowId());
  }
  if (!written) {
    // A 0 in this message stands for a record without a Hub id.
    base::logError(kNotificationLog)
        << "notification " << hubId.value_or(0) << " not stored: " << db.lastErrorMessage();
    return kPersistFailed;
  }
  return exists ? kPersistUpdated : kPersistInserted;
}

void ORVHubNotification::refresh(base::Database& db) {
  // A local id without a row does not fall back to the Hub id. A record holding only a Hub id
  // gains its local id here if the row exists, which is how the fetch recognises a notification it
  // already stored.
  if (const auto localId = id()) {
    auto rows = db.query("select * from Notification where notif_id=?", {*localId});
    if (rows.next()) setValuesFromResultSet(rows);
  } else if (const auto hubId = hubID()) {
    auto rows = db.query("select * from Notification where notif_hub_id=?", {*hubId});
    if (rows.next()) setValuesFromResultSet(rows);
  }
}

void ORVHubNotification::setValuesFromResultSet(const base::ResultSet& row) {
  setPersisted(true);
  setId(row.getInt64("notif_id"));
  setHubID(row.getInt64("notif_hub_id"));
  {
    // The members are assigned directly because the tracked setters would put the record in state
    // 3.
    base::MutexLock lock(mutex_);
    type_ = static_cast<std::int32_t>(row.int64Value("notif_type"));
    status_ = row.int64Value("notif_status");
    mapObjId_ = row.int64Value("notif_mapobj_id");
    textId_ = row.int64Value("notif_text_id");
    created_ = row.int64Value("notif_created");
    recommendationId_ = row.int64Value("notif_recommendationId");
    // NULL stays none: no user to load, rather than a user of local id 0.
    userId_ = row.getInt64("notif_userId");
    message_ = row.textValue("notif_message");
    pictureURL_ = row.getText("notif_pictureURL");
    btnCancelText_ = row.getText("notif_Btn1Text");
    btnOKText_ = row.getText("notif_Btn2Text");
    btnOKURL_ = row.getText("notif_Btn2URL");
    if (const auto expires = row.getInt64("notif_expires")) expiresOn_ = expires;
  }
  // Comes after the fields and outside the lock, as in the tracked setters, so a change still
  // waiting in the row keeps its mark.
  setCurrentState(static_cast<std::int32_t>(row.int64Value("notif_persistState")));
  setPersisted(false);
}
