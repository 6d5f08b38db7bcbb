#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "hub/ORVHubResponse.h"
#include "hub/ORVHubUserRequestDelegate.h"
#include "platform/base/Mutex.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/SerialQueue.h"
#include "platform/net/Http.h"

namespace base {
class ResultSet;
}
namespace gfx {
class Image;
}
namespace net {
class HttpClient;
}
class ORVGenericMapObject;
class ORVHubAbuseReporting;
class ORVHubPOIImage;
class ORVHubRatingAgreement;
class ORVHubUser;
class ORVMap;
class ORVHubNotification;
class ORVMapObject;
class ORVRatingRecord;
struct ORVHubDiscoveryMap;
struct ORVHubUsersReply;
struct ORVHubUsersResponse;

// The Hub data facade: the one object that screens, models and the sync
// ask for Hub data of the local Hub database or of the Hub server.
//
// The instance (sharedInstance) holds the active user, the device's own
// user, created on first use under a lock, so that one self row and one
// object exist whatever the threads; it syncs and pushes the profile, logs
// out, deletes the account and reacts to a blocked or deleted account (the
// alert, a log-out that keeps the old database aside, "usersChange"; the read
// that found it answers nobody). Screen reads run on the facade's worker
// queue and answer on the main run loop through one callback slot per kind
// of read; an answer whose request was replaced in its slot (a newer request,
// or the slot cleared) is dropped, never handed to the newer receiver.
// Receivers are held weakly.
//
// The class operations hold what every Hub request shares (the request forms
// and the one way a request is run and its reply read) and the one reader of
// the place cache, the Hub database's table MapObject. Requests run
// synchronously on the calling thread.
//
// Threads: any thread, except that the operations that load or store enter
// the Hub database queue and must not be called on it (activeUser called on
// the queue answers the user held, or null, and never creates one).
// Notifications ("profileChange", "usersChange", "hubULogOut") are posted on
// the thread that runs the operation.
class ORVHubObjectController : public std::enable_shared_from_this<ORVHubObjectController> {
 public:
  // User-defaults key of the last list used.
  static constexpr const char* kLastListKey = "lastlist";

  // The one instance, created on first use (which creates the active user
  // unless called on the Hub database queue). Any thread.
  static std::shared_ptr<ORVHubObjectController> sharedInstance();
  // Drops the instance; its worker finishes what it queued first.
  static void resetSharedInstanceForTesting();
  ~ORVHubObjectController();
  ORVHubObjectController(const ORVHubObjectController&) = delete;
  ORVHubObjectController& operator=(const ORVHubObjectController&) = delete;

  // --- The active user ----------------------------------------------------------------

  // The self user: loaded (or its row made) and stored on first use, posting
  // "profileChange"; null while a log-out runs.
  std::shared_ptr<ORVHubUser> activeUser();
  // Syncs the profile with the Hub on the calling thread: a changed user is
  // pushed (updateProfile); otherwise the Hub's copy is fetched and adopted
  // when it is newer (or another account), keeping the local id and the
  // local-only marks; an account just created on the Hub gets the local
  // profile pushed. false only for a blocked or deleted account.
  bool updateActiveProfile();
  // The profile sync on the worker: a changed user is pushed and then fetched;
  // "profileChange" follows a sync that did not fail.
  void updateAsyncActiveProfile();
  // Pushes a changed user's profile; the user is marked unchanged only when
  // the Hub accepted it. false only when the Hub reports the main user's
  // account blocked or deleted (then handled as below).
  static bool updateProfile(const std::shared_ptr<ORVHubUser>& user);
  // The account is blocked or deleted: the alert (code 17 "Deactivated
  // User", else "Log-out") on the main thread, a log-out that keeps the old
  // database aside, then "usersChange". While a sync runs this happens once:
  // the sync's later requests that find the same only go to the log.
  void handleBlockedorDeletedUser(const ORVHubResponse& response);
  // A sync starts and ends (calls pair up; syncs may overlap): between them
  // a forced log-out happens at most once.
  void syncWillStart();
  void syncDidEnd();
  // The active user is the Hub user of a database a forced log-out kept
  // aside: that copy's unsent changes are merged into the store (see
  // ORVHubKeptDatabases::merge), to go out with the next push, and the copy
  // is removed once the merge committed. So is a copy without a Hub user
  // (kept before its store's first accepted sync); copies of other users
  // stay. Marks
  // the store changed and posts the list, membership, bookmark and note
  // notifications when anything was written. The number of copies merged.
  int mergeKeptChangesOfActiveUser();
  // Logs out: the push token is removed under the old keys first, then the
  // Hub database is replaced by an empty one, the login state is cleared and
  // a fresh self user made; the badge goes to 0 and "hubULogOut" is posted.
  void logout();
  // Clears the login state: new keys, the social log-out, no changed data,
  // the sync time stamp, the cached lists, default notification settings, a
  // fresh active user, "lastlist" removed, "isNewUser" set. The push token is
  // removed first.
  void clearUserLocally();
  // Deletes the account on the Hub; when the Hub confirms, the account's rows
  // are reset (the user's own places and lists stay) and the login state is
  // cleared. false, changing nothing, when the Hub refused or could not be
  // reached, or the user has no Hub id.
  bool deleteActiveUser();
  bool logoutGoingOn() const;
  // Another user's profile with its counts, answered through
  // userProfileRetrieved on the main thread (the own id: the active user at
  // once, without a request). The receiver stays in its slot.
  void userProfileForUser(std::int64_t hubId,
                          const std::shared_ptr<ORVHubUserRequestDelegate>& receiver);
  // Called with the failed responses of the facade's Hub reads; takes no action.
  static void handleResponse(const ORVHubResponse& response);
  // Fetches the counts of the users of those Hub ids and sets them in the
  // active user, in `user` (when given and its row is there), or in the
  // stored user of that Hub id, whose row then keeps them too (only without
  // `user`). Posts "profileChange" when the active user's counts changed and
  // "usersChange" when another user was touched. A failed fetch changes
  // nothing.
  static void getFollowingIDs(const std::vector<std::int64_t>& hubIds,
                              const std::shared_ptr<ORVHubUser>& user);

  // --- Paging of user lists ----------------------------------------------------------

  std::int64_t lastOffset() const;
  void setLastOffset(std::int64_t offset);
  std::int64_t lastRest() const;
  void setLastRest(std::int64_t rest);

  // --- Callback slots (setting one drops the answer of its pending request) --------------

  void setAnyUserProfileDelegate(const std::shared_ptr<ORVHubUserRequestDelegate>& receiver);
  std::shared_ptr<ORVHubUserRequestDelegate> anyUserProfileDelegate() const;

  void setSearchUserDelegate(const std::shared_ptr<ORVHubUserRequestDelegate>& receiver);
  void setFollowingUserDelegate(const std::shared_ptr<ORVHubUserRequestDelegate>& receiver);
  void setFollowersUserDelegate(const std::shared_ptr<ORVHubUserRequestDelegate>& receiver);
  void setRatingsDelegate(const std::shared_ptr<ORVHubUserRequestDelegate>& receiver);
  void setFriendFinderDelegate(const std::shared_ptr<ORVHubFFUserRequestDelegate>& receiver);

  // --- Following, followers, counts, recommended users, search ---------------------------

  // The users that user follows, or that follow the user (one page, see
  // ORVHubRecommendationController); failures go to handleResponse. Nothing
  // when the Hub reports the account blocked or deleted (then handled). On
  // the calling thread.
  static std::optional<ORVHubUsersReply> getFollowingUser(const ORVHubUser& user);
  static std::optional<ORVHubUsersReply> getFollowingUser();
  static std::optional<ORVHubUsersReply> getFollowers(const ORVHubUser& user);
  // The same on the worker, answered through followingRetrieved or
  // followersRetrieved. Without a connection the main user's follows come
  // from the store (followingRetrievedFromDB) when there are any.
  void getFollowingAsync(const std::shared_ptr<ORVHubUser>& user,
                         const std::shared_ptr<ORVHubUserRequestDelegate>& receiver);
  void getFollowersAsync(const std::shared_ptr<ORVHubUser>& user,
                         const std::shared_ptr<ORVHubUserRequestDelegate>& receiver);
  // Refreshes the self user's follows from the Hub (the sync): the follow
  // rows in sync are replaced by the Hub's; follows and unfollows not yet
  // pushed stay. false when the read failed.
  static bool getFollowingUserAndUpdateLocalDB();
  // After an unfollow: drops the ratings only that user brought in (written
  // or agreed with by nobody else the self user follows, nor by the self
  // user), then posts "recChangeBackend".
  static void unFollowUser(const ORVHubUser& user);
  // Repairs a follow of the self user by himself (the authentication's
  // profile sync).
  static void removeFollowingMySelf();
  // The self user and followed users are not temporary.
  static void correctTemporyUserFlag();
  // Fetches the counts of every stored user with a Hub id.
  void updateFollowStat();
  // The stored users recommended for that map and not followed; nothing when
  // there is none. Enters the Hub queue.
  static std::optional<std::vector<std::shared_ptr<ORVHubUser>>> recommendUsersForMap(
      std::int64_t mapId);
  // Fetches and stores the users recommended for those maps (`singleMap`:
  // only the first map's old rows are replaced, else all). false, changing
  // nothing, when the fetch failed or no map was given.
  static bool recommendedUsersOfMap(const std::vector<std::int64_t>& mapIds, bool singleMap);
  // The same for every installed map (the sync).
  static void recommendUsersOfMapFromHub();
  // The map detail screen: that map's recommended users once per run (a
  // failed fetch is tried again next time), then the counts; posts "recUser".
  void recommendedDynamicUsersOfMap(std::int64_t mapId);
  bool recommendedMapFetched(std::int64_t mapId) const;
  // One page of the users found by `text` (see getFollowingUser).
  static std::optional<ORVHubUsersReply> findUserBy(const std::string& text);
  // The same on the worker, answered through userRetrieved.
  void findUserByAsync(const std::string& text,
                       const std::shared_ptr<ORVHubUserRequestDelegate>& receiver);
  // The friend finder on the worker, answered through userFFRetrieved.
  void friendFinderEmailByAsync(const std::vector<std::string>& emails,
                                const std::shared_ptr<ORVHubFFUserRequestDelegate>& receiver);
  void friendFinderFBByAsync(const std::string& accessToken,
                             const std::shared_ptr<ORVHubFFUserRequestDelegate>& receiver);
  void friendFinderTWByAsync(const std::string& screenName,
                             const std::shared_ptr<ORVHubFFUserRequestDelegate>& receiver);

  // --- Rated places, ratings of a city, place ids ---------------------------------------

  // The local id of the cached place with that Hub id; nothing for none, no
  // row or a NULL id. Enters the Hub queue.
  static std::optional<std::int64_t> getLocalMapIdFromHubID(std::optional<std::int64_t> hubId);
  // The cities where the user rated places, from the store: {"places": [{"c":
  // count, "locationDescriptionGlobal": city}, ...]}, most ratings first.
  static nlohmann::json placesWithRatingsFromStore(const ORVHubUser& user);
  // The places the user rated, by city, on the worker, answered through
  // locationsWithRatingsRetrieved: for the main user and followed users from
  // the store (success NO, code 0: no request was made), for others from the
  // Hub (nothing and success NO on failure).
  void getPlacesWithRatingsOfUser(const std::shared_ptr<ORVHubUser>& user,
                                  const std::shared_ptr<ORVHubUserRequestDelegate>& receiver);
  // The user's ratings of the city `place` into the store, answered through
  // ratingsRetrieved: for the main user and followed users at once, on the
  // calling thread (they are stored already); for others from the Hub on the
  // worker.
  void getUserRatings(const std::shared_ptr<ORVHubUser>& user, const std::string& place,
                      const std::shared_ptr<ORVHubUserRequestDelegate>& receiver);

  // --- Notifications ------------------------------------------------------------------

  // The stored notifications, newest first, each with its sender (a user
  // with empty fields when the sender is not stored). Enters the Hub queue.
  static std::vector<std::shared_ptr<ORVHubNotification>> notifications();
  // Whether the application icon's badge, the count of unread
  // notifications, is not 0.
  bool hasNewNotifications() const;
  // Sets the badge to the number of unread notifications. Main thread.
  void resetHasNewNotification();
  // Mark every unread notification, or the one of that Hub id, read and
  // waiting to be pushed; then the badge and "notifChange" on the main run
  // loop and a forced push of the sync. Enter the Hub queue.
  static void markAllNotificationsAsRed();
  static void markSingleNotificationsAsRed(std::int64_t hubId);
  // Sends the pending read marks to the Hub (the sync); once accepted, only
  // the marks that were sent are set in sync, so a mark made meanwhile goes
  // out next time. true when there was nothing to send or the Hub accepted.
  static bool pushRedNotificationsToHub();

  // --- Promotion windows ----------------------------------------------------------------

  // Refresh the stored window of the free app of the day and of the partner
  // promotion from the Hub (the sync): a failed fetch keeps the stored one; a
  // successful reply replaces it, or leaves none when it holds no window
  // (the record in memory then keeps its values). Enter the Hub queue. False
  // when the fetch failed.
  static bool getFreeAppADay();
  static bool getThirdPartyPromo();

  // --- Place photos ----------------------------------------------------------------------

  using Photos = std::vector<std::shared_ptr<ORVHubPOIImage>>;

  // Keeps a new own photo of the place: the large JPEG (longest side at most
  // 2592 pixels, quality 0.35, with the metadata given, if any) and a 640 x
  // 480 preview under a new "<UUID>.jpg", written on the calling thread;
  // then, on the background pool, the place's cache row, the photo row in
  // state 1, the place and photo caches, "mapObjectImageSaveFinished" and a
  // push of the sync. false, keeping nothing, without an image or place or
  // when the large JPEG cannot be made or written.
  static bool storePOIImage(const std::shared_ptr<ORVMapObject>& place, const gfx::Image& image,
                            const std::optional<nlohmann::json>& metadata);
  // The photos of the place in the photo index (nothing when none), and a
  // fetch of the Hub's on the worker (getAllImagesFromHub). Known photos of
  // a place without unique id post "mapObjectImagesLoadingFinished" at once.
  static std::optional<Photos> getAllPOIImages(const std::shared_ptr<ORVGenericMapObject>& place);
  // Fetches the place's photos from the Hub, then posts
  // "mapObjectImagesLoadingFinished" when it has at least one, else
  // "mapObjectNoImagesAvailable", on the calling thread.
  void getAllImagesFromHub(const std::shared_ptr<ORVGenericMapObject>& place);
  // The photo rows the sync sends: new own photos whose place and author
  // are stored (with the place's Hub id), changed likes, and own photos
  // deleted here. Nothing for no rows. Enter the Hub queue.
  static std::optional<Photos> getAllPOIImagesForUpload();
  static std::optional<Photos> getChangedImages();
  static std::optional<Photos> getAllDeletedPOIImages();
  // The user likes the photo: liked, one more like, state 3, written; then a
  // push of the sync.
  static void likePOIImage(const std::shared_ptr<ORVHubPOIImage>& photo);
  // The user deletes the own photo: state 2 (also of the indexed record),
  // written; then a push. The files stay until the Hub deleted it.
  static void deleteImage(const std::shared_ptr<ORVHubPOIImage>& photo);
  // Marks one photo row in sync, unless it was deleted here meanwhile.
  static void setPOIImageToUnchanged(const ORVHubPOIImage& photo);
  // Stores an abuse report of the photo (its Hub id), then a push.
  static void reportAbuseImage(const ORVHubPOIImage& photo);
  // Sends the stored photo abuse reports, deleting each once accepted (the
  // sync's photo step); true when none is left unsent.
  static bool sendPhotoAbuseReports();

  // --- Agreements and abuse reports --------------------------------------------------

  // The ratings module's agreements and the accounts module's abuse reports,
  // installed at start-up (null removes one; then the operations below store
  // nothing and log their first use). Any thread.
  static void setRatingAgreement(std::shared_ptr<ORVHubRatingAgreement> service);
  static void setAbuseReporting(std::shared_ptr<ORVHubAbuseReporting> service);
  // The active user agrees with another user's rating, or revokes that.
  void agreeRecommendation(const std::shared_ptr<ORVRatingRecord>& rating);
  void unagreeRecommendation(const std::shared_ptr<ORVRatingRecord>& rating);
  // Stores an abuse report of the rating (type 1) or the user (type 3), then
  // asks for a push.
  static void reportAbuseRecommendation(const ORVRatingRecord& rating);
  static void reportAbuseUser(const ORVHubUser& user);

  // --- Daily usage ----------------------------------------------------------------------

  // Counts foreground time into today's row of Usage_user2 (days are UTC):
  // `newPeriod` (the application became active) starts a new interval and
  // adds nothing, first running the one-time repairs of older usage tables;
  // otherwise the seconds since the last call are added. The row gets the
  // day's first known position. Main thread or the position queue; enters
  // the Hub queue.
  void addDailyUserUsage(bool newPeriod);
  // Counts usage, then one opening of the hotel search on today's row.
  void logOpenAccomendation();
  // Observer of "newLocation" (registered when the facade is made; main
  // thread): while the application is active, counts usage and records a
  // location event on a background queue; otherwise nothing.
  void locationDidUpdate();

  // --- The discovery call ---------------------------------------------------------------

  // The discovery tour of `map`: the one held in memory is handed to
  // `completion` at once, on the calling thread, without a Hub request;
  // otherwise the Hub is asked, in the user's first preferred language, on a
  // global queue, and `completion` runs there with the new tour, or null when
  // the call failed (or without a map, at once).
  static void getDiscoveryMapObjectForMap(
      const std::shared_ptr<ORVMap>& map,
      std::function<void(std::shared_ptr<ORVHubDiscoveryMap>)> completion);

  // Waits until the worker has run everything queued so far (tests, tools).
  void waitForWorkerForTesting();

  // The time-out of a Hub request that sets none of its own (seconds).
  static constexpr double kRequestTimeout = 10.0;

  // A POST to `url`: "User-Agent" the device's user agent (when there is
  // one), "Content-Type" "application/json", the body gzip-compressed with
  // "Content-Encoding: gzip", kRequestTimeout, no redirect followed. The
  // caller sets the body.
  static net::HttpRequest createPostRequest(const std::string& url);
  // A GET of `url` with the user agent and kRequestTimeout, no redirect followed.
  static net::HttpRequest createGetRequest(const std::string& url);

  // Runs the request with the Hub's HTTP client, never following a redirect,
  // and reads the reply (ORVHubResponse::fromReply). A request without a URL
  // (no usable server address) fails with the transport code at once.
  static ORVHubResponse sendRequest(const net::HttpRequest& request,
                                    const ORVHubReplyReading& reading = {});

  // The client Hub requests use: the process's unless one is installed (tests).
  static std::shared_ptr<net::HttpClient> httpClient();
  static void setHttpClient(std::shared_ptr<net::HttpClient> client);

  // --- The place cache reader ---------------------------------------------------------

  using Places = std::vector<std::shared_ptr<ORVMapObject>>;

  // The largest inflated "meta" text read; a larger one gives no details.
  static constexpr std::size_t kMaxMetaBytes = 1 << 20;

  // The place of the row the result set stands on, with the class its kind
  // ("MapOBJ_TYPE") names: 0 a public place (a metro station in a guide
  // edition whose active map has stations, when the row has a catalogue or
  // unique id and a "station" column that is not NULL), 1 an add-on place, 2
  // a user-contributed public place, 3 a private place, 5 a private place of
  // the active user or else another user's rating place; null for any other
  // kind. A private place carries no catalogue or unique id. A NULL id column
  // gives no id (the local id of a public place included). "customscore" is
  // read as the real number it is. The details of kinds 1 and 2 come from the
  // gzip (or zlib) JSON "meta", which gives none when it is NULL, does not
  // inflate within kMaxMetaBytes or is not a JSON object; with `keepMeta` the
  // inflated text is kept as the place's meta instead and nothing is parsed.
  // When the row has the joined annotation columns ("anno_mapobj_id", ...),
  // the place gets its annotation: read from the row, or an empty one (not
  // pinned, not bookmarked) when the row has none or it is deleted (state 2).
  // The row's columns that the query did not select read as NULL. Runs on the
  // thread that holds the result set (the Hub queue's for its statements);
  // it asks the active user, and in a guide edition the active map.
  static std::shared_ptr<ORVMapObject> getMapObjectByResultSet(const base::ResultSet& row,
                                                               bool keepMeta = false);
  // The places of the remaining rows, in row order, leaving out rows that
  // give none; the result set ends up after its last row (it is not closed).
  // Nothing when the result set holds no statement (a query that failed).
  static std::optional<Places> getMapObjectsFromCacheByResultSet(base::ResultSet& rows,
                                                                 bool keepMeta = false);

  // Lookups by one identity. Each runs one statement inside the Hub database
  // queue and waits for it: never call them on that queue. Nothing for no
  // argument (without touching the database), no row, or a failed query.
  static std::shared_ptr<ORVMapObject> getMapObjectFromHubMapObjectID(
      std::optional<std::int64_t> hubId);
  static std::optional<std::int64_t> getLocalMapIDFromOrvaneID(
      std::optional<std::int64_t> orvaneId);
  static std::optional<std::int64_t> getLocalMapIDFromUniqueID(
      std::optional<std::int64_t> uniqueId);
  // The place of that local id, joined with the metro stations of the active
  // map in a guide edition whose active map has them (asked before entering
  // the queue); its ratings count as not loaded and its details as not
  // downloaded, so that the place screen loads both afresh.
  static std::shared_ptr<ORVMapObject> getMapObjectForLocalMapObjectID(
      std::optional<std::int64_t> localId);

 private:
  // A callback slot: its receiver and the number of the request that set it.
  template <class Receiver>
  struct Slot {
    std::weak_ptr<Receiver> receiver;
    std::uint64_t request = 0;
  };

  ORVHubObjectController();

  // Puts `receiver` into the slot for a new request; the request's number.
  template <class Receiver>
  using SlotField = Slot<Receiver> ORVHubObjectController::*;

  template <class Receiver>
  std::uint64_t fillSlot(SlotField<Receiver> slot, const std::shared_ptr<Receiver>& receiver) {
    base::LockGuard lock(slotsMutex_);
    Slot<Receiver>& held = this->*slot;
    held.receiver = receiver;
    return ++held.request;
  }
  // The receiver of request `request`, when the slot still serves it;
  // `clear` empties the slot. Main thread.
  template <class Receiver>
  std::shared_ptr<Receiver> takeReceiver(SlotField<Receiver> slot, std::uint64_t request,
                                         bool clear) {
    base::LockGuard lock(slotsMutex_);
    Slot<Receiver>& held = this->*slot;
    if (held.request != request) return nullptr;
    auto receiver = held.receiver.lock();
    if (clear) held.receiver.reset();
    return receiver;
  }
  // Runs `work` on the main run loop later, while the facade exists.
  void onMainThread(std::function<void(ORVHubObjectController&)> work);

  void logout(bool keepDatabase);
  void clearUserLocally(bool deviceRemoved);
  // Asks the Hub to stop pushing to the stored device token (none: nothing).
  static void removeDeviceToken();
  // Answers a users read through the slot `slot` with `answer`, clearing it.
  void answerUsers(SlotField<ORVHubUserRequestDelegate> slot, std::uint64_t request,
                   ORVHubUsersReply reply,
                   void (ORVHubUserRequestDelegate::*answer)(const ORVHubUsers&, bool,
                                                             std::int32_t));
  void answerFriends(std::uint64_t request, ORVHubUsersResponse reply);
  // Adopts the Hub's copy of the profile as the active user.
  void adoptServerProfile(const std::shared_ptr<ORVHubUser>& local,
                          const std::shared_ptr<ORVHubUser>& server);
  // Registers locationDidUpdate for "newLocation".
  void observeLocation();
  // The usage count of addDailyUserUsage; the day it counted into.
  std::int64_t countUsage(bool newPeriod);

  mutable base::Mutex userMutex_;
  std::shared_ptr<ORVHubUser> activeUser_ ORV_GUARDED_BY(userMutex_);
  bool logoutGoingOn_ ORV_GUARDED_BY(userMutex_) = false;
  // Syncs running, and whether one of them logged out (reset when none runs).
  int syncsRunning_ ORV_GUARDED_BY(userMutex_) = 0;
  bool loggedOutInSync_ ORV_GUARDED_BY(userMutex_) = false;
  // Serialises the creation of the active user (taken before userMutex_).
  base::Mutex creationMutex_;

  mutable base::Mutex slotsMutex_;
  Slot<ORVHubUserRequestDelegate> anyUserProfileDelegate_ ORV_GUARDED_BY(slotsMutex_);
  Slot<ORVHubUserRequestDelegate> searchUserDelegate_ ORV_GUARDED_BY(slotsMutex_);
  Slot<ORVHubUserRequestDelegate> ratingsDelegate_ ORV_GUARDED_BY(slotsMutex_);
  Slot<ORVHubUserRequestDelegate> followingUserDelegate_ ORV_GUARDED_BY(slotsMutex_);
  Slot<ORVHubUserRequestDelegate> followersUserDelegate_ ORV_GUARDED_BY(slotsMutex_);
  Slot<ORVHubFFUserRequestDelegate> friendFinderDelegate_ ORV_GUARDED_BY(slotsMutex_);
  // Maps whose recommended users were fetched in this run.
  std::set<std::int64_t> recommendedMaps_ ORV_GUARDED_BY(slotsMutex_);
  std::int64_t lastOffset_ ORV_GUARDED_BY(slotsMutex_) = 0;
  std::int64_t lastRest_ ORV_GUARDED_BY(slotsMutex_) = 0;

  // The start of the foreground interval being counted, whole seconds since
  // 1970; 0 before the first count of the process. Counted from the main
  // thread and the position queue.
  base::Mutex usageMutex_;
  double startDateAppUsageCounter_ ORV_GUARDED_BY(usageMutex_) = 0;
  base::ObserverToken locationObserver_;

  // Last, so that it finishes its queued work while the rest still exists.
  base::SerialQueue worker_{"hub facade"};
};
