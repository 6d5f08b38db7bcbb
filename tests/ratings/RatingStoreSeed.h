#pragma once

#include <cstdint>

namespace base {
class Database;
}

namespace ratingtest {

// The local and Hub ids of the rows seedRatingStore writes into a Hub
// database (made by the start-up batch, so with its schema).
struct RatingStoreSeed {
  // Users: the device's own (self 1), one it follows, one it does not
  // follow, and a temporary one it follows.
  std::int64_t self = 0, followed = 0, unfollowed = 0, temporary = 0;
  std::int64_t selfHub = 0, followedHub = 0, unfollowedHub = 0, temporaryHub = 0;
  // Places: two cached places with local ids (and catalogue and unique
  // ids), and a cached place known only by its catalogue id (no local id).
  std::int64_t placeA = 0, placeB = 0;
  std::int64_t placeAOrvane = 0, placeBOrvane = 0, placeCOrvane = 0;
  std::int64_t placeAUnique = 0, placeBUnique = 0;
  std::int64_t placeAHub = 0, placeBHub = 0, placeCHub = 0;
  // Ratings (r_id) with their Hub ids where they have one:
  //   ownA          own rating of A (Hub id), in sync
  //   ownNewB       own rating of B, not yet on the Hub (state 1, no Hub id)
  //   ownDeletedB   own rating of B deleted locally (state 2)
  //   followedA     the followed user's rating of A (Hub id)
  //   followedB     the followed user's rating of B (Hub id)
  //   followedAgreesOwnA  the followed user's agreement with ownA
  //   ownAgreesFollowedB  the active user's agreement with followedB
  //   unfollowedB   a rating of B by the user not followed
  //   temporaryA    a rating of A by the temporary user
  //   noAuthorC     a rating of C whose author has no row (author_id NULL)
  std::int64_t ownA = 0, ownNewB = 0, ownDeletedB = 0, followedA = 0, followedB = 0,
               followedAgreesOwnA = 0, ownAgreesFollowedB = 0, unfollowedB = 0, temporaryA = 0,
               noAuthorC = 0;
  std::int64_t ownAHub = 0, followedAHub = 0, followedBHub = 0, followedAgreesOwnAHub = 0,
               unfollowedBHub = 0, temporaryAHub = 0;
};

// Writes the users, follow rows, cached places and ratings above; the self
// user row is reused when the database has one. Fails the running test when
// a statement fails.
RatingStoreSeed seedRatingStore(base::Database& db);

}  // namespace ratingtest
