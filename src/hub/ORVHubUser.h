#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "hub/ORVHubObject.h"
#include "places/ORVActiveUser.h"
#include "platform/base/Mutex.h"
#include "platform/ui/Types.h"
#include "shell/ui/ORVTableLazyLoadService.h"

// One account flag of the Hub: a key with a number, a text or both (table
// "Feature", which holds the flags of the device's account).
struct ORVHubUserFeature {
  std::string key;
  std::optional<std::int64_t> numberValue;
  std::optional<std::string> stringValue;
};

// The local record of one user of the Hub, stored in table "User": the
// device's own account (the main user, column "self" 1) or a user the device
// met (followed users, authors, users of lists and searches). It holds the
// profile, the login method, the avatar number and the custom picture in
// three sizes with their addresses, the three counts, whether the active user
// follows this user and, for the main user, the account's flags.
//
// States: a record from create() is new (1) and stays new through every
// setter until its state is set directly (changeCurrentStateToUnchanged,
// changeCurrentStateToChanged, a load); a record made from a row carries the
// row's state, and a profile setter that changes a value then marks it
// changed (3), which writes it after its delay (10 s; 0 for create()). A user
// is never marked deleted through setCurrentState.
//
// Loaders (initWithHubID, initWithLocalID, localIDFromHubId, features,
// following) enter the Hub database queue and wait: never call them on it.
// The persistence operations run on that queue with its database.
//
// Threads: any thread; the fields are read and written under the record's
// own lock.
class ORVHubUser final : public ORVHubObject, public ORVActiveUser, public ORVLazyLoadUser {
 public:
  // Avatar numbers of `standardPicture`.
  static constexpr std::int64_t kCustomPicture = 0;
  static constexpr std::int64_t kCreatedNewOnServer = 254;
  static constexpr std::int64_t kNoPicture = 255;
  // The user-defaults key of the new-installation mark.
  static constexpr const char* kIsNewUserKey = "isNewUser";

  ORVHubUser();
  ~ORVHubUser() override;

  // A new local record: state 1, avatar 255, not the main user, no delay.
  static std::shared_ptr<ORVHubUser> create();
  // A record about to be filled from a Hub reply: state 0, avatar 255, not
  // the main user, the usual delay; nothing is written.
  static std::shared_ptr<ORVHubUser> initFromHub();
  // The stored user with that Hub id or local id; without a row, a new record
  // (state 1, avatar 255) carrying the id. Enters the Hub queue.
  static std::shared_ptr<ORVHubUser> initWithHubID(std::int64_t hubId);
  static std::shared_ptr<ORVHubUser> initWithLocalID(std::int64_t localId);
  // A record filled from the current row of `row` (also of a joined query).
  static std::shared_ptr<ORVHubUser> initWithResultSet(const base::ResultSet& row);
  // The local id of the stored user with that Hub id; nothing without one.
  // Enters the Hub queue.
  static std::optional<std::int64_t> localIDFromHubId(std::int64_t hubId);

  // --- Ids and state ------------------------------------------------------------

  std::optional<std::int64_t> id() const override { return ORVHubObject::id(); }
  void setId(std::optional<std::int64_t> id) override { ORVHubObject::setId(id); }
  std::optional<std::int64_t> hubID() const override { return ORVHubObject::hubID(); }
  void setHubID(std::optional<std::int64_t> id) override { ORVHubObject::setHubID(id); }
  std::int32_t currentState() const override { return ORVHubObject::currentState(); }
  void setPersisted(bool persisted) override { ORVHubObject::setPersisted(persisted); }
  // Does nothing for the same state, for a new record (1) or for state 2;
  // otherwise the record's state changes and it writes itself.
  void setCurrentState(std::int32_t state) override;
  // Sets the state to 0 or 3 directly: no changed-data mark, no write.
  void changeCurrentStateToUnchanged();
  void changeCurrentStateToChanged();
  // Sets state 2 directly: the Hub reports the user deleted.
  void markDeletedByHub();

  // --- Profile (a change marks the record changed) ------------------------------------
  // The texts (name, about, location, website, e-mail, phone, the social
  // network names and meta) count every text assigned as a change, also an
  // equal one; the other values only a different value.

  std::optional<std::string> name() const;
  void setName(std::optional<std::string> value);
  std::optional<std::string> about() const;
  void setAbout(std::optional<std::string> value);
  std::optional<std::string> location() const;
  void setLocation(std::optional<std::string> value);
  std::optional<std::string> website() const;
  void setWebsite(std::optional<std::string> value);
  std::optional<std::string> email() const;
  void setEmail(std::optional<std::string> value);
  std::optional<std::string> phone() const;
  void setPhone(std::optional<std::string> value);
  std::optional<std::string> facebookName() const;
  void setFacebookName(std::optional<std::string> value);
  std::optional<std::string> twitterName() const;
  void setTwitterName(std::optional<std::string> value);
  // Free meta data of the profile (an object); not stored in the row.
  std::optional<nlohmann::json> meta() const;
  void setMeta(std::optional<nlohmann::json> value);
  std::int32_t gender() const;
  void setGender(std::int32_t value);
  bool newsLetter() const;
  void setNewsLetter(bool value);
  // 0 none, 1 Facebook, 2 e-mail, 3 Twitter.
  std::int32_t lastLogin() const;
  void setLastLogin(std::int32_t value);
  std::optional<std::int64_t> standardPicture() const;
  void setStandardPicture(std::optional<std::int64_t> value);
  std::optional<double> score() const;
  void setScore(std::optional<double> value);
  std::optional<std::int64_t> topScore() const;
  void setTopScore(std::optional<std::int64_t> value);
  // The server's time stamp of the profile's last change.
  std::optional<std::int64_t> lastSyncTime() const;
  void setLastSyncTime(std::optional<std::int64_t> value);

  // --- Values that never change the state -----------------------------------------------

  std::optional<std::string> facebookUserId() const;
  void setFacebookUserId(std::optional<std::string> value);
  std::optional<std::string> twitterUserId() const;
  void setTwitterUserId(std::optional<std::string> value);
  // 0 not authenticated, 1 authenticated, 2 e-mail address not verified.
  std::optional<std::int64_t> authenticated() const;
  void setAuthenticated(std::optional<std::int64_t> value);
  std::optional<std::int64_t> noOfDevices() const;
  void setNoOfDevices(std::optional<std::int64_t> value);
  bool mainUser() const;
  void setMainUser(bool value);
  bool temporary() const;
  void setTemporary(bool value);
  std::optional<std::int64_t> lastUpdated() const override;
  void setLastUpdated(std::optional<std::int64_t> value) override;

  // --- Pictures ------------------------------------------------------------------------------

  // The addresses of the three sizes; a change (outside loading) marks that
  // size as changed on the Hub, to be fetched.
  std::optional<std::string> imageURLString() const;
  void setImageURLString(std::optional<std::string> value);
  std::optional<std::string> imageLargeURLString() const;
  void setImageLargeURLString(std::optional<std::string> value);
  std::optional<std::string> imageOriginalURLString() const;
  void setImageOriginalURLString(std::optional<std::string> value);
  // The encoded pictures; new bytes clear that size's changed mark.
  std::optional<std::string> picture() const;
  void setPicture(std::optional<std::string> bytes);
  std::optional<std::string> pictureLarge() const;
  void setPictureLarge(std::optional<std::string> bytes);
  std::optional<std::string> pictureOriginal() const;
  void setPictureOriginal(std::optional<std::string> bytes);
  bool changedUserPicture() const;
  void setChangedUserPicture(bool value);
  bool changedUserLargePicture() const;
  void setChangedUserLargePicture(bool value);
  bool changedUserOriginalPicture() const;
  void setChangedUserOriginalPicture(bool value);
  // Avatar 254: the account was just created on the server.
  bool isCreatedNewOnServer() const;
  // Sets avatar 255 through its setter.
  void changeUserToExistingUser();
  // Avatar 0.
  bool hasCustomPicture() const;
  // Sets avatar 0 through its setter.
  void setCustomPicture();
  // A custom-picture user whose picture of that size is not held, or is
  // marked changed on the Hub; never for a user with an avatar.
  bool needUserImageDownload() const override;
  bool needUserLargeImageDownload() const;
  // The pictures to show, drawn for the main screen's scale: a custom
  // picture fitted, its corners rounded and framed ("empty_userframe",
  // "empty_userframe-large"); else the avatar's image "avatar_<n>.png" or
  // "avatar_<n>_large.png"; else (bytes that do not decode, a number without
  // an image, no number) the default avatar. Main thread.
  ui::Image userImage() const override;
  ui::Image userImageLarge() const;
  // The decoded original-size picture of a custom-picture user holding it;
  // otherwise userImageLarge().
  ui::Image userImageOriginal() const;
  // "avatar_255.png" and "avatar_255_large.png".
  static ui::Image defaultUserImage();
  static ui::Image defaultUserImageLarge();
  // The square a small (list rows) or large (profiles) picture is shown in:
  // 37 or 66 points, in pixels on a screen of scale 1, else 74 or 132.
  static ui::Size sizeSmall();
  static ui::Size sizeLarge();
  // Pictures larger than this (pixels) are not decoded.
  static constexpr std::int64_t kMaxPicturePixels = 40LL * 1000 * 1000;

  // --- Counts --------------------------------------------------------------------------------

  std::int64_t numberRatings() const override;
  std::optional<std::int64_t> numberRatingsValue() const;
  void setNumberRatings(std::int64_t count) override;
  void setNumberRatingsValue(std::optional<std::int64_t> count);
  std::optional<std::int64_t> followersCount() const;
  void setFollowersCount(std::optional<std::int64_t> count);
  std::optional<std::int64_t> followingCount() const;
  void setFollowingCount(std::optional<std::int64_t> count);
  bool statsLoaded() const;
  void setStatsLoaded(bool loaded);
  void resetStatsLoaded() { setStatsLoaded(false); }
  // Loads the three counts unless they are loaded. A stored user (local id)
  // reads only the three count columns of its row, so values changed in
  // memory and not yet written stay (no row: tried again next time). A user
  // without a local id asks the Hub for the counts of its Hub id
  // (ORVHubObjectController::getFollowingIDs, on the calling thread) and
  // counts as loaded whatever the answer; one with neither id loads nothing.
  // The count getters answer what is held: screens call this first. Enters
  // the Hub queue or waits for the Hub: not on the Hub queue.
  void prepareStats();
  // Receives the counts of getAsynStats on the main run loop.
  class StatValuesReceiver {
   public:
    virtual ~StatValuesReceiver() = default;
    virtual void setStatValuesFollowingFollowers(std::optional<std::int64_t> ratings,
                                                 std::optional<std::int64_t> following,
                                                 std::optional<std::int64_t> followers) = 0;
  };
  // prepareStats on a background queue, then the ratings, following and
  // followers counts to `receiver` on the main run loop, unless it is gone
  // by then (held weakly). The user is kept until then. Any thread; the
  // user must be held by a std::shared_ptr (otherwise nothing happens).
  void getAsynStats(const std::shared_ptr<StatValuesReceiver>& receiver);
  // Stores the three counts in the user's row (a missing count as 0); only
  // for a user with a local id. Enters the Hub queue.
  void updateFollowingStats(std::optional<std::int64_t> followers,
                            std::optional<std::int64_t> following,
                            std::optional<std::int64_t> ratings);

  // --- Follow relation -------------------------------------------------------------------

  // Whether the active user follows this user: unless known, looked up in
  // table "FollowingUser" (a row of its Hub id not in state 2, for a user
  // whose "User" row exists); a user found followed is known from then on,
  // one not found is looked up again at the next read, one without a Hub id
  // is not followed. Enters the Hub queue when it looks up.
  bool following();
  // true sets the relation; false keeps the stored one (read again).
  void setFollowing(bool value);
  bool iAmFollowingThisUser() const;
  // Sets the relation as a Hub list reports it (loaded from then on).
  void setIAmFollowingThisUser(bool value);
  bool followingInit() const;
  // Storing the record then leaves the follow row alone.
  void setIgnoreFollowingRel(bool value);
  // The active user starts following this user. Nothing for the main user,
  // nor when the held mark says followed already (it is not looked up
  // first: screens ask following() before they offer the action).
  // Otherwise: marked followed and not temporary; the active user's held
  // following count goes up by one (in memory only); this user is stored,
  // which writes its follow row in state 1 when it has a Hub id and the
  // follow relation is not ignored; its counts are to be loaded again; the
  // local data is marked changed, a manual sync is asked for, and
  // "profileChange" then "usersChange" are posted on the calling thread.
  // Enters the Hub queue: not on it.
  void follow();
  // The reverse: nothing for the main user or a user the held mark says is
  // not followed; otherwise the active user's held following count goes
  // down by one (never below 0), the follow row goes to state 2, and the
  // ratings only this user brought are dropped
  // (ORVHubObjectController::unFollowUser, posting "recChangeBackend"); then
  // as follow(). The temporary mark and this user's counts stay.
  void unfollow();

  // --- Features ------------------------------------------------------------------------------

  // The account's flags, loaded from table "Feature" on first use (enters
  // the Hub queue then).
  std::map<std::string, ORVHubUserFeature> features();
  void setFeatures(std::map<std::string, ORVHubUserFeature> features);
  // The flags held in memory, without loading them; nothing when none are.
  std::optional<std::map<std::string, ORVHubUserFeature>> heldFeatures() const;
  void initFeature();
  bool hasUserStringFeature(const std::string& key);
  std::optional<std::int64_t> featureIntValue(const std::string& key);
  std::optional<std::string> featureStringValue(const std::string& key);
  // Stores one flag at once with that text and no number, or that number
  // and no text, replacing a stored flag of that key; the flags held in
  // memory stay as they are, and the next read loads them all again. Enters
  // the Hub queue: not on it.
  void addFeatureStringValue(const std::string& key, const std::string& value);
  void addFeatureIntValue(const std::string& key, std::int64_t value);

  // --- Other ---------------------------------------------------------------------------------

  // Takes over from the previous record of the same account its login method
  // (or derives it from the social ids and e-mail when this record is
  // authenticated and has none), its loaded-statistics mark with the counts
  // when loaded, and its changed-picture marks; nothing is marked changed.
  void copyUser(const ORVHubUser& previous);
  // For the main user: switches the Hub off. Nothing for other users.
  void deactivateUser();
  // No personal list exists (asked through ORVHubAccountServices) and the
  // user default "isNewUser" is set.
  bool isNewUser() const override;
  // The same record, or equal local ids, or (when `other` has no equal local
  // id) equal Hub ids.
  bool isEqual(const ORVHubUser& other) const;
  // "<name>,<Hub id>,<local id>".
  std::string description() const;

  // --- Persistence (on the Hub queue) ---------------------------------------------------------

  // Deletes the user (its follow rows and, unless main user, its ratings)
  // when `lastDBCommand` is 3 or the Hub's copy is deleted; otherwise inserts
  // or updates the row (found by local id or Hub id), then the follow row and
  // the held flags. kPersistFailed when a statement failed.
  int persistDeleteModeLastDBCommand(base::Database& db, bool deleteMode,
                                     int lastDBCommand) override;
  // Loads the row by local id; for the main user the first self row (made
  // when there is none); else by Hub id; else the newest row.
  void refresh(base::Database& db) override;
  void setValuesFromResultSet(const base::ResultSet& row) override;

 private:
  struct Values {
    std::int32_t lastLogin = 0;
    bool followingInit = false;
    bool featureInit = false;
    bool statsLoaded = false;
    std::optional<std::int64_t> numberRatings;
    bool mainUser = false;
    bool newsLetter = false;
    bool temporary = false;
    bool iAmFollowingThisUser = false;
    bool changedUserPicture = false;
    bool changedUserLargePicture = false;
    bool changedUserOriginalPicture = false;
    bool ignoreFollowingRel = false;
    std::int32_t gender = 0;
    std::optional<std::int64_t> lastUpdated;
    std::optional<std::string> name, about, location, website, email, phone;
    std::optional<std::string> facebookName, twitterName, facebookUserId, twitterUserId;
    // The meta object as JSON text (the header stays free of the JSON library).
    std::optional<std::string> meta;
    std::optional<std::int64_t> authenticated;
    std::optional<std::int64_t> standardPicture;
    std::optional<std::int64_t> noOfDevices;
    std::optional<std::int64_t> lastSyncTime;
    std::optional<std::map<std::string, ORVHubUserFeature>> features;
    std::optional<std::int64_t> followersCount, followingCount;
    std::optional<std::string> imageURLString, imageLargeURLString, imageOriginalURLString;
    std::optional<double> score;
    std::optional<std::int64_t> topScore;
    std::optional<std::string> picture, pictureLarge, pictureOriginal;
  };

  Values values() const;
  // Stores `value` in `field`; true when it differed.
  template <class T>
  bool store(T Values::*field, T value);
  // A profile value: stored when it differs, then the record is marked changed.
  template <class T>
  void setProfileValue(T Values::*field, T value);
  // A profile text: every text assigned counts as a change, also one equal to
  // the stored text (it may come from another source); only an absent value
  // over an absent one changes nothing.
  void setProfileText(std::optional<std::string> Values::*field, std::optional<std::string> value);
  void setPictureAddress(std::optional<std::string> Values::*field, bool Values::*changedMark,
                         std::optional<std::string> value);
  void setPictureBytes(std::optional<std::string> Values::*field, bool Values::*changedMark,
                       std::optional<std::string> bytes);
  static std::shared_ptr<ORVHubUser> loadBy(const char* column, std::int64_t value, bool byHubId);
  void persistFollowRow(base::Database& db, bool deleteMode, bool& failed);

  mutable base::Mutex valuesMutex_;
  Values values_ ORV_GUARDED_BY(valuesMutex_);
};
