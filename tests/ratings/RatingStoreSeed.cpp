/*
 * Fills a Hub database with fixed users, follow rows, cached places and ratings, and returns their
 * ids so that tests can name the rows. The insert helpers write one row each, and seedRatingStore
 * calls them in dependency order: users, follows, places, then ratings, which carry the ids of the
 * rows before them. A failed statement is recorded as a non-fatal test failure, so the seeding
 * runs on after it. The order of the ratings matters too, because tests rely on the local ids it
 * produces.
 */
#include "ratings/RatingStoreSeed.h"

#include <string>

#include <gtest/gtest.h>

#include "platform/base/Database.h"

namespace ratingtest {

namespace {

// A fixed time instead of the clock, so that tests can write the date out in the rows they expect.
constexpr std::int64_t kWritten = 1700000000;

// The id is that of the connection's last insert, so it has to be read before another one runs.
// After a failed statement it does not belong to a new row.
std::int64_t insert(base::Database& db, const std::string& sql, const base::SqlArgs& args) {
  EXPECT_TRUE(db.update(sql, args)) << sql;
  return db.lastInsertRowId();
}

// Returns the local id, which ratings use as their author; the Hub id is the one follow rows and
// agreements in a change set go by.
std::int64_t user(base::Database& db, std::int64_t hubId, const char* name, bool self,
                  bool temporary) {
  return insert(db,
                "insert into User (user_hub_id, u_name, self, temporary, persistState, "
                "lastUpdated, standardPicture) values (?, ?, ?, ?, 0, ?, 3)",
                {hubId, name, self ? 1 : 0, temporary ? 1 : 0, kWritten});
}

// A follow row is keyed by the followed user's Hub id.
void follow(base::Database& db, std::int64_t userId, std::int64_t hubId) {
  // The bound values run opposite to the parameters: the Hub id goes into followedUserID, the same
  // user's local id into user_id.
  insert(db,
         "insert into FollowingUser (followedUserID, user_id, lastUpdated, persistState) values "
         "(?, ?, ?, 0)",
         {hubId, userId, kWritten});
}

void place(base::Database& db, std::optional<std::int64_t> localId, std::int64_t orvaneId,
           std::optional<std::int64_t> uniqueId, std::int64_t hubId, const char* name) {
  insert(db,
         "insert into MapObject (Orvane_ID, Local_MapObj_ID, Hub_MapObj_ID, MapOBJ_TYPE, "
         "OBJECT_NAME, uniqueID, lastUpdated) values (?, ?, ?, 1, ?, ?, ?)",
         {orvaneId, localId, hubId, name, uniqueId, kWritten});
}

// The defaults give a rating in sync, with mark 1 and no Hub id, author or text; an empty optional
// is stored as NULL. Callers use designated initialisers, which must follow the order of these
// fields.
struct Rating {
  std::optional<std::int64_t> hubId{};
  std::optional<std::int64_t> author{};
  std::optional<std::int64_t> place{};
  std::int64_t orvaneId = 0;
  std::optional<std::int64_t> uniqueId{};
  double mark = 1;
  const char* message = nullptr;
  // The Hub id of the rating agreed with, not its local id; it is stored as recommendationID.
  std::optional<std::int64_t> agreesWith{};
  // 0 is in sync, 1 is new and still to be pushed, 2 is deleted locally with the deletion still to
  // be pushed.
  int state = 0;
};

std::int64_t rating(base::Database& db, const Rating& r) {
  return insert(db,
                "insert into Recommendation (hub_id, r_orvane_id, mapobj_id, author_id, date, "
                "message, rating, price, languageDetected, directRecommendation, "
                "recommendationID, persistState, lastUpdated, r_uniqueID) values "
                "(?, ?, ?, ?, ?, ?, ?, 0, 'en', 0, ?, ?, ?, ?)",
                {r.hubId, r.orvaneId, r.place, r.author, kWritten, r.message, r.mark, r.agreesWith,
                 r.state, kWritten, r.uniqueId});
}

}  // namespace

RatingStoreSeed seedRatingStore(base::Database& db) {
  RatingStoreSeed s;
  s.selfHub = 100;
  s.followedHub = 200;
  s.unfollowedHub = 300;
  s.temporaryHub = 400;
  // A second row with self=1 would leave two candidates for the device's own user, so an existing
  // one is renamed and keeps the user_id that loaded objects may already hold.
  if (const auto existing = db.queryInt64("select user_id from User where self=1 limit 1")) {
    s.self = *existing;
    EXPECT_TRUE(
        db.update("update User set user_hub_id=?, u_name='Me Myself', temporary=0 "
                  "where user_id=?",
                  {s.selfHub, s.self}));
  } else {
    s.self = user(db, s.selfHub, "Me Myself", true, false);
  }
  s.followed = user(db, s.followedHub, "Fiona Followed", false, false);
  s.unfollowed = user(db, s.unfollowedHub, "Ursula Unfollowed", false, false);
  s.temporary = user(db, s.temporaryHub, "Tom Temporary", false, true);
  follow(db, s.followed, s.followedHub);
  follow(db, s.temporary, s.temporaryHub);

  s.placeA = 11;
  s.placeB = 12;
  s.placeAOrvane = 5001;
  s.placeBOrvane = 5002;
  s.placeCOrvane = 5003;
  s.placeAUnique = 9001;
  s.placeBUnique = 9002;
  s.placeAHub = 70001;
  s.placeBHub = 70002;
  s.placeCHub = 70003;
  place(db, s.placeA, s.placeAOrvane, s.placeAUnique, s.placeAHub, "Palácio da Bolsa");
  place(db, s.placeB, s.placeBOrvane, s.placeBUnique, s.placeBHub, "Torre dos Clérigos");
  place(db, std::nullopt, s.placeCOrvane, std::nullopt, s.placeCHub, "Livraria Lello");

  s.ownAHub = 1001;
  s.followedAHub = 1002;
  s.followedBHub = 1003;
  s.followedAgreesOwnAHub = 1004;
  s.unfollowedBHub = 1005;
  s.temporaryAHub = 1006;
  // Takes the rating by value and overwrites its three place ids together, so that they cannot
  // name different places.
  const auto onA = [&](Rating r) {
    r.place = s.placeA;
    r.orvaneId = s.placeAOrvane;
    r.uniqueId = s.placeAUnique;
    return r;
  };
  const auto onB = [&](Rating r) {
    r.place = s.placeB;
    r.orvaneId = s.placeBOrvane;
    r.uniqueId = s.placeBUnique;
    return r;
  };
  // In an empty table the ratings get r_id 1, 2, 3 and so on in this order: ownNewB is 2,
  // ownDeletedB 3 and ownAgreesFollowedB 7. The push test asserts those three, so new ratings
  // belong at the end.
  s.ownA = rating(db, onA({.hubId = s.ownAHub,
                           .author = s.self,
                           .mark = 0,
                           .message = "The hall of nations is a must"}));
  s.ownNewB =
      rating(db, onB({.author = s.self, .mark = 1, .message = "Climb it early", .state = 1}));
  s.ownDeletedB =
      rating(db, onB({.author = s.self, .mark = 3, .message = "Changed my mind", .state = 2}));
  s.followedA = rating(db, onA({.hubId = s.followedAHub,
                                .author = s.followed,
                                .mark = 1,
                                .message = "Book the tour ahead"}));
  s.followedB = rating(db, onB({.hubId = s.followedBHub,
                                .author = s.followed,
                                .mark = 0,
                                .message = "Best view of Porto"}));
  s.followedAgreesOwnA = rating(db, onA({.hubId = s.followedAgreesOwnAHub,
                                         .author = s.followed,
                                         .mark = 0,
                                         .agreesWith = s.ownAHub}));
  s.ownAgreesFollowedB =
      rating(db, onB({.author = s.self, .mark = 0, .agreesWith = s.followedBHub, .state = 1}));
  s.unfollowedB = rating(
      db,
      onB({.hubId = s.unfollowedBHub, .author = s.unfollowed, .mark = 2, .message = "Crowded"}));
  s.temporaryA = rating(
      db, onA({.hubId = s.temporaryAHub, .author = s.temporary, .mark = 3, .message = "Too dear"}));
  // Written without onA or onB because place C has no local id: the rating reaches its place
  // through the catalogue id 5003 alone.
  s.noAuthorC = rating(db, {.hubId = 1007,
                            .place = std::nullopt,
                            .orvaneId = s.placeCOrvane,
                            .mark = 1,
                            .message = "Lovely stairs"});
  return s;
}

}  // namespace ratingtest
