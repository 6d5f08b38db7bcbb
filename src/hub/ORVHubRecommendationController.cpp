/*
 * Asks the Hub about users, their ratings and promotions, and turns the replies into records.
 * Requests go out through the facade, mostly by way of postJson and get, and user entries become
 * ORVHubUser objects in userFromJson, whichever call fetched them. The lists of followers,
 * followed users and search hits share one paging position, kept in the facade: it is read before
 * the request and replaced from a successful reply, so repeated calls walk through the pages.
 * Those lists and the recommended users answer nothing at all when the account turns out blocked
 * or deleted; a failed request instead returns its response without users.
 */
#include "hub/ORVHubRecommendationController.h"

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <optional>

#include <nlohmann/json.hpp>

#include "hub/ORVHubAccountServices.h"
#include "hub/ORVHubObject.h"
#include "hub/ORVHubObjectController.h"
#include "hub/ORVHubPersistController.h"
#include "hub/ORVHubPromoWindow.h"
#include "hub/ORVHubSyncPolicyController.h"
#include "hub/ORVHubUser.h"
#include "hub/OrvHubCommunicationModel.h"
#include "places/ORVHubRecord.h"
#include "platform/base/Database.h"
#include "platform/base/Log.h"
#include "shell/ORVDeviceInformationSingleton.h"

namespace {

// A missing key and a value that cStr does not accept both give nothing. If the entry is not an
// object, find also ends at end(), so that case needs no check here.
std::optional<std::string> textOf(const nlohmann::json& entry, const char* key,
                                  std::size_t maxLength = ORVHubObject::kMaxTextLength) {
  const auto found = entry.find(key);
  return found == entry.end() ? std::nullopt : ORVHubObject::cStr(*found, maxLength);
}

std::optional<std::int64_t> numberOf(const nlohmann::json& entry, const char* key) {
  const auto found = entry.find(key);
  return found == entry.end() ? std::nullopt : ORVHubObject::cNumber(*found);
}

// Keeps "not said" apart from "no": 1 gives true, 0 gives false, while null, a missing key or the
// text "1" gives nothing, and the caller then leaves the user's flag alone.
std::optional<bool> flagOf(const nlohmann::json& entry, const char* key) {
  const auto found = entry.find(key);
  if (found == entry.end() || found->is_null()) return std::nullopt;
  if (found->is_boolean()) return found->get<bool>();
  if (found->is_number()) return found->get<double>() != 0;
  return std::nullopt;
}

// Ids 4, 7 and 9 give "4,7,9"; an empty list gives an empty text. The Hub gets the ids as one
// string, not as a JSON array.
std::string joined(const std::vector<std::int64_t>& ids) {
  std::string text;
  for (const auto id : ids) text += (text.empty() ? "" : ",") + std::to_string(id);
  return text;
}

// Reads a users page: its paging values go to the facade.
ORVHubUsersReply usersPage(ORVHubResponse response, bool isMainUser) {
  ORVHubUsersReply reply{std::move(response), std::nullopt};
  // A failed reply leaves the facade's paging values as they were, so the same page can be asked
  // for again.
  if (!reply.response.success()) return reply;
  // A reference into the reply, which now owns the response; the parameter has been moved from and
  // must not be read.
  const auto& page = reply.response.hubResponseObject();
  const auto facade = ORVHubObjectController::sharedInstance();
  if (page.is_object()) {
    facade->setLastOffset(numberOf(page, "offset").value_or(0));
    facade->setLastRest(numberOf(page, "rest").value_or(0));
    const auto users = page.find("users");
    // A page without "users" passes null, which gives an empty list.
    reply.users = ORVHubRecommendationController::getUsersFromResult(
        users == page.end() ? nlohmann::json() : *users, isMainUser);
  } else {
    // A success without a page object ends the paging with a rest of 0. The list is made but left
    // empty, so the caller can tell "no users" from a failed request.
    facade->setLastRest(0);
    reply.users.emplace();
  }
  return reply;
}

// A blocked or deleted account found by a read: handled by the facade, and
// the read answers nothing.
bool handledBlockedAccount(const ORVHubResponse& response) {
  if (!response.userIsBlockedOrDeleted()) return false;
  ORVHubObjectController::sharedInstance()->handleBlockedorDeletedUser(response);
  return true;
}

std::optional<ORVHubUsersReply> userList(const std::string& path, std::int64_t hubId) {
  const auto active = ORVHubObjectController::sharedInstance()->activeUser();
  // True when the list belongs to the active user. Only then does "isFollowed" in an entry speak
  // about this user's own following.
  const bool isMainUser = active && active->hubID() == hubId;
  // The offset is whatever the last list left in the facade, even a list of another kind. Starting
  // a new list at its beginning needs the facade's offset set back first.
  const auto offset = ORVHubObjectController::sharedInstance()->lastOffset();
  ORVHubResponse response =
      ORVHubRecommendationController::postJson(path + std::to_string(hubId), {{"offset", offset}});
  // Checked before the page is read, so a blocked account does not change the paging values.
  if (handledBlockedAccount(response)) return std::nullopt;
  return usersPage(std::move(response), isMainUser);
}

}  // namespace

std::optional<ORVHubUsersReply> ORVHubRecommendationController::getUserFollowing(
    std::int64_t hubId) {
  return userList("user/followingpost/", hubId);
}

std::optional<ORVHubUsersReply> ORVHubRecommendationController::getUserFollowers(
    std::int64_t hubId) {
  return userList("user/followerspost/", hubId);
}

std::optional<ORVHubUsersReply> ORVHubRecommendationController::searchUser(
    const std::string& text) {
  const auto offset = ORVHubObjectController::sharedInstance()->lastOffset();
  ORVHubResponse response = postJson("user/searchpost", {{"searchterm", text}, {"offset", offset}});
  if (handledBlockedAccount(response)) return std::nullopt;
  // A search is not the active user's own list, so "isFollowed" in its hits never marks a user as
  // followed; a follow still waiting to be sent does.
  return usersPage(std::move(response), false);
}

// Groups the recommended users by map id. Entries that are not objects or have no readable "mapid"
// are skipped without failing the rest.
std::optional<ORVHubRecommendedUsersResponse> ORVHubRecommendationController::recommendedUsersOfMap(
    const std::vector<std::int64_t>& mapIds) {
  ORVHubRecommendedUsersResponse result;
  result.response =
      postJson("user/recommendedOfMapPost",
               {{"language", ORVDeviceInformationSingleton::currentUserLanguageString()},
                {"maps", joined(mapIds)}});
  if (handledBlockedAccount(result.response)) return std::nullopt;
  if (!result.response.success()) return result;
  const auto& maps = result.response.hubResponseObject();
  if (!maps.is_array()) return result;
  for (const auto& map : maps) {
    if (!map.is_object()) continue;
    const auto mapId = numberOf(map, "mapid");
    if (!mapId) continue;
    const auto users = map.find("users");
    // Makes the map's list before its users are looked at, so a map the Hub named without users
    // appears with an empty list. A map named twice collects both lists.
    auto& list = result.usersByMap[*mapId];
    if (users == map.end() || !users->is_array()) continue;
    for (const auto& entry : *users) {
      auto user = userFromJson(entry, false);
      if (!user) continue;
      if (const auto score = entry.find("score"); score != entry.end() && score->is_number()) {
        // userFromJson has already switched the persisted flag off, so it is set again around this
        // change. The score is read here as well because userFromJson returns the active user
        // without reading its entry.
        user->setPersisted(true);
        user->setScore(score->get<double>());
        user->setPersisted(false);
      }
      list.push_back(std::move(user));
    }
  }
  return result;
}

// Texts in the body must be valid UTF-8, since the JSON writer's dump() throws on anything else.
// The timeout set here replaces the one createPostRequest gave.
ORVHubResponse ORVHubRecommendationController::postJson(const std::string& path,
                                                        const nlohmann::json& body) {
  net::HttpRequest request = ORVHubObjectController::createPostRequest(
      OrvHubCommunicationModel::sharedInstance()->urlForPath(path));
  request.timeoutSeconds = kPostTimeout;
  request.body = body.dump();
  return ORVHubObjectController::sendRequest(request);
}

ORVHubResponse ORVHubRecommendationController::get(const std::string& path) {
  return ORVHubObjectController::sendRequest(ORVHubObjectController::createGetRequest(
      OrvHubCommunicationModel::sharedInstance()->urlForPath(path)));
}

// Gives null for an entry that is no object or has no usable id, the active user's own object for
// its id, and otherwise a new user filled from the entry. The new user is not stored here, though
// the database is read once for each. isMainUser says that the entry comes from the active user's
// own data.
std::shared_ptr<ORVHubUser> ORVHubRecommendationController::userFromJson(
    const nlohmann::json& entry, bool isMainUser) {
  if (!entry.is_object()) return nullptr;
  // A user without a usable Hub id could never be found again: each reply
  // would store another copy.
  const auto found = entry.find("id");
  const auto hubId = found == entry.end() ? std::nullopt : ORVHubObject::cHubId(*found);
  if (!hubId) {
    base::logWarning("hub.users") << "a Hub user with the id "
                                  << (found == entry.end() ? "(none)"
                                                           : ORVHubObject::refusedIdText(*found))
                                  << " is left out";
    return nullptr;
  }
  // None of the entry's fields go into the active user, so a list that happens to contain it
  // cannot overwrite changes made on this device.
  if (const auto active = ORVHubObjectController::sharedInstance()->activeUser();
      active && active->hubID() == hubId) {
    return active;
  }
  auto user = ORVHubUser::create();
  // Filled as the Hub's copy: no change marks while the values go in.
  user->setPersisted(true);
  user->setHubID(hubId);
  user->setAbout(textOf(entry, "about", ORVHubObject::kMaxAboutLength));
  user->setName(textOf(entry, "name", ORVHubObject::kMaxNameLength));
  user->setLocation(textOf(entry, "location", ORVHubObject::kMaxNameLength));
  user->setWebsite(textOf(entry, "website", ORVHubObject::kMaxURLLength));
  // Picture, score and gender are set only when the entry has a readable value, so a new user's
  // defaults stay; the text fields are set even to nothing.
  if (const auto picture = numberOf(entry, "standardPicture")) user->setStandardPicture(picture);
  user->setAuthenticated(numberOf(entry, "authenticated"));
  if (const auto found = entry.find("score"); found != entry.end() && found->is_number()) {
    user->setScore(found->get<double>());
  }
  user->setTopScore(numberOf(entry, "topScore"));
  user->setFacebookName(textOf(entry, "facebookName", ORVHubObject::kMaxNameLength));
  user->setTwitterName(textOf(entry, "twitterName", ORVHubObject::kMaxNameLength));
  if (const auto gender = numberOf(entry, "gender")) user->setGender(static_cast<int>(*gender));
  if (const auto followed = flagOf(entry, "isFollowed")) {
    // Outside the active user's own data a flag that is present gives false, whatever its value.
    user->setIAmFollowingThisUser(isMainUser && *followed);
  }
  // A follow or unfollow made on this device and not sent yet is newer than
  // the Hub's copy: the user shows it, and storing the copy leaves it to
  // the next sync (else the Hub's copy would undo it before it is sent).
  std::optional<std::int64_t> pending;
  // The result is used right after the call, so the block must have run by the time inDatabase
  // returns. Rows in any other persist state are not selected, and for them the Hub's flag stands.
  ORVHubPersistController::sharedInstance()->inDatabase([&](base::Database& db) {
    auto rows = db.query(
        "select persistState from FollowingUser where followedUserID=? and persistState in (?, ?)",
        {*hubId, std::int64_t{ORVHubRecord::kStateNew}, std::int64_t{ORVHubRecord::kStateDeleted}});
    if (rows.next()) pending = rows.int64Value("persistState");
  });
  if (pending) {
    // This must come after "isFollowed" is applied, as it overrides it: a waiting follow shows the
    // user as followed, a waiting unfollow as not followed.
    user->setIAmFollowingThisUser(*pending == ORVHubRecord::kStateNew);
    user->setIgnoreFollowingRel(true);
  }
  user->setImageURLString(textOf(entry, "pic", ORVHubObject::kMaxURLLength));
  user->setImageLargeURLString(textOf(entry, "picL", ORVHubObject::kMaxURLLength));
  user->setImageOriginalURLString(textOf(entry, "picO", ORVHubObject::kMaxURLLength));
  // The Hub sends one flag for the picture, and it is applied to all three sizes.
  if (const auto changed = flagOf(entry, "changedUserPicture")) {
    user->setChangedUserPicture(*changed);
    user->setChangedUserLargePicture(*changed);
    user->setChangedUserOriginalPicture(*changed);
  }
  user->setPersisted(false);
  // The new user counts as unchanged once it is filled. The deletion mark follows last, so that it
  // is set on top of that state and not before it.
  user->changeCurrentStateToUnchanged();
  if (flagOf(entry, "deleted").value_or(false)) user->markDeletedByHub();
  return user;
}

// Keeps the Hub's order but leaves out entries without a usable user, so the result can be shorter
// than the page. Paging must therefore go by the facade's offset and rest, not by the number of
// users returned.
std::vector<std::shared_ptr<ORVHubUser>> ORVHubRecommendationController::getUsersFromResult(
    const nlohmann::json& users, bool isMainUser) {
  std::vector<std::shared_ptr<ORVHubUser>> result;
  if (!users.is_array()) return result;
  for (const auto& entry : users) {
    if (auto user = userFromJson(entry, isMainUser)) result.push_back(std::move(user));
  }
  return result;
}

// A blocked or deleted account is not handled here, unlike in the lists: the caller finds it in
// the response. The user stays unset when the request fails or the reply has no usable "user".
ORVHubUserResponse ORVHubRecommendationController::getAnyUserProfile(std::int64_t hubId) {
  ORVHubUserResponse result;
  result.response = get("user/" + std::to_string(hubId));
  if (!result.response.success()) return result;
  const auto& payload = result.response.hubResponseObject();
  if (payload.is_object()) {
    if (const auto user = payload.find("user"); user != payload.end()) {
      // The account named by the reply itself, not the facade's active user, decides whether this
      // is the user's own profile.
      result.user = userFromJson(*user, result.response.whoAmI() == hubId);
    }
  }
  return result;
}

ORVHubFollowStatsResponse ORVHubRecommendationController::getUserFollowStats(
    const std::vector<std::int64_t>& hubIds) {
  ORVHubFollowStatsResponse result;
  result.response = postJson("user/stats", {{"user", joined(hubIds)}});
  if (!result.response.success()) return result;
  const auto& rows = result.response.hubResponseObject();
  if (!rows.is_array()) return result;
  for (const auto& row : rows) {
    if (!row.is_object()) continue;
    // A row with missing numbers is kept with those fields empty. Rows that are no objects are
    // dropped, so results must be matched by their id, not by their position in hubIds.
    result.stats.push_back({numberOf(row, "id"), numberOf(row, "followers"),
                            numberOf(row, "following"), numberOf(row, "ratings")});
  }
  return result;
}

// The window is replaced on each call, and becomes nothing when the reply holds none. Check the
// response's success before taking that as a withdrawn promotion.
ORVHubResponse ORVHubRecommendationController::getFreeAppADay(
    std::optional<ORVFreeAppADay>& window) {
  auto response = get("app/promoFreeAppADay");
  window = ORVFreeAppADay::fromJson(response.hubResponseObject());
  return response;
}

// Works as getFreeAppADay does, with the kind read along with the window.
ORVHubResponse ORVHubRecommendationController::getThirdPartyPromo(
    std::optional<ORVThirdPartyPromo>& window) {
  auto response = get("app/promoThirdParty");
  window = ORVThirdPartyPromo::fromJson(response.hubResponseObject());
  return response;
}

ORVHubResponse ORVHubRecommendationController::getPlacesWithRecommendationForUser(
    const ORVHubUser& user) {
  // The user should have a Hub id; without one the path asks for user 0.
  return get("user/" + std::to_string(user.hubID().value_or(0)) + "/recommendationplaces");
}

// Fetches a user's ratings for one place name, sent as an object such as {"location":"Rome"}. The
// request is built by hand instead of through postJson, and the ratings reach the caller through
// the store, not through the return value, which is the plain response.
ORVHubResponse ORVHubRecommendationController::getRecommendationForUser(const ORVHubUser& user,
                                                                        const std::string& place) {
  // The body goes as the Hub reads it: uncompressed and without a content
  // type; written by the JSON writer, so that any city name stays one value.
  net::HttpRequest request = net::HttpRequest::post(
      OrvHubCommunicationModel::sharedInstance()->urlForPath(
          "user/" + std::to_string(user.hubID().value_or(0)) + "/recommendationspost"),
      nlohmann::json{{"location", place}}.dump(), ORVHubObjectController::kRequestTimeout);
  if (const auto agent = ORVDeviceInformationSingleton::UserAgent()) {
    request.headers.emplace_back("User-Agent", *agent);
  }
  // An empty value removes the form content type the HTTP client would add.
  request.headers.emplace_back("Content-Type", "");
  // A redirect comes back as the response itself instead of being followed to another address.
  request.followRedirects = false;
  ORVHubResponse response =
      ORVHubObjectController::sendRequest(request, {.whoAmI = true, .timestamp = true});
  // The ratings and their authors go in as temporary records.
  if (response.success()) ORVHubAccountServices::shared()->applyTemporaryChangeSet(response);
  return response;
}

// Accepts plain decimal digits only, so a sign, a space or an empty text gives nothing. Leading
// zeros are dropped: "007" gives 7.
std::optional<std::uint64_t> ORVHubRecommendationController::ratingIdOfLink(
    const std::string& text) {
  // The largest 64-bit unsigned number, 18446744073709551615, has 20 digits, so a longer text is
  // refused at once.
  if (text.empty() || text.size() > 20) return std::nullopt;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Twenty digits can still be too large: 99999999999999999999 passes the length check and is
  // refused here by the range error.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// The id is put into the path as the parsed number, not as the text passed in, so nothing but
// digits can reach the address.
ORVHubResponse ORVHubRecommendationController::emailRecommendation(const std::string& ratingId) {
  const auto id = ratingIdOfLink(ratingId);
  if (!id) {
    ORVHubResponse refused;
    refused.setMsg("not a rating id");
    return refused;
  }
  // Without permission to sync no request is made and an empty response is returned; unlike the
  // refusal above, it has no message set here.
  if (!ORVHubSyncPolicyController::sharedInstance()->syncAllowed()) return {};
  return get("user/emailrecommendation/" + std::to_string(*id));
}
