#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include <nlohmann/json.hpp>

#include "hub/ORVHubResponse.h"
#include "hub/sync/ORVHubSyncRecords.h"

class ORVGenericMapObject;
class ORVHubList;
class ORVHubListMapObj;
class ORVHubMapObjAttributes;
class ORVHubSentRows;
class ORVMapObjectAnnotation;
namespace net {
struct HttpResponse;
}

// What one push or sync sends; every list may be empty. Records of places
// and lists refer to them by Hub id (the push lists select only those).
struct ORVHubChangeSetInput {
  std::vector<ORVHubSyncRating> recommendations;
  std::vector<ORVHubFollowingUser> following;
  std::vector<std::shared_ptr<ORVGenericMapObject>> mapobjs;
  std::vector<std::shared_ptr<ORVHubMapObjAttributes>> mapObjAttr;
  std::vector<std::shared_ptr<ORVMapObjectAnnotation>> bookmarks;
  std::vector<std::shared_ptr<ORVHubList>> lists;
  std::vector<std::shared_ptr<ORVHubListMapObj>> listMapObjs;
  std::map<std::int64_t, std::vector<ORVHubDirectUserEmail>> directUsersOrEmail;
};

// The change set: the one JSON document that carries the user's own data
// between this device and the Hub, its three requests and the apply of what
// the Hub sends back.
//
//   sync  "user/sync/<time stamp>"  sends the changes, receives the Hub's
//                                   changes since that server time stamp
//   push  "user/push"               sends the changes, receives the Hub's
//                                   answer to them
//   pull  "user/pull"               sends nothing, receives everything
//
// A reply is applied (getSynResult) only when "success" is true; a failure
// carries the Hub's "errorMessage" and "errorCode" (the pull's too, so that
// a blocked account is noticed on a first sync), a request without a reply
// kTransportErrorCode. Nothing here marks records in sync: the caller marks
// what an accepted reply covered.
//
// `sent`: the rows a push or sync was built from, as they stood when its
// lists were read (see ORVHubSentRows). With them the apply of the reply
// leaves alone every local row that is unsynced and was not sent, or that
// the user changed since: the reply's echo of an older value does not
// overwrite an edit made while the request was in flight. Without them (a
// pull, a query) the Hub's values win everywhere.
//
// Threads: the thread that runs the sync; never on the Hub database queue.
class ORVHubChangeSet {
 public:
  ORVHubChangeSet() = delete;

  // Time-out of push and sync (seconds); the pull keeps the HTTP client's.
  static constexpr double kChangeSetTimeout = 120.0;
  // Tests shorten the time-out (0: back to kChangeSetTimeout).
  static void setTimeoutForTesting(double seconds);

  // The request document. Every array key is present; entries are in the
  // order of their lists. `now` (seconds since 1970) is the moment private
  // places' dates are made relative to.
  static nlohmann::json document(const ORVHubChangeSetInput& input, double now);
  // The entries of each kind (see document()).
  static std::optional<nlohmann::json> ratingEntry(
      const ORVHubSyncRating& rating,
      const std::map<std::int64_t, std::vector<ORVHubDirectUserEmail>>& recipients);
  static std::optional<nlohmann::json> followEntry(const ORVHubFollowingUser& follow);
  static nlohmann::json placeEntry(ORVGenericMapObject& place, double now);
  static nlohmann::json bookmarkEntry(const ORVMapObjectAnnotation& annotation);
  static nlohmann::json listEntry(const ORVHubList& list);
  static nlohmann::json membershipEntry(const ORVHubListMapObj& membership);
  static nlohmann::json attributeEntry(const ORVHubMapObjAttributes& attributes);

  // The full sync, with the stored server time stamp (seconds).
  static ORVHubResponse sync(std::int64_t syncTimeStamp, const ORVHubChangeSetInput& input,
                             const ORVHubSentRows* sent = nullptr);
  // The push.
  static ORVHubResponse push(const ORVHubChangeSetInput& input,
                             const ORVHubSentRows* sent = nullptr);
  // Builds, sends and reads either.
  static ORVHubResponse pushSync(const ORVHubChangeSetInput& input, bool isSync,
                                 std::int64_t syncTimeStamp, const ORVHubSentRows* sent = nullptr);
  // Reads a change-set reply: on success "return"."timestamp" is lastOnline,
  // "whoami" whoAmI, and "return" is applied (userIsTemp: the records belong
  // to another user's view and are stored as temporary); an apply that
  // skipped entries to ask for again sets incompleteApply.
  static ORVHubResponse responseFromRequest(const net::HttpResponse& reply, bool userIsTemp,
                                            const std::string& query = {},
                                            const ORVHubSentRows* sent = nullptr);
  // The pull of an account's first sync; applied as a reply above.
  static ORVHubResponse pull();

  // Applies the Hub's change set ("return") section by section: users,
  // places, ratings, lists, memberships, bookmarks, notes and colours. The
  // Hub's values win: every named record is stored in sync (state 0), or
  // removed when marked deleted; with `sent`, but for the local rows they
  // keep (see above). A list entry with the "listClientID" of a list made
  // here names that list: it takes the Hub id, and another local row that
  // already holds the id is merged into it. Posts each section's
  // notification on the calling thread. An entry that is not an object,
  // lacks an id or has a value of the wrong type is skipped (logged) and
  // stores nothing. A membership, pin or note lands only on the place it
  // names: one that the store does not hold (the change set's "mapobjs" are
  // written first) is skipped (logged); a deletion of a place the store does
  // not hold counts as done. The records are written in batches
  // (ORVHubPersistController::Batch).
  //   Stored      everything was stored
  //   Incomplete  stored, but entries were skipped to ask for again: the
  //               caller does not store the reply's time stamp
  //   NotStored   a batch failed to commit (logged): what the reply covered
  //               is not taken as stored
  enum class Applied { Stored, Incomplete, NotStored };
  static Applied getSynResult(const nlohmann::json& result, std::optional<std::int64_t> whoAmI,
                              bool userIsTemp, const ORVHubSentRows* sent = nullptr);

  // The ratings' part (default: nothing); any thread.
  static std::shared_ptr<ORVHubRatingSync> ratingSync();
  static void setRatingSync(std::shared_ptr<ORVHubRatingSync> ratings);
};
