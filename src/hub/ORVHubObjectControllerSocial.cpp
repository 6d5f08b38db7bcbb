// The data facade's social reads: following, followers, counts, recommended
// users, the user search and the friend finder.
#include <utility>

#include "catalogue/lists/ORVMapDatabasePool.h"
#include "catalogue/model/ORVMap.h"
#include "hub/ORVHubAccountServices.h"
#include "hub/ORVHubObjectController.h"
#include "hub/ORVHubPersistController.h"
#include "hub/ORVHubRecommendationController.h"
#include "hub/ORVHubUser.h"
#include "platform/base/Database.h"
#include "platform/base/NotificationCenter.h"

namespace {

// Reads the social side of the Hub and mirrors part of it in the local store. The asynchronous
// reads fill a receiver slot, call their synchronous counterpart or an account service on worker_,
// and deliver through answerUsers or answerFriends on the main thread. The synchronous methods
// that refresh the store write only after a successful reply, so a failed request leaves the old
// rows in place. Local user ids and Hub ids are different numbers here, and the SQL uses both.
std::int32_t errorCodeOf(const ORVHubResponse& response) {
  return static_cast<std::int32_t>(response.errorCode().value_or(0));
}

}  // namespace

// Fills the slot without starting a request, so the request number that fillSlot returns is not
// needed. The four setters after this one work the same way on their own slots.
void ORVHubObjectController::setSearchUserDelegate(
    const std::shared_ptr<ORVHubUserRequestDelegate>& receiver) {
  fillSlot(&ORVHubObjectController::searchUserDelegate_, receiver);
}

void ORVHubObjectController::setFollowingUserDelegate(
    const std::shared_ptr<ORVHubUserRequestDelegate>& receiver) {
  fillSlot(&ORVHubObjectController::followingUserDelegate_, receiver);
}

void ORVHubObjectController::setFollowersUserDelegate(
    const std::shared_ptr<ORVHubUserRequestDelegate>& receiver) {
  fillSlot(&ORVHubObjectController::followersUserDelegate_, receiver);
}

void ORVHubObjectController::setRatingsDelegate(
    const std::shared_ptr<ORVHubUserRequestDelegate>& receiver) {
  fillSlot(&ORVHubObjectController::ratingsDelegate_, receiver);
}

void ORVHubObjectController::setFriendFinderDelegate(
    const std::shared_ptr<ORVHubFFUserRequestDelegate>& receiver) {
  fillSlot(&ORVHubObjectController::friendFinderDelegate_, receiver);
}

// Shared ending of the user list reads. The slot says who is waiting and the member pointer says
// which callback to use; getFollowersAsync, for instance, passes followersUserDelegate_ with
// followersRetrieved. The failure is handled on the calling thread before the reply is moved into
// the block for the main thread.
void ORVHubObjectController::answerUsers(
    SlotField<ORVHubUserRequestDelegate> slot, std::uint64_t request, ORVHubUsersReply reply,
    void (ORVHubUserRequestDelegate::*answer)(const ORVHubUsers&, bool, std::int32_t)) {
  if (!reply.response.success()) handleResponse(reply.response);
  onMainThread([slot, request, answer, reply = std::move(reply)](ORVHubObjectController& facade) {
    if (const auto to = facade.takeReceiver(slot, request, true)) {
      ((*to).*answer)(reply.users, reply.response.success(), errorCodeOf(reply.response));
    }
  });
}

void ORVHubObjectController::answerFriends(std::uint64_t request, ORVHubUsersResponse reply) {
  if (!reply.response.success()) handleResponse(reply.response);
  onMainThread([request, reply = std::move(reply)](ORVHubObjectController& facade) {
    if (const auto to =
            facade.takeReceiver(&ORVHubObjectController::friendFinderDelegate_, request, true)) {
      ORVHubUsers users;
      // After a failure the receiver gets an empty ORVHubUsers, whatever the reply carried.
      if (reply.response.success()) users = reply.users;
      to->userFFRetrieved(users, reply.response.success(), errorCodeOf(reply.response));
    }
  });
}

// --- Following and followers -----------------------------------------------------------------

std::optional<ORVHubUsersReply> ORVHubObjectController::getFollowingUser(const ORVHubUser& user) {
  // A user without a Hub id is asked for as id 0.
  auto reply = ORVHubRecommendationController::getUserFollowing(user.hubID().value_or(0));
  if (reply && !reply->response.success()) handleResponse(reply->response);
  return reply;
}

std::optional<ORVHubUsersReply> ORVHubObjectController::getFollowingUser() {
  const auto user = sharedInstance()->activeUser();
  // Without an active user the caller gets a default reply rather than nullopt, so callers that
  // test only for nullopt go on to look at its response.
  if (!user) return ORVHubUsersReply{};
  return getFollowingUser(*user);
}

std::optional<ORVHubUsersReply> ORVHubObjectController::getFollowers(const ORVHubUser& user) {
  auto reply = ORVHubRecommendationController::getUserFollowers(user.hubID().value_or(0));
  if (reply && !reply->response.success()) handleResponse(reply->response);
  return reply;
}

// Asks the Hub for the users that user follows. When the Hub cannot be reached and the user is the
// device's own, the list comes from the store instead, through followingRetrievedFromDB; otherwise
// followingRetrieved reports the outcome.
void ORVHubObjectController::getFollowingAsync(
    const std::shared_ptr<ORVHubUser>& user,
    const std::shared_ptr<ORVHubUserRequestDelegate>& receiver) {
  const std::uint64_t request = fillSlot(&ORVHubObjectController::followingUserDelegate_, receiver);
  worker_.async([this, user, request] {
    auto reply = getFollowingUser(*user);
    // Without a reply there is nothing to report, and the receiver is not called.
    if (!reply) return;
    // Only the device's own following list is held in FollowingUser, so the stored rows cannot
    // stand in for another user's list.
    if (reply->response.errorCode() == ORVHubResponse::kTransportErrorCode && user->mainUser()) {
      std::vector<std::shared_ptr<ORVHubUser>> stored;
      ORVHubPersistController::sharedInstance()->inDatabase([&](base::Database& db) {
        auto rows = db.query(
            "select * from User where User.user_hub_id in ( select FollowingUser.followedUserID "
            "from FollowingUser )");
        while (rows.next()) stored.push_back(ORVHubUser::initWithResultSet(rows));
      });
      // An empty store is not presented as an answer: the request then falls through to
      // answerUsers and reports the transport error.
      if (!stored.empty()) {
        onMainThread([request, stored = std::move(stored)](ORVHubObjectController& facade) {
          if (const auto to = facade.takeReceiver(&ORVHubObjectController::followingUserDelegate_,
                                                  request, true)) {
            to->followingRetrievedFromDB(stored);
          }
        });
        // Ends the request here so that the receiver is not called a second time by answerUsers.
        return;
      }
    }
    answerUsers(&ORVHubObjectController::followingUserDelegate_, request, std::move(*reply),
                &ORVHubUserRequestDelegate::followingRetrieved);
  });
}

void ORVHubObjectController::getFollowersAsync(
    const std::shared_ptr<ORVHubUser>& user,
    const std::shared_ptr<ORVHubUserRequestDelegate>& receiver) {
  const std::uint64_t request = fillSlot(&ORVHubObjectController::followersUserDelegate_, receiver);
  worker_.async([this, user, request] {
    auto reply = getFollowers(*user);
    if (!reply) return;
    answerUsers(&ORVHubObjectController::followersUserDelegate_, request, std::move(*reply),
                &ORVHubUserRequestDelegate::followersRetrieved);
  });
}

// Replaces the stored following list with the Hub's and returns whether that happened. It makes a
// blocking request, so the caller waits for the network.
bool ORVHubObjectController::getFollowingUserAndUpdateLocalDB() {
  const auto reply = getFollowingUser();
  // Must come before the delete: a failed fetch would otherwise empty the list.
  if (!reply || !reply->response.success() || !reply->users) return false;
  const auto hub = ORVHubPersistController::sharedInstance();
  // Only the rows in sync: follows (1) and unfollows (2) not yet pushed stay.
  hub->executeUpdateWithArgs("delete from followinguser where persistState=?",
                             {ORVHubUser::kStateInSync});
  for (const auto& user : *reply->users) {
    // The device's own user can appear in the reply but must not become a followed user.
    if (user->mainUser()) continue;
    // Every user of the self user's own following list is followed.
    user->setIAmFollowingThisUser(true);
    hub->persistDataComesFromHub(*user, true);
  }
  return true;
}

// Removes the ratings that no longer have a reason to be stored. The unfollowed user may still
// have a followinguser row at this point, so both subqueries leave that id out with user_id!=?;
// otherwise the user would count as followed and protect the very ratings to be removed. This
// method does not delete the followinguser row itself.
void ORVHubObjectController::unFollowUser(const ORVHubUser& user) {
  const auto localId = user.id();
  // A user without a local id can have no ratings in the store; the notification is still posted.
  if (localId) {
    // The user's ratings and the ratings only that user brought in by
    // agreeing with them go; a rating written by the device's own user or by
    // another followed user stays, whoever agreed with it.
    ORVHubPersistController::sharedInstance()->executeUpdateWithArgs(
        "delete from recommendation where (author_id=? or ( select rr.recommendationID from "
        "recommendation rr where recommendation.hub_id=rr.recommendationID and rr.author_id=? )) "
        "and not exists (select rr.recommendationID from recommendation rr where "
        "recommendation.hub_id=rr.recommendationID and rr.author_id in (Select user_id from "
        "followinguser where user_id!=? union select user_id from user where self=1) limit 1) "
        "and coalesce(author_id, -1) not in (select user_id from followinguser where user_id!=? "
        "union select user_id from user where self=1);",
        {*localId, *localId, *localId, *localId});
  }
  base::NotificationCenter::defaultCenter().post("recChangeBackend");
}

// Clears away a second, non-self row that carries the active user's own Hub id, together with the
// follow that points at it. With self row 1 and duplicate row 7 sharing a Hub id, ratings by
// author 7 become ratings by author 1, and then row 7 is deleted.
void ORVHubObjectController::removeFollowingMySelf() {
  const auto user = sharedInstance()->activeUser();
  const auto hubId = user ? user->hubID() : std::nullopt;
  if (!hubId) return;
  const auto hub = ORVHubPersistController::sharedInstance();
  hub->executeUpdateWithArgs("Delete from followingUser where followeduserid=?", {*hubId});
  // Has to run before the delete below, because its subquery finds the duplicate's local id
  // through the row that the delete removes.
  hub->executeUpdateWithArgs(
      "update recommendation set author_id= (select user_id from user where self=1) where "
      "author_id=(select user_id from user where self=0 and user_hub_id=?) ;",
      {*hubId});
  hub->executeUpdateWithArgs("Delete from user where user_hub_id=? and self=0;", {*hubId});
}

// The device's own user and the followed users are kept for good, so neither may stay marked
// temporary.
void ORVHubObjectController::correctTemporyUserFlag() {
  ORVHubPersistController::sharedInstance()->executeUpdateWithArgs(
      "update user set temporary=0 where self=1 or exists (select user_id from followinguser f "
      "where f.user_id=user.user_id);",
      {});
}

// --- Counts ----------------------------------------------------------------------------------

void ORVHubObjectController::updateFollowStat() {
  // The ids are collected first and the request is made after the database block has ended. Inside
  // the block the Hub queue would be held during the network call, and activeUser would return
  // nothing there.
  std::vector<std::int64_t> ids;
  ORVHubPersistController::sharedInstance()->inDatabase([&](base::Database& db) {
    auto rows = db.query("select user_hub_id from user where user_hub_id is not null");
    while (rows.next()) ids.push_back(rows.int64Value("user_hub_id"));
  });
  // Passing no user makes getFollowingIDs write the counts through updateFollowingStats for each
  // row it handles.
  if (!ids.empty()) getFollowingIDs(ids, nullptr);
}

// --- Recommended users -----------------------------------------------------------------------

std::optional<std::vector<std::shared_ptr<ORVHubUser>>>
ORVHubObjectController::recommendUsersForMap(std::int64_t mapId) {
  // Reads what recommendedUsersOfMap stored for the map, without users who are followed by now. No
  // match gives nullopt, so a returned list has at least one user.
  std::vector<std::shared_ptr<ORVHubUser>> users;
  ORVHubPersistController::sharedInstance()->inDatabase([&](base::Database& db) {
    auto rows = db.query(
        "select distinct u.* from RecommendUser t inner JOIN user u ON t.rec_user_id=u.user_id "
        "where t.rec_user_map_id=? and u.user_id not in (select f.user_id from followinguser f)",
        {mapId});
    while (rows.next()) users.push_back(ORVHubUser::initWithResultSet(rows));
  });
  if (users.empty()) return std::nullopt;
  return users;
}

// Fetches the recommended users for the given maps and replaces the stored ones. With singleMap
// only the rows of the first id are cleared, so the flag belongs with a list of one id; without it
// the whole table is rewritten.
bool ORVHubObjectController::recommendedUsersOfMap(const std::vector<std::int64_t>& mapIds,
                                                   bool singleMap) {
  if (mapIds.empty()) return false;
  const auto reply = ORVHubRecommendationController::recommendedUsersOfMap(mapIds);
  if (!reply) return false;
  if (!reply->response.success()) {
    handleResponse(reply->response);
    return false;
  }
  // From here on the reply is known to be good, so the old rows may go.
  const auto hub = ORVHubPersistController::sharedInstance();
  if (singleMap) {
    hub->executeUpdateWithArgs("delete from RecommendUser where rec_user_map_id=?",
                               {mapIds.front()});
  } else {
    hub->executeUpdateWithArgs("delete from RecommendUser", {});
  }
  for (const auto& [mapId, users] : reply->usersByMap) {
    for (const auto& user : users) {
      const auto hubId = user->hubID();
      if (!hubId || user->mainUser()) continue;
      const auto stored = ORVHubUser::initWithHubID(*hubId);
      // The reply's object may not know that it stands for the device's own user, so the stored
      // user of the same Hub id is asked as well.
      if (stored->mainUser()) continue;
      user->setPersisted(true);
      // The stored pictures are reused only when both sides name the same address. This comparison
      // must stay ahead of the address fallback below, which copies the stored address over an
      // unchanged one and would make the two equal.
      if (stored->hasCustomPicture() && user->hasCustomPicture() &&
          stored->imageURLString() == user->imageURLString()) {
        user->setPicture(stored->picture());
        user->setPictureLarge(stored->pictureLarge());
        user->setPictureOriginal(stored->pictureOriginal());
      }
      // Where the reply brought no new address, the stored one is carried over so that persisting
      // the user does not lose it.
      if (!user->changedUserLargePicture()) {
        user->setImageLargeURLString(stored->imageLargeURLString());
      }
      if (!user->changedUserOriginalPicture()) {
        user->setImageOriginalURLString(stored->imageOriginalURLString());
      }
      if (!user->changedUserPicture()) user->setImageURLString(stored->imageURLString());
      // Not in the store yet: the user is kept only as a recommendation until
      // correctTemporyUserFlag finds it followed.
      if (!user->id()) user->setTemporary(true);
      user->setPersisted(false);
      user->setFollowing(false);
      user->setIgnoreFollowingRel(true);
      // Done after the last setter, since data from the Hub is not a local edit that has to be
      // sent back.
      user->changeCurrentStateToUnchanged();
      hub->persist(*user);
      // RecommendUser refers to the local id. If persisting did not set it, a reload gets a chance
      // to, and a user still without one is left out.
      if (!user->id()) hub->refresh(*user);
      if (!user->id()) continue;
      hub->executeUpdateWithArgs(
          "insert into RecommendUser (rec_user_id,rec_user_map_id,score, lastUpdated) values "
          "(?,?,?, strftime('%s','now'))",
          {*user->id(), mapId, user->score().value_or(0.0)});
    }
  }
  correctTemporyUserFlag();
  return true;
}

void ORVHubObjectController::recommendUsersOfMapFromHub() {
  std::vector<std::int64_t> ids;
  if (const auto maps = ORVMapDatabasePool::sharedInstance()->maps()) {
    for (const auto& map : *maps) ids.push_back(map->mapId());
  }
  // Without maps no request is made, and the stored recommendations stay as they are.
  if (!ids.empty()) recommendedUsersOfMap(ids, false);
}

bool ORVHubObjectController::recommendedMapFetched(std::int64_t mapId) const {
  // recommendedMaps_ is guarded by the same mutex as the receiver slots.
  base::LockGuard lock(slotsMutex_);
  return recommendedMaps_.count(mapId) > 0;
}

void ORVHubObjectController::recommendedDynamicUsersOfMap(std::int64_t mapId) {
  // The map is marked only after a successful fetch, so a failed one is tried again on the next
  // call. The mutex is not held during the request. Counts are refreshed and observers told in
  // either case.
  if (!recommendedMapFetched(mapId) && recommendedUsersOfMap({mapId}, true)) {
    base::LockGuard lock(slotsMutex_);
    recommendedMaps_.insert(mapId);
  }
  updateFollowStat();
  base::NotificationCenter::defaultCenter().post("recUser");
}

// --- Search and friend finder ----------------------------------------------------------------

std::optional<ORVHubUsersReply> ORVHubObjectController::findUserBy(const std::string& text) {
  auto reply = ORVHubRecommendationController::searchUser(text);
  if (reply && !reply->response.success()) handleResponse(reply->response);
  return reply;
}

void ORVHubObjectController::findUserByAsync(
    const std::string& text, const std::shared_ptr<ORVHubUserRequestDelegate>& receiver) {
  const std::uint64_t request = fillSlot(&ORVHubObjectController::searchUserDelegate_, receiver);
  // The text is copied into the block, because the caller's string may be gone when the worker
  // gets to it.
  worker_.async([this, text, request] {
    auto reply = findUserBy(text);
    if (!reply) return;
    answerUsers(&ORVHubObjectController::searchUserDelegate_, request, std::move(*reply),
                &ORVHubUserRequestDelegate::userRetrieved);
  });
}

void ORVHubObjectController::friendFinderEmailByAsync(
    const std::vector<std::string>& emails,
    const std::shared_ptr<ORVHubFFUserRequestDelegate>& receiver) {
  // The three friend finder searches share this slot, whichever service they ask; they differ only
  // in the call made on the worker.
  const std::uint64_t request = fillSlot(&ORVHubObjectController::friendFinderDelegate_, receiver);
  worker_.async([this, emails, request] {
    answerFriends(request, ORVHubAccountServices::shared()->findFriendsForEmail(emails));
  });
}

void ORVHubObjectController::friendFinderFBByAsync(
    const std::string& accessToken, const std::shared_ptr<ORVHubFFUserRequestDelegate>& receiver) {
  const std::uint64_t request = fillSlot(&ORVHubObjectController::friendFinderDelegate_, receiver);
  worker_.async([this, accessToken, request] {
    answerFriends(request, ORVHubAccountServices::shared()->findFriendsForFB(accessToken));
  });
}

void ORVHubObjectController::friendFinderTWByAsync(
    const std::string& screenName, const std::shared_ptr<ORVHubFFUserRequestDelegate>& receiver) {
  const std::uint64_t request = fillSlot(&ORVHubObjectController::friendFinderDelegate_, receiver);
  worker_.async([this, screenName, request] {
    answerFriends(request, ORVHubAccountServices::shared()->findFriendsForTwitter(screenName));
  });
}
