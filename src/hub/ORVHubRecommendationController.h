#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "hub/ORVHubAccountServices.h"
#include "hub/ORVHubResponse.h"

class ORVHubUser;
struct ORVFreeAppADay;
struct ORVHubUniqueIdsResponse;
struct ORVThirdPartyPromo;

// One row of the follow-statistics reply: a user's Hub id and three counts
// (each absent when the reply holds null or nothing).
struct ORVUserFollowStats {
  std::optional<std::int64_t> user_id;
  std::optional<std::int64_t> followers;
  std::optional<std::int64_t> following;
  std::optional<std::int64_t> ratings;
};

struct ORVHubFollowStatsResponse {
  ORVHubResponse response;
  std::vector<ORVUserFollowStats> stats;
};

// A page or list of users the Hub answered; `users` is nothing when the read
// failed.
struct ORVHubUsersReply {
  ORVHubResponse response;
  std::optional<std::vector<std::shared_ptr<ORVHubUser>>> users;
};

// Recommended users by map id, each with the score the Hub gives.
struct ORVHubRecommendedUsersResponse {
  ORVHubResponse response;
  std::map<std::int64_t, std::vector<std::shared_ptr<ORVHubUser>>> usersByMap;
};

// The Hub's reads of other users and their data. Each operation sends one
// request and waits for it (never on the main thread's business: the data
// facade calls them on its worker), and reads the reply envelope: a failure
// reply, HTTP 500 with a body that is not JSON and a dropped connection
// (kTransportErrorCode) are failures and carry no payload. Users parsed from
// a reply are not stored; a user whose Hub id is the active user's is the
// active user object itself.
class ORVHubRecommendationController {
 public:
  ORVHubRecommendationController() = delete;

  // Time-out of the JSON POSTs (seconds).
  static constexpr double kPostTimeout = 25.0;

  // GET "user/<id>": the user of "return"."user" (its follow flag kept only
  // when the Hub acted for that user, "whoami").
  static ORVHubUserResponse getAnyUserProfile(std::int64_t hubId);
  // POST "user/stats" {"user": the ids joined by ","}.
  static ORVHubFollowStatsResponse getUserFollowStats(const std::vector<std::int64_t>& hubIds);

  // One page of the users that user follows, or of the user's followers: POST
  // "user/followingpost/<id>" or "user/followerspost/<id>" with {"offset": the
  // facade's lastOffset}; the reply's "offset" and "rest" become the facade's
  // lastOffset and lastRest. "isFollowed" is believed only in the active
  // user's own lists. Nothing when the Hub reports the account blocked or
  // deleted: the facade has then handled it.
  static std::optional<ORVHubUsersReply> getUserFollowing(std::int64_t hubId);
  static std::optional<ORVHubUsersReply> getUserFollowers(std::int64_t hubId);
  // One page of the users found by `text`: POST "user/searchpost" with
  // {"searchterm": text, "offset": lastOffset}. Blocked account as above.
  static std::optional<ORVHubUsersReply> searchUser(const std::string& text);
  // The users recommended for those maps: POST "user/recommendedOfMapPost"
  // with {"language": the user's language, "maps": the ids joined by ","};
  // each user carries its "score". Blocked account as above.
  static std::optional<ORVHubRecommendedUsersResponse> recommendedUsersOfMap(
      const std::vector<std::int64_t>& mapIds);

  // The cities where the user rated places: GET "user/<Hub id>/recommendationplaces";
  // the payload is "return" as received.
  static ORVHubResponse getPlacesWithRecommendationForUser(const ORVHubUser& user);
  // The user's ratings of the city `place`: POST "user/<Hub id>/recommendationspost"
  // with {"location": place}, uncompressed and without a content type (as the
  // Hub reads it). An accepted reply is applied as a change set of temporary
  // records (ORVHubAccountServices::applyTemporaryChangeSet).
  static ORVHubResponse getRecommendationForUser(const ORVHubUser& user, const std::string& place);
  // The rating id of a mailed link: decimal digits only, fitting 64 bits;
  // nothing otherwise.
  static std::optional<std::uint64_t> ratingIdOfLink(const std::string& text);
  // Opens the rating of a mailed link: GET "user/emailrecommendation/<id>". A
  // link that is no rating id fails without a request; while the sync policy
  // does not allow syncing nothing is sent and the answer has no success.
  static ORVHubResponse emailRecommendation(const std::string& ratingId);

  // A user of a Hub reply. `isMainUser`: the list is the active user's own,
  // so "isFollowed" is believed; otherwise a user read as followed is not.
  static std::shared_ptr<ORVHubUser> userFromJson(const nlohmann::json& entry, bool isMainUser);
  // The users of an array of user objects (entries that are not objects are
  // skipped).
  static std::vector<std::shared_ptr<ORVHubUser>> getUsersFromResult(const nlohmann::json& users,
                                                                     bool isMainUser);

  // The promotion window of the free app of the day and of the partner
  // promotion (GET "app/promoFreeAppADay", "app/promoThirdParty"): the
  // window when "return" holds one; success as the Hub says.
  static ORVHubResponse getFreeAppADay(std::optional<ORVFreeAppADay>& window);
  static ORVHubResponse getThirdPartyPromo(std::optional<ORVThirdPartyPromo>& window);

  // The global unique ids of places known by their Hub ids (the one-time
  // import of older saved places): POST "converter/hubIdToUid" with {"hubId":
  // the ids joined by ","}, sent with the request's default time-out;
  // "return"."uids" is an array of pairs [Hub id, unique id]. Pairs that are
  // not two whole numbers a column holds are left out (logged). Blocks the
  // calling thread; touches no database (ORVHubScoreController.h).
  static ORVHubUniqueIdsResponse getUniqueIDForHubID(const std::vector<std::int64_t>& hubIds);

  // Sends a JSON POST of `body` to the Hub path `path` with kPostTimeout.
  static ORVHubResponse postJson(const std::string& path, const nlohmann::json& body);
  // Sends a GET of the Hub path `path`.
  static ORVHubResponse get(const std::string& path);
};
