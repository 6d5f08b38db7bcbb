// The rating index over a Hub database of 20,000 ratings of 5,000 places in
// a scratch storage directory: 40 % the user's own, 45 % by ten followed
// users, 10 % by users not followed, and 5 % followed users' agreements with
// the user's ratings (which the index leaves out).
//   BM_RebuildRatingIndex  one rebuild without the place cache's reload: the
//                          filtered query, every row into its rating and the
//                          three tables swapped in. Wall time in milliseconds.
// ratings is the number of ratings the index holds after a rebuild, places
// the number of places with ratings. TMPDIR chooses the scratch directory.
#include <cstdint>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "hub/ORVHubObjectController.h"
#include "hub/ORVHubPersistController.h"
#include "platform/base/Database.h"
#include "platform/base/Status.h"
#include "ratings/ORVRecommendationSingleton.h"
#include "support/HubScratchStore.h"

namespace {

constexpr int kRatings = 20000;
constexpr int kPlaces = 5000;
constexpr int kFollowed = 10;
constexpr int kUnfollowed = 5;
constexpr std::int64_t kFirstHubId = 3000000;

// The self user (local id 1), followed users 2 to 11, others 12 to 16; the
// places; the ratings.
void fillStore(base::Database& db) {
  db.beginTransaction();
  db.update(
      "insert into User (user_id, user_hub_id, u_name, self, temporary, persistState, "
      "lastUpdated) values (1, 100, 'Me', 1, 0, 0, 0)");
  for (int u = 0; u < kFollowed + kUnfollowed; ++u) {
    const int userId = 2 + u;
    db.update(
        "insert into User (user_id, user_hub_id, u_name, self, temporary, persistState, "
        "lastUpdated) values (?, ?, ?, 0, 0, 0, 0)",
        {userId, 200 + u, "User " + std::to_string(u)});
    if (u < kFollowed) {
      db.update("insert into FollowingUser (user_id, lastUpdated, persistState) values (?, 0, 0)",
                {userId});
    }
  }
  for (int p = 0; p < kPlaces; ++p) {
    db.update(
        "insert into MapObject (Local_MapObj_ID, Orvane_ID, uniqueID, Hub_MapObj_ID, "
        "MapOBJ_TYPE, OBJECT_NAME, persistState, lastUpdated) values (?, ?, ?, ?, 1, ?, 0, 0)",
        {p + 1, 900100000 + p, 9001000000LL + p, 1000000 + p, "Place " + std::to_string(p)});
  }
  for (int i = 0; i < kRatings; ++i) {
    const int kind = i % 20;
    // An agreement rates the place of the rating it agrees with.
    const int place = (kind == 19 ? i - 19 : i) % kPlaces;
    int author = 1;
    base::SqlValue agreesWith;
    if (kind >= 8 && kind < 17) {
      author = 2 + i % kFollowed;
    } else if (kind >= 17 && kind < 19) {
      author = 2 + kFollowed + i % kUnfollowed;
    } else if (kind == 19) {
      // Agrees with the own rating written just before it.
      author = 2 + i % kFollowed;
      agreesWith = kFirstHubId + i - 19;
    }
    db.update(
        "insert into Recommendation (hub_id, r_orvane_id, mapobj_id, author_id, date, message, "
        "rating, price, languageDetected, directRecommendation, recommendationID, persistState, "
        "lastUpdated, r_uniqueID) values (?, ?, ?, ?, 1700000000, ?, ?, 0, 'en', 0, ?, 0, 0, ?)",
        {kFirstHubId + i, 900100000 + place, place + 1, author,
         agreesWith.type() == base::SqlValue::Type::Null ? base::SqlValue("Worth a visit")
                                                         : base::SqlValue(),
         i % 4, agreesWith, 9001000000LL + place});
  }
  db.commit();
}

bool prepare(std::string& error) {
  static const base::Status started = [] {
    base::Status status = hubscratch::start(fillStore);
    // The self user is loaded before the first rebuild asks for it.
    if (status) ORVHubObjectController::sharedInstance()->activeUser();
    return status;
  }();
  error = started.ok() ? std::string() : started.error();
  return started.ok();
}

void rebuild(benchmark::State& state) {
  const auto index = std::make_shared<ORVRecommendationSingleton>();
  for (auto _ : state) index->reloadRecommendationListCascadingReloadToMapObjectSingleton(false);
  std::size_t ratings = 0;
  const auto lists = index->getAllRecommendations();
  for (const auto& list : lists) ratings += list.size();
  state.counters["ratings"] = static_cast<double>(ratings);
  state.counters["places"] = static_cast<double>(lists.size());
}

void BM_RebuildRatingIndex(benchmark::State& state) {
  std::string error;
  if (!prepare(error)) {
    state.SkipWithError(("the shell does not start: " + error).c_str());
    return;
  }
  rebuild(state);
}
BENCHMARK(BM_RebuildRatingIndex)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
