/*
 * Holds one Hub user in memory and moves it to and from the user, FollowingUser and Feature
 * tables. The values sit in values_ under valuesMutex_. Profile setters change a value, release
 * the lock and then raise the record's state, which writes it; the other setters touch memory
 * alone. Loading goes through setValuesFromResultSet, storing through
 * persistDeleteModeLastDBCommand, which also writes the follow row and the held flags. The mutex
 * is released before the Hub queue is entered, because blocks on that queue take the mutex
 * themselves.
 */
#include "hub/ORVHubUser.h"

#include <algorithm>
#include <utility>

#include <nlohmann/json.hpp>

#include "hub/ORVHubAccountServices.h"
#include "hub/ORVHubObjectController.h"
#include "hub/ORVHubPersistController.h"
#include "hub/ORVHubSyncPolicyController.h"
#include "platform/base/Database.h"
#include "platform/base/Json.h"
#include "platform/base/Log.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/RunLoop.h"
#include "platform/base/SerialQueue.h"
#include "platform/base/UserDefaults.h"

namespace {

constexpr const char* kHubUserLog = "hub";

// The columns every store writes, in the order of kInsertUser's values.
constexpr const char* kInsertUser =
    "insert or replace into user (user_id, user_hub_id, u_name, about, location, website, email, "
    "authenticated, standardPicture, score, topScore, picture, pictureLarge, pictureOrignal, "
    "changedImage, changedLargeImage, changedOriginalImage, phonenumber, gender, lastLoginMethod, "
    "newsletter, self, noOfDevices, pic, picL, picO, persistState, temporary, lastSyncTime, "
    "lastupdated) values (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?, "
    "strftime('%s','now'))";

// The order differs from kInsertUser: self follows changedOriginalImage here. The text ends in an
// open "where"; the caller appends the key column and binds its value last. The three count
// columns are in neither statement, as updateFollowingStats() writes them.
constexpr const char* kUpdateUser =
    "update user set user_hub_id=?, u_name=?, about=?, location=?, website=?, email=?, "
    "authenticated=?, standardPicture=?, score=?, topScore=?, picture=?, pictureLarge=?, "
    "pictureOrignal=?, changedImage=?, changedLargeImage=?, changedOriginalImage=?, self=?, "
    "phonenumber=?, gender=?, lastLoginMethod=?, newsletter=?, noOfDevices=?, pic=?, picL=?, "
    "picO=?, persistState=?, temporary=?, lastSyncTime=?, lastupdated=strftime('%s','now') where ";

// Wraps the bytes so that they are bound as a blob and not as text. Only an absent value becomes
// null; an empty string still goes through blob().
base::SqlValue blobOrNull(const std::optional<std::string>& bytes) {
  return bytes ? base::SqlValue::blob(*bytes) : base::SqlValue();
}

// Moves the active user's held following count by `step`, never below 0 (a
// count it does not hold counts as 0). Only in memory: the Hub's count comes
// with the next sync.
void moveFollowingCountOfActiveUser(std::int64_t step) {
  const auto active = ORVHubObjectController::sharedInstance()->activeUser();
  if (!active) return;
  // With no count held and a step of -1 this is max(0, 0 - 1), so the count stays 0.
  active->setFollowingCount(std::max<std::int64_t>(0, active->followingCount().value_or(0) + step));
}

// What follow and unfollow do after the store: the change goes to the Hub
// with a manual sync, and screens showing users or the own counts refresh.
void announceFollowChange() {
  ORVHubSyncPolicyController::sharedInstance()->setHasChangedData(true);
  ORVHubSyncPolicyController::manualAsyncWithHub();
  auto& center = base::NotificationCenter::defaultCenter();
  center.post("profileChange");
  center.post("usersChange");
}

// Writes one account flag; a flag of that key is replaced (key is unique).
void storeFeature(const std::string& key, std::optional<std::int64_t> number,
                  std::optional<std::string> text) {
  if (!ORVHubPersistController::sharedInstance()->executeUpdateWithArgs(
          "insert or replace into Feature (key, numberValue, stringValue) values (?,?,?)",
          {key, number, std::move(text)})) {
    base::logError(kHubUserLog) << "the account flag " << key << " could not be stored";
  }
}

}  // namespace

ORVHubUser::ORVHubUser() {
  base::LockGuard lock(valuesMutex_);
  values_.standardPicture = kNoPicture;
}

ORVHubUser::~ORVHubUser() = default;

std::shared_ptr<ORVHubUser> ORVHubUser::create() {
  auto user = std::make_shared<ORVHubUser>();
  // The state is stored directly. From then on setCurrentState() refuses to leave kStateNew, so
  // filling in the fields of a new user does not turn it into a changed one.
  user->storeCurrentState(kStateNew);
  user->setDelay(0);
  return user;
}

// Unlike create(), it sets no state, so the caller that fills in the Hub's values decides it.
std::shared_ptr<ORVHubUser> ORVHubUser::initFromHub() {
  return std::make_shared<ORVHubUser>();
}

std::shared_ptr<ORVHubUser> ORVHubUser::loadBy(const char* column, std::int64_t value,
                                               bool byHubId) {
  // The result is never null. The column name becomes part of the SQL text, so it has to be a
  // literal of this class; the value itself is bound.
  auto user = std::make_shared<ORVHubUser>();
  bool found = false;
  ORVHubPersistController::sharedInstance()->inDatabase([&](base::Database& db) {
    auto rows = db.query(std::string("select * from user where ") + column + "=?", {value});
    if (rows.next()) {
      user->setValuesFromResultSet(rows);
      found = true;
    }
  });
  if (!found) {
    // No row: the user is handed back as new, carrying the id that was looked for, so a later
    // store inserts it under that id.
    user->storeCurrentState(kStateNew);
    if (byHubId) {
      user->setHubID(value);
    } else {
      user->setId(value);
    }
  }
  return user;
}

std::shared_ptr<ORVHubUser> ORVHubUser::initWithHubID(std::int64_t hubId) {
  return loadBy("user_hub_id", hubId, true);
}

std::shared_ptr<ORVHubUser> ORVHubUser::initWithLocalID(std::int64_t localId) {
  return loadBy("user_id", localId, false);
}

// Reads the row the caller's query stands on, so it belongs inside the block that runs the query.
std::shared_ptr<ORVHubUser> ORVHubUser::initWithResultSet(const base::ResultSet& row) {
  auto user = std::make_shared<ORVHubUser>();
  user->setValuesFromResultSet(row);
  return user;
}

// Reads the one column without building a user; empty when no row has this Hub id.
std::optional<std::int64_t> ORVHubUser::localIDFromHubId(std::int64_t hubId) {
  std::optional<std::int64_t> localId;
  ORVHubPersistController::sharedInstance()->inDatabase([&](base::Database& db) {
    localId = db.queryInt64("select user_id from user where user_hub_id=?", {hubId});
  });
  return localId;
}

// --- State -----------------------------------------------------------------------------------

void ORVHubUser::setCurrentState(std::int32_t state) {
  const std::int32_t current = currentState();
  // Three requests are ignored: the state already held, any move away from kStateNew, and
  // kStateDeleted. A new user that is edited thus stays new, and deletion has its own path in
  // markDeletedByHub().
  if (state == current || current == kStateNew || state == kStateDeleted) return;
  ORVHubObject::setCurrentState(state);
}

// Goes past the refusals of setCurrentState(), so it can also take a user out of kStateNew once
// the Hub has it.
void ORVHubUser::changeCurrentStateToUnchanged() {
  storeCurrentState(kStateInSync);
}

void ORVHubUser::changeCurrentStateToChanged() {
  storeCurrentState(kStateChanged);
}

// setCurrentState() refuses this state, so it is stored directly. A later persist in delete mode
// finds it and removes the rows.
void ORVHubUser::markDeletedByHub() {
  storeCurrentState(kStateDeleted);
}

// A copy of all fields from one moment, for code that needs several that belong together. It
// includes the picture bytes, so single values are cheaper through their getters.
ORVHubUser::Values ORVHubUser::values() const {
  base::LockGuard lock(valuesMutex_);
  return values_;
}

// Compares and writes under one lock and tells whether the value changed; two empty optionals
// count as equal. It leaves the record's state alone, so by itself it causes no write to the
// database.
template <class T>
bool ORVHubUser::store(T Values::*field, T value) {
  base::LockGuard lock(valuesMutex_);
  if (values_.*field == value) return false;
  values_.*field = std::move(value);
  return true;
}

// Only a real change reaches the state: setting gender to 1 when it is 1 already makes store()
// return false, and nothing is written.
template <class T>
void ORVHubUser::setProfileValue(T Values::*field, T value) {
  // The state change writes the record, which reads the values: outside the lock.
  if (store(field, std::move(value))) setCurrentState(kStateChanged);
}

// Only empty over empty is skipped. A text that is present counts as a change even when it equals
// the held one, unlike in setProfileValue().
void ORVHubUser::setProfileText(std::optional<std::string> Values::*field,
                                std::optional<std::string> value) {
  {
    base::LockGuard lock(valuesMutex_);
    if (!value && !(values_.*field)) return;
    values_.*field = std::move(value);
  }
  // The state change writes the record, which reads the values: outside the lock.
  setCurrentState(kStateChanged);
}

// A new address raises the picture's changed mark, which says that the held bytes belong to the
// earlier address; setPictureBytes() lowers it again. While persisted() is set, as during a load,
// the mark is left as it is.
void ORVHubUser::setPictureAddress(std::optional<std::string> Values::*field,
                                   bool Values::*changedMark, std::optional<std::string> value) {
  {
    base::LockGuard lock(valuesMutex_);
    if (values_.*field == value) return;
    values_.*field = std::move(value);
    if (!persisted()) values_.*changedMark = true;
  }
  setCurrentState(kStateChanged);
}

// The counterpart of setPictureAddress(): new bytes, or their removal, settle the picture and
// lower its changed mark. Equal bytes and empty over empty change nothing and cause no write.
void ORVHubUser::setPictureBytes(std::optional<std::string> Values::*field,
                                 bool Values::*changedMark, std::optional<std::string> bytes) {
  {
    base::LockGuard lock(valuesMutex_);
    if (bytes && values_.*field == bytes) return;
    if (!bytes && !(values_.*field)) return;
    values_.*field = std::move(bytes);
    values_.*changedMark = false;
  }
  setCurrentState(kStateChanged);
}

// --- Getters and setters ---------------------------------------------------------------------

#define ORV_USER_GETTER(Type, name)     \
  Type ORVHubUser::name() const {       \
    base::LockGuard lock(valuesMutex_); \
    return values_.name;                \
  }

// Each getter returns a copy made under the lock, so no caller holds a reference into values_. Two
// getters in a row may have another thread's write between them; values() gives a matching set.
ORV_USER_GETTER(std::optional<std::string>, name)
ORV_USER_GETTER(std::optional<std::string>, about)
ORV_USER_GETTER(std::optional<std::string>, location)
ORV_USER_GETTER(std::optional<std::string>, website)
ORV_USER_GETTER(std::optional<std::string>, email)
ORV_USER_GETTER(std::optional<std::string>, phone)
ORV_USER_GETTER(std::optional<std::string>, facebookName)
ORV_USER_GETTER(std::optional<std::string>, twitterName)
ORV_USER_GETTER(std::int32_t, gender)
ORV_USER_GETTER(bool, newsLetter)
ORV_USER_GETTER(std::int32_t, lastLogin)
ORV_USER_GETTER(std::optional<std::int64_t>, standardPicture)
ORV_USER_GETTER(std::optional<double>, score)
ORV_USER_GETTER(std::optional<std::int64_t>, topScore)
ORV_USER_GETTER(std::optional<std::int64_t>, lastSyncTime)
ORV_USER_GETTER(std::optional<std::string>, facebookUserId)
ORV_USER_GETTER(std::optional<std::string>, twitterUserId)
ORV_USER_GETTER(std::optional<std::int64_t>, authenticated)
ORV_USER_GETTER(std::optional<std::int64_t>, noOfDevices)
ORV_USER_GETTER(bool, mainUser)
ORV_USER_GETTER(bool, temporary)
ORV_USER_GETTER(std::optional<std::int64_t>, lastUpdated)
ORV_USER_GETTER(std::optional<std::string>, imageURLString)
ORV_USER_GETTER(std::optional<std::string>, imageLargeURLString)
ORV_USER_GETTER(std::optional<std::string>, imageOriginalURLString)
ORV_USER_GETTER(std::optional<std::string>, picture)
ORV_USER_GETTER(std::optional<std::string>, pictureLarge)
ORV_USER_GETTER(std::optional<std::string>, pictureOriginal)
ORV_USER_GETTER(bool, changedUserPicture)
ORV_USER_GETTER(bool, changedUserLargePicture)
ORV_USER_GETTER(bool, changedUserOriginalPicture)
ORV_USER_GETTER(std::optional<std::int64_t>, followersCount)
ORV_USER_GETTER(std::optional<std::int64_t>, followingCount)
ORV_USER_GETTER(bool, statsLoaded)
ORV_USER_GETTER(bool, iAmFollowingThisUser)
ORV_USER_GETTER(bool, followingInit)

#undef ORV_USER_GETTER

void ORVHubUser::setName(std::optional<std::string> value) {
  setProfileText(&Values::name, std::move(value));
}
void ORVHubUser::setAbout(std::optional<std::string> value) {
  setProfileText(&Values::about, std::move(value));
}
void ORVHubUser::setLocation(std::optional<std::string> value) {
  setProfileText(&Values::location, std::move(value));
}
void ORVHubUser::setWebsite(std::optional<std::string> value) {
  setProfileText(&Values::website, std::move(value));
}
void ORVHubUser::setEmail(std::optional<std::string> value) {
  setProfileText(&Values::email, std::move(value));
}
void ORVHubUser::setPhone(std::optional<std::string> value) {
  setProfileText(&Values::phone, std::move(value));
}
void ORVHubUser::setFacebookName(std::optional<std::string> value) {
  setProfileText(&Values::facebookName, std::move(value));
}
void ORVHubUser::setTwitterName(std::optional<std::string> value) {
  setProfileText(&Values::twitterName, std::move(value));
}
std::optional<nlohmann::json> ORVHubUser::meta() const {
  base::LockGuard lock(valuesMutex_);
  // The text is parsed anew on each call, within the size and depth limits given below.
  if (!values_.meta) return std::nullopt;
  // Stored text; a damaged value reads as none.
  return base::parseJson(*values_.meta,
                         {ORVHubObjectController::kMaxMetaBytes, base::kJsonMaxDepth},
                         "the meta of a Hub user");
}
void ORVHubUser::setMeta(std::optional<nlohmann::json> value) {
  std::optional<std::string> text;
  // A JSON null is dumped as the text "null" and so stays a held value; only an empty optional
  // clears the meta.
  if (value) text = value->dump();
  setProfileText(&Values::meta, std::move(text));
}
void ORVHubUser::setGender(std::int32_t value) {
  setProfileValue(&Values::gender, value);
}
void ORVHubUser::setNewsLetter(bool value) {
  setProfileValue(&Values::newsLetter, value);
}
void ORVHubUser::setLastLogin(std::int32_t value) {
  setProfileValue(&Values::lastLogin, value);
}
void ORVHubUser::setStandardPicture(std::optional<std::int64_t> value) {
  setProfileValue(&Values::standardPicture, value);
}
void ORVHubUser::setScore(std::optional<double> value) {
  setProfileValue(&Values::score, value);
}
void ORVHubUser::setTopScore(std::optional<std::int64_t> value) {
  setProfileValue(&Values::topScore, value);
}
void ORVHubUser::setLastSyncTime(std::optional<std::int64_t> value) {
  setProfileValue(&Values::lastSyncTime, value);
}
// This setter and those down to setLastUpdated() use store() alone: the record's state does not
// move, so they start no write and do not mark the user as changed.
void ORVHubUser::setFacebookUserId(std::optional<std::string> value) {
  store(&Values::facebookUserId, std::move(value));
}
void ORVHubUser::setTwitterUserId(std::optional<std::string> value) {
  store(&Values::twitterUserId, std::move(value));
}
void ORVHubUser::setAuthenticated(std::optional<std::int64_t> value) {
  store(&Values::authenticated, value);
}
void ORVHubUser::setNoOfDevices(std::optional<std::int64_t> value) {
  store(&Values::noOfDevices, value);
}
void ORVHubUser::setMainUser(bool value) {
  store(&Values::mainUser, value);
}
void ORVHubUser::setTemporary(bool value) {
  store(&Values::temporary, value);
}
void ORVHubUser::setLastUpdated(std::optional<std::int64_t> value) {
  store(&Values::lastUpdated, value);
}
void ORVHubUser::setImageURLString(std::optional<std::string> value) {
  setPictureAddress(&Values::imageURLString, &Values::changedUserPicture, std::move(value));
}
void ORVHubUser::setImageLargeURLString(std::optional<std::string> value) {
  setPictureAddress(&Values::imageLargeURLString, &Values::changedUserLargePicture,
                    std::move(value));
}
void ORVHubUser::setImageOriginalURLString(std::optional<std::string> value) {
  setPictureAddress(&Values::imageOriginalURLString, &Values::changedUserOriginalPicture,
                    std::move(value));
}
void ORVHubUser::setPicture(std::optional<std::string> bytes) {
  setPictureBytes(&Values::picture, &Values::changedUserPicture, std::move(bytes));
}
void ORVHubUser::setPictureLarge(std::optional<std::string> bytes) {
  setPictureBytes(&Values::pictureLarge, &Values::changedUserLargePicture, std::move(bytes));
}
void ORVHubUser::setPictureOriginal(std::optional<std::string> bytes) {
  setPictureBytes(&Values::pictureOriginal, &Values::changedUserOriginalPicture, std::move(bytes));
}
// Sets the mark by hand, outside the address and bytes setters that otherwise move it, and without
// a state change.
void ORVHubUser::setChangedUserPicture(bool value) {
  store(&Values::changedUserPicture, value);
}
void ORVHubUser::setChangedUserLargePicture(bool value) {
  store(&Values::changedUserLargePicture, value);
}
void ORVHubUser::setChangedUserOriginalPicture(bool value) {
  store(&Values::changedUserOriginalPicture, value);
}

// This mark shares the standardPicture field with the kind of picture, so a user cannot carry both
// at once.
bool ORVHubUser::isCreatedNewOnServer() const {
  return standardPicture() == kCreatedNewOnServer;
}

// Overwrites the mark with kNoPicture. Through setStandardPicture() this counts as a profile
// change and is written when the value differs.
void ORVHubUser::changeUserToExistingUser() {
  setStandardPicture(kNoPicture);
}

bool ORVHubUser::hasCustomPicture() const {
  return standardPicture() == kCustomPicture;
}

// --- Counts ----------------------------------------------------------------------------------

std::int64_t ORVHubUser::numberRatings() const {
  return numberRatingsValue().value_or(0);
}

// Keeps "not known" apart from 0, which numberRatings() folds together.
std::optional<std::int64_t> ORVHubUser::numberRatingsValue() const {
  base::LockGuard lock(valuesMutex_);
  return values_.numberRatings;
}

void ORVHubUser::setNumberRatings(std::int64_t count) {
  // Wrapped by hand because store() deduces its type from both arguments, and a plain integer
  // would not match the optional field.
  store(&Values::numberRatings, std::optional<std::int64_t>(count));
}

void ORVHubUser::setNumberRatingsValue(std::optional<std::int64_t> count) {
  store(&Values::numberRatings, count);
}

// Counts are not edits of the profile, so setting them leaves the state alone and gives the sync
// nothing to push.
void ORVHubUser::setFollowersCount(std::optional<std::int64_t> count) {
  store(&Values::followersCount, count);
}

void ORVHubUser::setFollowingCount(std::optional<std::int64_t> count) {
  store(&Values::followingCount, count);
}

void ORVHubUser::setStatsLoaded(bool loaded) {
  store(&Values::statsLoaded, loaded);
}

void ORVHubUser::prepareStats() {
  // Once loaded, the counts are served from memory. A user with a local id gets them from its row;
  // one known only by its Hub id gets them through the facade.
  if (statsLoaded()) return;
  if (const auto localId = id()) {
    // Only the counts: the rest of the record may hold changes not yet written.
    bool found = false;
    // The block fills locals and the values are set after it. Holding valuesMutex_ while waiting
    // for the queue could deadlock with a block there that loads this user.
    std::optional<std::int64_t> followers, following, ratings;
    ORVHubPersistController::sharedInstance()->inDatabase([&](base::Database& db) {
      auto rows =
          db.query("select followersCount, followingCount, ratingsCount from user where user_id=?",
                   {*localId});
      if (!rows.next()) return;
      found = true;
      followers = rows.getInt64("followersCount");
      following = rows.getInt64("followingCount");
      ratings = rows.getInt64("ratingsCount");
    });
    // Without a row statsLoaded stays false, so the next call looks again.
    if (!found) return;
    // The counts and their mark change under one lock, so a snapshot from values() does not show
    // the mark without the counts.
    base::LockGuard lock(valuesMutex_);
    values_.followersCount = followers;
    values_.followingCount = following;
    values_.numberRatings = ratings;
    values_.statsLoaded = true;
    return;
  }
  const auto hub = hubID();
  // With neither id there is nothing to look up, and the mark stays false.
  if (!hub) return;
  // The facade sets the counts in the record it is handed; it keeps no
  // reference after the call, so a record not held by a shared pointer can
  // be handed too.
  ORVHubObjectController::getFollowingIDs(
      {*hub}, std::shared_ptr<ORVHubUser>(std::shared_ptr<void>(), this));
  // Set without looking at what the call found, so this path is not repeated on the next call.
  setStatsLoaded(true);
}

void ORVHubUser::getAsynStats(const std::shared_ptr<StatValuesReceiver>& receiver) {
  // The background block has to own the user for as long as it runs, which is possible only when a
  // shared pointer holds it already.
  auto self = std::static_pointer_cast<ORVHubUser>(weak_from_this().lock());
  if (!self) {
    base::logError(kHubUserLog) << "the counts of a user not held by a shared pointer are not "
                                   "loaded in the background";
    return;
  }
  // The receiver is held weakly: a screen that has gone by the time the counts arrive is neither
  // kept alive nor called.
  std::weak_ptr<StatValuesReceiver> to = receiver;
  base::dispatchGlobal(base::QueuePriority::Default, [self = std::move(self), to] {
    self->prepareStats();
    // The snapshot is taken on the background thread and only the three counts travel to the main
    // run loop. Counts that could not be loaded arrive empty.
    const Values v = self->values();
    base::RunLoop::main().post([to, ratings = v.numberRatings, following = v.followingCount,
                                followers = v.followersCount] {
      if (const auto receiver = to.lock()) {
        // The arguments are ratings, following, followers, in that order.
        receiver->setStatValuesFollowingFollowers(ratings, following, followers);
      }
    });
  });
}

void ORVHubUser::updateFollowingStats(std::optional<std::int64_t> followers,
                                      std::optional<std::int64_t> following,
                                      std::optional<std::int64_t> ratings) {
  // Writes the row only: the counts held in memory do not move. The row is found by the local id,
  // so a user without one is skipped, and a missing count is stored as 0.
  const auto localId = id();
  if (!localId) return;
  ORVHubPersistController::sharedInstance()->executeUpdateWithArgs(
      "update user set followersCount=?, followingCount=?, ratingsCount=? where user_id=?",
      {followers.value_or(0), following.value_or(0), ratings.value_or(0), *localId});
}

// --- Follow relation -------------------------------------------------------------------------

bool ORVHubUser::following() {
  {
    base::LockGuard lock(valuesMutex_);
    // A settled answer needs no query. The lock ends with this block, before the Hub queue is
    // entered.
    if (values_.followingInit) return values_.iAmFollowingThisUser;
  }
  bool follows = false;
  // Without a Hub id no follow row can name this user, so the answer is false without a query.
  if (const auto hub = hubID()) {
    // A follow row not waiting for its unfollow, of a user whose row exists.
    ORVHubPersistController::sharedInstance()->inDatabase([&](base::Database& db) {
      auto rows = db.query(
          "select followedUserID from FollowingUser where followedUserID=? and persistState!=? "
          "and exists (select u.user_hub_id from user u where u.user_hub_id=?)",
          {*hub, kStateDeleted, *hub});
      follows = rows.next();
    });
  }
  base::LockGuard lock(valuesMutex_);
  // Not found: asked again next time.
  values_.iAmFollowingThisUser = follows;
  values_.followingInit = follows;
  return follows;
}

// The two values are not mirror images. True settles the answer, while false only drops the
// settled mark, so the next following() asks the database. setIAmFollowingThisUser(false) is the
// call that settles a "no".
void ORVHubUser::setFollowing(bool value) {
  base::LockGuard lock(valuesMutex_);
  if (value) {
    values_.iAmFollowingThisUser = true;
    values_.followingInit = true;
  } else {
    values_.followingInit = false;
  }
}

void ORVHubUser::setIAmFollowingThisUser(bool value) {
  base::LockGuard lock(valuesMutex_);
  values_.iAmFollowingThisUser = value;
  values_.followingInit = true;
}

// While set, persistFollowRow() leaves the FollowingUser table alone, so the user can be stored
// without touching the relation.
void ORVHubUser::setIgnoreFollowingRel(bool value) {
  store(&Values::ignoreFollowingRel, value);
}

void ORVHubUser::follow() {
  {
    base::LockGuard lock(valuesMutex_);
    // Test and change happen under one lock, so of two calls at the same time only one goes on and
    // moves the count. The main user cannot follow itself.
    if (values_.mainUser || values_.iAmFollowingThisUser) return;
    values_.iAmFollowingThisUser = true;
    values_.followingInit = true;
    // Cleared before the persist below, so the row of a followed user is stored as a lasting one.
    values_.temporary = false;
  }
  moveFollowingCountOfActiveUser(1);
  ORVHubPersistController::sharedInstance()->persist(*this);
  resetStatsLoaded();
  announceFollowChange();
}

void ORVHubUser::unfollow() {
  {
    base::LockGuard lock(valuesMutex_);
    // The same guard as in follow(), the other way round: a second unfollow stops here and does
    // not lower the count again.
    if (values_.mainUser || !values_.iAmFollowingThisUser) return;
    values_.iAmFollowingThisUser = false;
    // Has to be true although the user is no longer followed: persistFollowRow() skips a user
    // whose relation is not settled, and the row would not be marked for its unfollow.
    values_.followingInit = true;
  }
  moveFollowingCountOfActiveUser(-1);
  ORVHubPersistController::sharedInstance()->persist(*this);
  ORVHubObjectController::unFollowUser(*this);
  announceFollowChange();
}

// --- Features --------------------------------------------------------------------------------

void ORVHubUser::initFeature() {
  {
    base::LockGuard lock(valuesMutex_);
    // The flags are read once; addFeatureStringValue() and addFeatureIntValue() clear this mark to
    // have them read again.
    if (values_.featureInit) return;
  }
  // Filled aside and moved in at the end, so other threads see the earlier flags or the full new
  // set, not a half-filled one.
  std::map<std::string, ORVHubUserFeature> loaded;
  ORVHubPersistController::sharedInstance()->inDatabase([&](base::Database& db) {
    // The query has no user condition: the flags are the account's, and any user object asked for
    // them gets the same rows.
    auto rows = db.query("select * from Feature");
    while (rows.next()) {
      ORVHubUserFeature feature{rows.textValue("key"), rows.int64Value("numberValue"),
                                rows.getText("stringValue")};
      // operator[] copies the key into the map before the assignment moves the feature's contents
      // out.
      loaded[feature.key] = std::move(feature);
    }
  });
  base::LockGuard lock(valuesMutex_);
  values_.features = std::move(loaded);
  values_.featureInit = true;
}

// Returns a copy, loading the flags first if needed. Each of the lookups below pays for that copy,
// so code that needs several flags does better to call this once.
std::map<std::string, ORVHubUserFeature> ORVHubUser::features() {
  initFeature();
  base::LockGuard lock(valuesMutex_);
  return values_.features.value_or(std::map<std::string, ORVHubUserFeature>{});
}

// featureInit is left as it is: if the table has not been read yet, the next features() reads it
// and replaces this map. Storing the user first puts the flags into the table, where that read
// finds them.
void ORVHubUser::setFeatures(std::map<std::string, ORVHubUserFeature> features) {
  base::LockGuard lock(valuesMutex_);
  values_.features = std::move(features);
}

// Does not load anything. Empty means that no flags were set or read so far, which is different
// from an empty map.
std::optional<std::map<std::string, ORVHubUserFeature>> ORVHubUser::heldFeatures() const {
  base::LockGuard lock(valuesMutex_);
  return values_.features;
}

// Tests only that the key exists, so a flag holding just a number counts too.
bool ORVHubUser::hasUserStringFeature(const std::string& key) {
  return features().count(key) > 0;
}

std::optional<std::int64_t> ORVHubUser::featureIntValue(const std::string& key) {
  const auto all = features();
  const auto found = all.find(key);
  // Empty for an unknown key and also for a flag that holds only text.
  return found == all.end() ? std::nullopt : found->second.numberValue;
}

std::optional<std::string> ORVHubUser::featureStringValue(const std::string& key) {
  const auto all = features();
  const auto found = all.find(key);
  return found == all.end() ? std::nullopt : found->second.stringValue;
}

// The row is replaced as a whole, so its number becomes null: a flag that held 5 and now gets "x"
// has only the text. Clearing featureInit makes the next features() read the table again; until
// then the held map keeps its earlier content.
void ORVHubUser::addFeatureStringValue(const std::string& key, const std::string& value) {
  store(&Values::featureInit, false);
  storeFeature(key, std::nullopt, value);
}

// The mirror case of addFeatureStringValue(): the number is stored and any text under the key is
// dropped.
void ORVHubUser::addFeatureIntValue(const std::string& key, std::int64_t value) {
  store(&Values::featureInit, false);
  storeFeature(key, value, std::nullopt);
}

// --- Other -----------------------------------------------------------------------------------

void ORVHubUser::copyUser(const ORVHubUser& previous) {
  // Both users are read through snapshots, one lock after the other. Two users' locks are thus not
  // held together, and copies in opposite directions cannot block each other.
  const Values mine = values();
  const Values theirs = previous.values();
  std::int32_t login = theirs.lastLogin;
  // The login method comes from the previous user unless this one is authenticated and has none
  // yet. It is then derived: a Facebook id gives 1, a Twitter id without any email gives 3, a
  // non-empty email gives 2. With both a Twitter id and a non-empty email the result is 2, and
  // with none of the three the previous value stands.
  if (mine.authenticated && mine.lastLogin == 0) {
    const auto nonEmpty = [](const std::optional<std::string>& text) {
      return text && !text->empty();
    };
    if (nonEmpty(mine.facebookUserId)) {
      login = 1;
    } else if (nonEmpty(mine.twitterUserId) && !mine.email) {
      login = 3;
    } else if (nonEmpty(mine.email)) {
      login = 2;
    }
  }
  // Done before persisted is raised, so a changed login method is an ordinary profile change and
  // gets written.
  setLastLogin(login);
  const bool wasLoading = persisted();
  setPersisted(true);
  {
    base::LockGuard lock(valuesMutex_);
    values_.statsLoaded = theirs.statsLoaded;
    // Counts are taken only when the previous user had loaded them. Otherwise the held ones stay,
    // but statsLoaded is now false and prepareStats() fetches them anew.
    if (theirs.statsLoaded) {
      values_.followersCount = theirs.followersCount;
      values_.followingCount = theirs.followingCount;
      values_.numberRatings = theirs.numberRatings;
    }
    values_.changedUserPicture = theirs.changedUserPicture;
    values_.changedUserLargePicture = theirs.changedUserLargePicture;
    values_.changedUserOriginalPicture = theirs.changedUserOriginalPicture;
  }
  // Puts back the earlier value instead of false, so a copy made during a load does not end that
  // load's mark.
  setPersisted(wasLoading);
}

// Switches the Hub off when the main user goes; for other users it does nothing.
void ORVHubUser::deactivateUser() {
  if (mainUser()) ORVHubSyncPolicyController::sharedInstance()->setHubEnabled(false);
}

bool ORVHubUser::isNewUser() const {
  // Existing personal lists outweigh the stored setting: an account that has them is not new.
  if (ORVHubAccountServices::shared()->hasPersonalLists()) return false;
  return base::UserDefaults::standard().boolForKey(kIsNewUserKey);
}

// One matching id is enough: local ids 3 and 4 with the same Hub id 9 are the same user. Missing
// ids do not match each other, so two distinct objects without ids are unequal.
bool ORVHubUser::isEqual(const ORVHubUser& other) const {
  if (&other == this) return true;
  const auto otherId = other.id();
  if (otherId && otherId == id()) return true;
  const auto otherHub = other.hubID();
  return otherHub && otherHub == hubID();
}

// Name, Hub id and local id, with 0 for a missing id: "x,42,0" for a user the database has not
// numbered yet.
std::string ORVHubUser::description() const {
  return name().value_or("") + "," + std::to_string(hubID().value_or(0)) + "," +
         std::to_string(id().value_or(0));
}

// --- Persistence -----------------------------------------------------------------------------

void ORVHubUser::refresh(base::Database& db) {
  const auto load = [&](const std::string& sql, const base::SqlArgs& args) {
    auto rows = db.query(sql, args);
    // Without a row the held values stay untouched, so a refresh that finds nothing loses nothing.
    if (!rows.next()) return false;
    setValuesFromResultSet(rows);
    return true;
  };
  // The strongest key wins: the local id, then the main user's row, then the Hub id, and for a
  // user with none of these the row with the highest user_id. Each branch returns, so a local id
  // without a row does not fall through to a weaker key.
  if (const auto localId = id()) {
    load("select * from user where user_id=?", {*localId});
    return;
  }
  if (mainUser()) {
    // Should several rows be marked as self, the one with the lowest user_id is used each time.
    if (load("select * from user where self=1 order by user_id asc limit 1", {})) return;
    // The main user gets a bare row when there is none. Reading it back gives this object its
    // local id and the column defaults, replacing what it held.
    if (db.update("insert into user(self, lastUpdated) values (1, strftime('%s','now'))")) {
      load("select * from user where self=1 order by user_id asc limit 1", {});
    }
    return;
  }
  if (const auto hub = hubID()) {
    load("select * from user where user_hub_id=?", {*hub});
    return;
  }
  load("select * from user order by user_id desc limit 1", {});
}

void ORVHubUser::setValuesFromResultSet(const base::ResultSet& row) {
  // Raised for the length of the load, so that code asking persisted() can tell loaded values from
  // edits; it is lowered on the last line.
  setPersisted(true);
  setHubID(row.getInt64("user_hub_id"));
  setId(row.getInt64("user_id"));
  {
    // The fields are assigned directly. Their setters would take the lock again and raise the
    // state, and loading a row would then mark it changed and write it back.
    base::LockGuard lock(valuesMutex_);
    Values& v = values_;
    v.name = row.getText("u_name");
    v.about = row.getText("about");
    v.location = row.getText("location");
    v.website = row.getText("website");
    v.email = row.getText("email");
    v.phone = row.getText("phonenumber");
    v.imageURLString = row.getText("pic");
    v.imageLargeURLString = row.getText("picL");
    v.imageOriginalURLString = row.getText("picO");
    v.authenticated = row.getInt64("authenticated");
    v.standardPicture = row.getInt64("standardPicture");
    v.followingCount = row.getInt64("followingCount");
    v.followersCount = row.getInt64("followersCount");
    v.numberRatings = row.getInt64("ratingsCount");
    v.lastSyncTime = row.getInt64("lastSyncTime");
    v.noOfDevices = row.getInt64("noOfDevices");
    v.lastUpdated = row.getInt64("lastUpdated");
    v.gender = static_cast<std::int32_t>(row.int64Value("gender"));
    v.lastLogin = static_cast<std::int32_t>(row.int64Value("lastLoginMethod"));
    v.score = row.getDouble("score");
    // Written by every store, so read back too: a loaded user keeps its top
    // score and its original-size picture.
    v.topScore = row.getInt64("topScore");
    v.picture = row.getBlob("picture");
    v.pictureLarge = row.getBlob("pictureLarge");
    // The column is spelled this way in both store statements too; the three places have to agree
    // with the table.
    v.pictureOriginal = row.getBlob("pictureOrignal");
    v.changedUserPicture = row.int64Value("changedImage") != 0;
    v.changedUserLargePicture = row.int64Value("changedLargeImage") != 0;
    v.changedUserOriginalPicture = row.int64Value("changedOriginalImage") != 0;
    v.newsLetter = row.int64Value("newsletter") != 0;
    v.temporary = row.int64Value("temporary") != 0;
    v.mainUser = row.int64Value("self") == 1;
    // The row brought the counts along, so prepareStats() has nothing left to do. This relies on
    // queries that select all columns.
    v.statsLoaded = true;
  }
  // Stored directly, because setCurrentState() would refuse a row marked deleted and would keep a
  // user in kStateNew whatever the row says.
  storeCurrentState(static_cast<std::int32_t>(row.int64Value("persistState")));
  setPersisted(false);
}

void ORVHubUser::persistFollowRow(base::Database& db, bool deleteMode, bool& failed) {
  // Brings the FollowingUser row in line with the held relation. In a normal store a followed user
  // gets kStateNew and one no longer followed kStateDeleted, both waiting for the Hub. In delete
  // mode the followed user's row becomes kStateInSync and the other's row is removed.
  const Values v = values();
  const auto hub = hubID();
  // The row is left alone for the main user, for a relation that is not settled, for a user
  // without a Hub id, which is the row's key, and when the relation is to be ignored.
  if (v.mainUser || !v.followingInit || !hub || v.ignoreFollowingRel) return;
  if (deleteMode && !v.iAmFollowingThisUser) {
    failed |= !db.update("delete from FollowingUser where followedUserID=?", {*hub});
    return;
  }
  if (!id()) {
    // The follow row needs the local id, which can still be unknown after an update keyed by the
    // Hub id. refresh() also loads the row's persistState, so the state held before is kept and
    // put back. The relation itself comes from the snapshot taken above.
    const std::int32_t state = currentState();
    refresh(db);
    storeCurrentState(state);
  }
  const std::int32_t rowState = deleteMode               ? kStateInSync
                                : v.iAmFollowingThisUser ? kStateNew
                                                         : kStateDeleted;
  bool exists = false;
  {
    // The inner block ends the query before the same table is written.
    auto existing =
        db.query("select persistState from FollowingUser where followedUserID=?", {*hub});
    exists = existing.next();
  }
  if (exists) {
    // The |= runs the statement in any case and only adds to the mark, so an earlier failure is
    // neither hidden nor a reason to skip this write.
    failed |= !db.update(
        "update FollowingUser set user_id=?, persistState=?, lastUpdated=strftime('%s','now') "
        "where followedUserID=?",
        {id(), rowState, *hub});
  } else {
    failed |= !db.update(
        "insert or replace into FollowingUser (followedUserID, user_id, persistState, "
        "lastUpdated) values (?,?,?, strftime('%s','now'))",
        {*hub, id(), rowState});
  }
}

// Stores or deletes the user inside a block of the Hub queue and returns what was done.
// lastDBCommand can force the path: kPersistDeleted deletes and kPersistInserted inserts without
// regard to an existing row. With other values delete mode and the state decide on deletion, and
// the presence of a row decides between insert and update.
int ORVHubUser::persistDeleteModeLastDBCommand(base::Database& db, bool deleteMode,
                                               int lastDBCommand) {
  bool failed = false;
  if (lastDBCommand == kPersistDeleted || (deleteMode && currentState() == kStateDeleted)) {
    // Fetches the local id, which the deletes below go by, and the self mark, which decides what
    // else is removed.
    refresh(db);
    const auto localId = id();
    if (!localId) {
      // Nothing stored under this user: nothing to delete.
      return kPersistDeleted;
    }
    failed |= !db.update("Delete from user where user_id=?", {*localId});
    // SQLite ignores case in table names, so this is the FollowingUser table. Its user_id is the
    // local id of the followed user, as persistFollowRow() writes it.
    failed |= !db.update("Delete from followinguser where user_id=?", {*localId});
    deactivateUser();
    // Recommendations go only with other users; the main user's own stay in the database.
    if (!mainUser()) {
      failed |= !db.update("Delete from recommendation where author_id=?", {*localId});
    }
    return failed ? kPersistFailed : kPersistDeleted;
  }

  const auto localId = id();
  const auto hub = hubID();
  bool found = false;
  if (localId || hub) {
    auto rows =
        db.query("select user_id from user where user_id=? or user_hub_id=?", {localId, hub});
    found = rows.next();
  }
  // One snapshot serves the whole statement, so a setter on another thread cannot mix two versions
  // of the user in one row.
  const Values v = values();
  const std::int32_t state = currentState();
  int result = kPersistInserted;
  if (lastDBCommand == kPersistInserted || !found) {
    // The values are bound by position and have to follow the column order of kInsertUser. An
    // empty localId goes in as null, and the database then numbers the row.
    failed |= !db.update(kInsertUser, {localId,
                                       hub,
                                       v.name,
                                       v.about,
                                       v.location,
                                       v.website,
                                       v.email,
                                       v.authenticated,
                                       v.standardPicture,
                                       v.score,
                                       v.topScore,
                                       blobOrNull(v.picture),
                                       blobOrNull(v.pictureLarge),
                                       blobOrNull(v.pictureOriginal),
                                       v.changedUserPicture,
                                       v.changedUserLargePicture,
                                       v.changedUserOriginalPicture,
                                       v.phone,
                                       v.gender,
                                       v.lastLogin,
                                       v.newsLetter,
                                       v.mainUser,
                                       v.noOfDevices,
                                       v.imageURLString,
                                       v.imageLargeURLString,
                                       v.imageOriginalURLString,
                                       state,
                                       v.temporary,
                                       v.lastSyncTime});
    // Has to come before the follow row and the flags are written: their inserts would replace the
    // last row id of the connection.
    if (!failed && !localId) setId(db.lastInsertRowId());
  } else {
    result = kPersistUpdated;
    // A row was found, so at least one id is held. The local id is preferred, and the last bound
    // value makes the same choice as this condition.
    const std::string sql = std::string(kUpdateUser) + (localId ? "user_id=?" : "user_hub_id=?");
    failed |= !db.update(sql, {hub,
                               v.name,
                               v.about,
                               v.location,
                               v.website,
                               v.email,
                               v.authenticated,
                               v.standardPicture,
                               v.score,
                               v.topScore,
                               blobOrNull(v.picture),
                               blobOrNull(v.pictureLarge),
                               blobOrNull(v.pictureOriginal),
                               v.changedUserPicture,
                               v.changedUserLargePicture,
                               v.changedUserOriginalPicture,
                               v.mainUser,
                               v.phone,
                               v.gender,
                               v.lastLogin,
                               v.newsLetter,
                               v.noOfDevices,
                               v.imageURLString,
                               v.imageLargeURLString,
                               v.imageOriginalURLString,
                               state,
                               v.temporary,
                               v.lastSyncTime,
                               localId ? *localId : *hub});
  }
  // Comes after the user's row, since the follow row refers to the local id that the insert may
  // just have produced.
  persistFollowRow(db, deleteMode, failed);
  // Held flags are written along with the user, whether they were set or read from the table. A
  // user that never held any skips this.
  if (v.features) {
    for (const auto& [key, feature] : *v.features) {
      failed |= !db.update(
          "insert or replace into Feature (key, numberValue, stringValue) values (?,?,?)",
          {feature.key, feature.numberValue, feature.stringValue});
    }
  }
  // Nothing is rolled back here: writes that succeeded stay unless the caller's transaction takes
  // them back.
  if (failed) {
    base::logError(kHubUserLog) << "the user " << description()
                                << " could not be stored: " << db.lastErrorMessage();
    return kPersistFailed;
  }
  return result;
}
