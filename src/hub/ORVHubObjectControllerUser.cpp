// The data facade's instance: the active user, the profile sync and push,
// the blocked or deleted account, log-out and account deletion, another
// user's profile, and the callback slots.
#include <filesystem>
#include <utility>
#include <vector>

#include "hub/ORVHubAccountServices.h"
#include "hub/ORVHubDeviceToken.h"
#include "hub/ORVHubKeptDatabases.h"
#include "hub/ORVHubObjectController.h"
#include "hub/ORVHubPersistController.h"
#include "hub/ORVHubRecommendationController.h"
#include "hub/ORVHubResponse.h"
#include "hub/ORVHubSyncPolicyController.h"
#include "hub/ORVHubUser.h"
#include "hub/OrvHubCommunicationModel.h"
#include "platform/base/Database.h"
#include "platform/base/Files.h"
#include "platform/base/InstalledService.h"
#include "platform/base/Log.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/RunLoop.h"
#include "platform/base/UserDefaults.h"
#include "shell/ORVLocalization.h"

namespace {

// Keeps the active user and moves the installation from one account to the next. activeUser
// creates the user from the store on demand, and the profile sync either pushes it or replaces it
// with the Hub's. Log-out raises logoutGoingOn_, swaps the store, clears keys and state, and then
// lets a new user be created. userMutex_ guards the active user and the log-out and sync flags,
// while slotsMutex_ guards the receivers and paging values. Store generations keep a profile from
// crossing over to the store of another account.
constexpr const char* kFacadeLog = "hub";

base::InstalledService<ORVHubObjectController>& sharedFacade() {
  static base::InstalledService<ORVHubObjectController> facade;
  return facade;
}

void post(const char* name) {
  base::NotificationCenter::defaultCenter().post(name);
}

std::int32_t codeOf(const ORVHubResponse& response) {
  return static_cast<std::int32_t>(response.errorCode().value_or(0));
}

}  // namespace

ORVHubObjectController::ORVHubObjectController() = default;

ORVHubObjectController::~ORVHubObjectController() = default;

// Set-up runs after installation and not in the constructor: observeLocation calls weak_from_this,
// which needs an owning shared_ptr, and the set-up may itself lead back to sharedInstance. Only
// the call that created the facade does it.
std::shared_ptr<ORVHubObjectController> ORVHubObjectController::sharedInstance() {
  bool created = false;
  auto facade = sharedFacade().getOrInstall([&created] {
    created = true;
    return std::shared_ptr<ORVHubObjectController>(new ORVHubObjectController());
  });
  if (created) {
    facade->observeLocation();
    facade->activeUser();
  }
  return facade;
}

void ORVHubObjectController::resetSharedInstanceForTesting() {
  // The facade is taken out first, so that new callers no longer get it while its queued work
  // finishes.
  if (const auto facade = sharedFacade().take()) facade->waitForWorkerForTesting();
}

void ORVHubObjectController::waitForWorkerForTesting() {
  worker_.sync([] {});
}

void ORVHubObjectController::onMainThread(std::function<void(ORVHubObjectController&)> work) {
  // Holds the facade weakly, so pending work does not prolong its life and is dropped when it is
  // gone.
  base::RunLoop::main().post([weak = weak_from_this(), work = std::move(work)] {
    if (const auto facade = weak.lock()) work(*facade);
  });
}

// --- Slots -----------------------------------------------------------------------------------

void ORVHubObjectController::setAnyUserProfileDelegate(
    const std::shared_ptr<ORVHubUserRequestDelegate>& receiver) {
  fillSlot(&ORVHubObjectController::anyUserProfileDelegate_, receiver);
}

std::shared_ptr<ORVHubUserRequestDelegate> ORVHubObjectController::anyUserProfileDelegate() const {
  base::LockGuard lock(slotsMutex_);
  // The slot does not own its receiver; the result is null once the receiver has been destroyed.
  return anyUserProfileDelegate_.receiver.lock();
}

std::int64_t ORVHubObjectController::lastOffset() const {
  base::LockGuard lock(slotsMutex_);
  return lastOffset_;
}

void ORVHubObjectController::setLastOffset(std::int64_t offset) {
  base::LockGuard lock(slotsMutex_);
  lastOffset_ = offset;
}

std::int64_t ORVHubObjectController::lastRest() const {
  base::LockGuard lock(slotsMutex_);
  return lastRest_;
}

void ORVHubObjectController::setLastRest(std::int64_t rest) {
  base::LockGuard lock(slotsMutex_);
  lastRest_ = rest;
}

// --- The active user -------------------------------------------------------------------------

bool ORVHubObjectController::logoutGoingOn() const {
  base::LockGuard lock(userMutex_);
  return logoutGoingOn_;
}

// Returns the active user, creating it from the store on first use. The result can be null: during
// a log-out once the old user is dropped, or on the Hub queue before a user exists. Callers have
// to check for it.
std::shared_ptr<ORVHubUser> ORVHubObjectController::activeUser() {
  {
    base::LockGuard lock(userMutex_);
    if (activeUser_ || logoutGoingOn_) return activeUser_;
  }
  const auto hub = ORVHubPersistController::sharedInstance();
  // A block of the Hub queue cannot wait for the queue: it gets no user.
  if (hub->queue().isCurrent()) return nullptr;
  std::shared_ptr<ORVHubUser> user;
  {
    // Lets one thread at a time create the user. userMutex_ is not held over the store calls
    // below: they wait for the Hub queue, and a block on that queue may itself be waiting for
    // userMutex_ in this method.
    base::LockGuard creation(creationMutex_);
    {
      base::LockGuard lock(userMutex_);
      // Asked again because another thread may have finished creating the user while this one
      // waited for creationMutex_.
      if (activeUser_ || logoutGoingOn_) return activeUser_;
    }
    user = ORVHubUser::create();
    user->setMainUser(true);
    // Ties the user to the store it is loaded from; updateProfile and adoptServerProfile compare
    // this number to notice a log-out in between.
    user->setStoreGeneration(hub->storeGeneration());
    hub->refresh(*user);
    // The load makes the store's row of the user where there is none: a row
    // loaded is not written back unchanged (a start writes nothing). Only a
    // user the load could not store is written whole.
    if (!user->id()) {
      hub->persistDataComesFromHubStoreInBackupDBIsUserTemporary(*user, false, true, false);
    }
    user->initFeature();
    base::LockGuard lock(userMutex_);
    activeUser_ = user;
  }
  // Posted with both mutexes released, so that an observer can call activeUser.
  post("profileChange");
  return user;
}

// Sends a changed profile. False means only that the device's own account was blocked or deleted
// and has been logged out; a null user, an unchanged one, an outdated store and a failed send all
// return true.
bool ORVHubObjectController::updateProfile(const std::shared_ptr<ORVHubUser>& user) {
  if (!user || user->currentState() == ORVHubUser::kStateInSync) return true;
  if (const auto generation = user->storeGeneration();
      generation && *generation != ORVHubPersistController::sharedInstance()->storeGeneration()) {
    // The keys are the new store's: the profile of the account that left is
    // not sent under them.
    base::logInfo(kFacadeLog) << "the profile of an account that logged out is not sent";
    return true;
  }
  const auto services = ORVHubAccountServices::shared();
  const ORVHubResponse response = services->updateProfile(*user);
  if (response.userIsBlockedOrDeleted() && user->mainUser()) {
    sharedInstance()->handleBlockedorDeletedUser(response);
    return false;
  }
  if (user->mainUser() && user->hasCustomPicture()) services->updateUserPicture(*user);
  if (!response.success()) {
    // Kept changed, so that the next sync sends the profile again.
    base::logWarning(kFacadeLog) << "the profile was not sent: " << response.description();
    handleResponse(response);
    return true;
  }
  // Marked unchanged before it is persisted, so that the stored row also says there is nothing
  // left to send.
  user->changeCurrentStateToUnchanged();
  ORVHubPersistController::sharedInstance()->persist(*user);
  return true;
}

// Does one step of the profile sync: local edits are pushed, while an in-sync or new user is
// compared with the Hub's profile. False means that the account was blocked or deleted.
bool ORVHubObjectController::updateActiveProfile() {
  const auto user = activeUser();
  if (!user) return true;
  const std::int32_t state = user->currentState();
  if (state != ORVHubUser::kStateInSync && state != ORVHubUser::kStateNew) {
    return updateProfile(user);
  }
  const ORVHubUserResponse reply = ORVHubAccountServices::shared()->getUserProfile();
  if (!reply.response.success()) {
    if (reply.response.userIsBlockedOrDeleted()) {
      handleBlockedorDeletedUser(reply.response);
      return false;
    }
    handleResponse(reply.response);
    return true;
  }
  const auto& server = reply.user;
  if (!server) return true;
  // The Hub had no profile and made one, so the local data has to go up. Marking the user changed
  // sends the nested call into the push branch, which does not come back here.
  if (server->isCreatedNewOnServer()) {
    // Set directly: a new user ignores state changes, and the next run must push.
    user->changeCurrentStateToChanged();
    if (!user->hubID()) user->setHubID(server->hubID());
    if (auto features = server->heldFeatures()) user->setFeatures(std::move(*features));
    const bool result = updateActiveProfile();
    // Asked for again, because the push may have ended in a log-out that replaced the user.
    if (const auto current = activeUser()) current->resetStatsLoaded();
    return result;
  }
  // For the same account only a newer Hub profile is adopted. With a local sync time of 1000, a
  // Hub time of 1000 or less changes nothing and 1200 is adopted. A missing time counts as 0, and
  // a different or missing local Hub id always leads to adoption.
  if (user->hubID() && user->hubID() == server->hubID() &&
      server->lastSyncTime().value_or(0) <= user->lastSyncTime().value_or(0)) {
    return true;
  }
  adoptServerProfile(user, server);
  return true;
}

// Makes the Hub's object the active user in place of the local one. It takes over the local id, so
// that persisting it concerns the row already there, and the local store generation.
void ORVHubObjectController::adoptServerProfile(const std::shared_ptr<ORVHubUser>& local,
                                                const std::shared_ptr<ORVHubUser>& server) {
  server->setId(local->id());
  server->copyUser(*local);
  server->changeCurrentStateToUnchanged();
  server->setMainUser(true);
  const auto hub = ORVHubPersistController::sharedInstance();
  if (const auto generation = local->storeGeneration()) server->setStoreGeneration(*generation);
  {
    // A log-out while the profile was read has made a new user: the old
    // account's profile does not come back.
    base::LockGuard lock(userMutex_);
    // Checked under the same lock as the assignment, so a log-out cannot raise its flag between
    // the two.
    if (logoutGoingOn_ ||
        (local->storeGeneration() && local->storeGeneration() != hub->storeGeneration())) {
      base::logInfo(kFacadeLog) << "the Hub's profile of an account that logged out meanwhile "
                                   "is not adopted";
      return;
    }
    activeUser_ = server;
  }
  const auto services = ORVHubAccountServices::shared();
  if (server->hasCustomPicture()) services->getUserPicture(*server, 1);
  // Fetching the picture may have altered the user again, and none of this is a local edit.
  server->changeCurrentStateToUnchanged();
  hub->executeUpdateWithArgs("delete from Feature", {});
  hub->persist(*server);
  // Written just now: a write the setters scheduled meanwhile is not needed.
  server->cancelDelayedPersist();
  post("profileChange");
  services->setSyncInterval(*server);
}

void ORVHubObjectController::updateAsyncActiveProfile() {
  worker_.async([this] {
    const auto user = activeUser();
    // Read before the sync, which resets the state. With unsent edits the first run pushes them
    // and the second can then read the Hub's profile; otherwise the first run has already done the
    // reading.
    const bool changed = user && user->currentState() != ORVHubUser::kStateInSync &&
                         user->currentState() != ORVHubUser::kStateNew;
    const bool result = updateActiveProfile();
    if (changed) updateActiveProfile();
    if (const auto current = activeUser()) current->resetStatsLoaded();
    if (result) post("profileChange");
  });
}

void ORVHubObjectController::handleResponse(const ORVHubResponse&) {}

// --- Blocked account, log-out, deletion ------------------------------------------------------

void ORVHubObjectController::syncWillStart() {
  base::LockGuard lock(userMutex_);
  // A counter and not a flag, since syncs may overlap: with two running, loggedOutInSync_ survives
  // the end of the first and is cleared at the end of the second.
  ++syncsRunning_;
}

void ORVHubObjectController::syncDidEnd() {
  base::LockGuard lock(userMutex_);
  if (syncsRunning_ > 0) --syncsRunning_;
  if (syncsRunning_ == 0) loggedOutInSync_ = false;
}

void ORVHubObjectController::handleBlockedorDeletedUser(const ORVHubResponse& response) {
  {
    // Every request of a sync may find the account gone; one log-out is
    // enough, and a second would put the first one's fresh store aside too.
    base::LockGuard lock(userMutex_);
    if (syncsRunning_ > 0 && loggedOutInSync_) {
      base::logInfo(kFacadeLog) << "the Hub reports the account blocked or deleted again (code "
                                << codeOf(response) << "); this sync logged out already";
      return;
    }
    // Set in the same locked section as the test above, so of two requests that report the account
    // at once only one logs out. Outside a sync the flag is not used.
    if (syncsRunning_ > 0) loggedOutInSync_ = true;
  }
  const bool deactivated = response.errorCode() == ORVHubResponse::kDeactivatedUserCode;
  const std::string title = deactivated ? "Deactivated User" : "Log-out";
  const std::string message =
      deactivated ? "This user was deactivated by Orvane. All user data was deleted on your "
                    "device. Please contact Orvane support if you have questions."
                  : "The user you were using on this device has been deleted recently. Your user "
                    "profile and data has been reset.";
  base::logWarning(kFacadeLog) << "the Hub reports the account blocked or deleted (code "
                               << codeOf(response) << "): logging out";
  // This method is also called on the worker, so the alert is handed to the main thread; the
  // log-out does not wait for it.
  base::RunLoop::main().post([title, message] {
    ORVHubAlertPresenter::shared()->showAlert(ORVLocalization::localizedString(title), message,
                                              ORVLocalization::localizedString("Ok"));
  });
  // The database is kept, so that unsent changes can be brought back later by
  // mergeKeptChangesOfActiveUser.
  logout(true);
  post("usersChange");
}

void ORVHubObjectController::removeDeviceToken() {
  const auto token = ORVHubDeviceToken::stored();
  if (!token) return;
  const ORVHubResponse response = ORVHubAccountServices::shared()->removeDevice(*token);
  // A failure is only logged; the log-out or deletion goes on regardless.
  if (!response.success()) {
    base::logWarning(kFacadeLog) << "the push token was not removed: " << response.description();
  }
}

void ORVHubObjectController::logout() {
  logout(false);
}

void ORVHubObjectController::logout(bool keepDatabase) {
  {
    base::LockGuard lock(userMutex_);
    // From here until clearUserLocally lowers it, activeUser creates no user and
    // adoptServerProfile refuses to install one. A user created now could be loaded from the store
    // that is about to go.
    logoutGoingOn_ = true;
  }
  // Under the old keys, before they and the store are replaced: the Hub
  // knows this device's token only for the account that is leaving.
  removeDeviceToken();
  const auto hub = ORVHubPersistController::sharedInstance();
  if (keepDatabase) {
    hub->logoutKeepingDatabase();
  } else {
    hub->logout();
  }
  // True because the token was removed above; a second attempt would come after the old store is
  // gone.
  clearUserLocally(true);
  base::RunLoop::main().post([] { ORVHubAccountServices::shared()->setBadgeNumber(0); });
  post("hubULogOut");
}

void ORVHubObjectController::clearUserLocally() {
  clearUserLocally(false);
}

// Resets everything that belongs to the account outside the store's tables and then starts a new
// user. Callers that have not yet removed the device token pass false, and it is removed here
// while the keys still exist.
void ORVHubObjectController::clearUserLocally(bool deviceRemoved) {
  if (!deviceRemoved) removeDeviceToken();
  OrvHubCommunicationModel::sharedInstance()->removeAllKeys();
  const auto services = ORVHubAccountServices::shared();
  services->facebookLogout();
  const auto policy = ORVHubSyncPolicyController::sharedInstance();
  policy->setHasChangedData(false);
  {
    base::LockGuard lock(userMutex_);
    activeUser_.reset();
  }
  policy->resetTimeStamp();
  services->resetLists();
  services->initEmptyNotificationSettings();
  {
    base::LockGuard lock(userMutex_);
    // Lowered only after the keys, lists and sync state are reset, so the user created next does
    // not meet leftovers of the old account.
    logoutGoingOn_ = false;
  }
  activeUser();
  auto& defaults = base::UserDefaults::standard();
  defaults.removeObjectForKey(kLastListKey);
  defaults.setBool(ORVHubUser::kIsNewUserKey, true);
}

// Brings changes from databases kept at earlier log-outs into the current store and returns how
// many copies were merged, including those that wrote no row. Without a Hub id it does nothing, as
// the copies could not be matched to an account.
int ORVHubObjectController::mergeKeptChangesOfActiveUser() {
  const auto user = activeUser();
  const auto hubId = user ? user->hubID() : std::nullopt;
  if (!hubId) return 0;
  const auto hub = ORVHubPersistController::sharedInstance();
  const std::string directory = std::filesystem::path(hub->dbFileName()).parent_path().string();
  int mergedCopies = 0;
  std::int64_t written = 0;
  // Newest first: a store's unsent change wins over what a merge brings, so
  // the latest edit of a record lands and older copies' edits of it yield.
  const std::vector<ORVHubKeptDatabase> copies = ORVHubKeptDatabases::list(directory);
  for (auto copy = copies.rbegin(); copy != copies.rend(); ++copy) {
    const ORVHubKeptDatabase& kept = *copy;
    // A copy without a Hub user was kept before its store's first accepted
    // sync (the log-out came at the first pull, or before the next one): its
    // rows are this installation's user's work and go into the store of the
    // next Hub user active here.
    if (!kept.readable || (kept.hubId && kept.hubId != hubId)) continue;
    std::optional<ORVHubKeptMerge> merged;
    hub->inDatabase(
        [&](base::Database& db) { merged = ORVHubKeptDatabases::merge(db, kept.path); });
    // A copy that could not be merged is not removed, so a later call can try it again.
    if (!merged) continue;
    ++mergedCopies;
    written += merged->written;
    base::logInfo(kFacadeLog) << "the kept Hub database " << kept.fileName
                              << " is merged: " << merged->written << " rows written, "
                              << merged->keptNewer << " left for newer changes, " << merged->skipped
                              << " naming nothing kept";
    // Merged and marked so: removing it is tidying only.
    if (!base::files::removeAll(kept.path)) {
      base::logWarning(kFacadeLog)
          << "the merged kept Hub database " << kept.fileName << " could not be removed";
    }
  }
  // Merged rows still have to reach the Hub, so the sync is told of changed data and the views of
  // their new content. Copies that wrote nothing cause neither.
  if (written > 0) {
    ORVHubSyncPolicyController::sharedInstance()->setHasChangedData(true);
    for (const char* name :
         {"listChange", "listMapObjChange", "bookmsChange", "mapObjAttrChange"}) {
      post(name);
    }
  }
  return mergedCopies;
}

// Deletes the account on the Hub first and clears the device only once that succeeded; a failed
// request leaves all local data and the keys untouched.
bool ORVHubObjectController::deleteActiveUser() {
  const auto user = activeUser();
  const auto hubId = user ? user->hubID() : std::nullopt;
  if (!hubId) {
    base::logWarning(kFacadeLog) << "no account on the Hub to delete";
    return false;
  }
  const ORVHubResponse response = ORVHubAccountServices::shared()->deleteUser(*hubId);
  if (!response.success()) {
    handleResponse(response);
    return false;
  }
  // Has to precede clearUserLocally, which removes the keys and is told with true that the token
  // is dealt with.
  removeDeviceToken();
  ORVHubPersistController::sharedInstance()->resetAllTables(false);
  clearUserLocally(true);
  ORVHubSyncPolicyController::sharedInstance()->checkIfChangedDataExist();
  return true;
}

// --- Another user's profile ------------------------------------------------------------------

void ORVHubObjectController::userProfileForUser(
    std::int64_t hubId, const std::shared_ptr<ORVHubUserRequestDelegate>& receiver) {
  const std::uint64_t request =
      fillSlot(&ORVHubObjectController::anyUserProfileDelegate_, receiver);
  const auto user = activeUser();
  if (user && user->hubID() == hubId) {
    // The own profile needs no request, but it still goes through the main run loop, so the
    // receiver is called there as for any other profile.
    onMainThread([request, user](ORVHubObjectController& facade) {
      if (const auto to = facade.takeReceiver(&ORVHubObjectController::anyUserProfileDelegate_,
                                              request, false)) {
        to->userProfileRetrieved(user, true, 0);
      }
    });
    return;
  }
  worker_.async([this, hubId, request] {
    ORVHubUserResponse reply = ORVHubRecommendationController::getAnyUserProfile(hubId);
    if (reply.response.userIsBlockedOrDeleted()) {
      handleBlockedorDeletedUser(reply.response);
      return;
    }
    if (!reply.response.success()) handleResponse(reply.response);
    // Fills the counts into the fetched profile before it is delivered, so the receiver sees both
    // together. If the counts cannot be read, the profile is delivered without them.
    if (reply.user) getFollowingIDs({hubId}, reply.user);
    onMainThread([request, reply = std::move(reply)](ORVHubObjectController& facade) {
      if (const auto to = facade.takeReceiver(&ORVHubObjectController::anyUserProfileDelegate_,
                                              request, false)) {
        to->userProfileRetrieved(reply.user, reply.response.success(), codeOf(reply.response));
      }
    });
  });
}

// --- Follow statistics -----------------------------------------------------------------------

void ORVHubObjectController::getFollowingIDs(const std::vector<std::int64_t>& hubIds,
                                             const std::shared_ptr<ORVHubUser>& user) {
  const ORVHubFollowStatsResponse reply =
      ORVHubRecommendationController::getUserFollowStats(hubIds);
  if (!reply.response.success()) {
    handleResponse(reply.response);
    return;
  }
  const auto active = sharedInstance()->activeUser();
  bool ownCountsChanged = false;
  bool otherUserTouched = false;
  for (const ORVUserFollowStats& row : reply.stats) {
    if (!row.user_id) continue;
    std::shared_ptr<ORVHubUser> picked;
    if (active && active->hubID() == row.user_id) {
      picked = active;
      // Compared before the setters below overwrite the old values. With 10 followers held and 12
      // in the row this becomes true, and the or keeps it true for later rows.
      ownCountsChanged |= active->followersCount() != row.followers ||
                          active->numberRatingsValue() != row.ratings ||
                          active->followingCount() != row.following;
    } else if (user && user->hubID() == row.user_id) {
      picked = user;
    } else {
      picked = ORVHubUser::initWithHubID(*row.user_id);
      otherUserTouched = true;
    }
    picked->setFollowersCount(row.followers);
    picked->setNumberRatingsValue(row.ratings);
    picked->setFollowingCount(row.following);
    if (!user) picked->updateFollowingStats(row.followers, row.following, row.ratings);
  }
  // Each notification is posted at most once per call, after the loop, however many rows changed.
  if (ownCountsChanged) post("profileChange");
  if (otherUserTouched) post("usersChange");
}
