#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "citygen/Status.h"

namespace base {
class Database;
}

// The featured ratings of a city: ratings of its places by featured users,
// in several languages, which the program shows beside the Hub ratings of
// the user and of the users followed. Readable form, the member
// "featuredRatings" of "city.json" or a file of its own:
//
//   {
//     "users": [
//       {"hubId": 900001,                 the user's Hub id (positive, unique)
//        "name": "Orvane editors",
//        "picture": 3,                    avatar number (optional, 255: none)
//        "about": "..."}                  optional
//     ],
//     "ratings": [
//       {"hubId": 700001,                 the rating's Hub id (positive, unique)
//        "place": 2000000000123,          unique id of the rated place
//        "orvaneId": 123,                 catalogue id of the place (optional)
//        "author": 900001,                Hub id of one of the users (optional)
//        "language": "de",                language code of the text
//        "message": "...",                optional
//        "rating": 4.5, "price": 2,       optional numbers
//        "date": 1700000000}              seconds since 1970
//     ]
//   }
//
// In the map database they are the tables "user" and "recommendation", with
// the columns of the Hub database's "User" and "Recommendation" tables, so
// that the program reads their rows as it reads its own: a user's "user_id"
// and "user_hub_id" are both its Hub id, its name is in "u_name"; a rating's
// "author_id" is its author's Hub id, "r_uniqueID" the place's unique id,
// "mapobj_id" empty; every row is in sync (persist state 0).
namespace citygen {

struct FeaturedUser {
  std::int64_t hubId = 0;
  std::string name;
  std::int64_t picture = 255;
  std::optional<std::string> about;
};

struct FeaturedRating {
  std::int64_t hubId = 0;
  std::int64_t place = 0;
  std::optional<std::int64_t> orvaneId;
  std::optional<std::int64_t> author;
  std::string language;
  std::optional<std::string> message;
  std::optional<double> rating;
  std::optional<double> price;
  std::int64_t date = 0;
};

struct FeaturedRatings {
  std::vector<FeaturedUser> users;
  std::vector<FeaturedRating> ratings;
};

// Reads and checks the readable form (a JSON value already parsed is given
// as its text); `status` names what is wrong and where.
std::optional<FeaturedRatings> parseFeaturedRatings(const std::string& jsonText, Status& status);
std::optional<FeaturedRatings> loadFeaturedRatings(const std::string& path, Status& status);

// Creates "user" and "recommendation" in an open map database and writes
// the rows.
Status writeFeaturedRatings(base::Database& db, const FeaturedRatings& featured);

// The CREATE statements of the two tables.
extern const char kFeaturedUserTable[];
extern const char kFeaturedRecommendationTable[];

}  // namespace citygen
