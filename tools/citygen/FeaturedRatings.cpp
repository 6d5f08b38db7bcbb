/*
 * Turns the JSON form of the featured ratings into checked structs, and writes such structs as
 * rows of two tables. Parsing takes the users first and gathers their Hub ids, then checks the
 * ratings' authors against that set. One error string runs through the readers: it keeps the first
 * message, and as long as it is empty the loops go on. Writing is a separate step that repeats
 * none of the parser's checks, so it relies on data that already keeps them.
 */
#include "citygen/FeaturedRatings.h"

#include <set>

#include <nlohmann/json.hpp>

#include "citygen/JsonReading.h"
#include "platform/base/Database.h"
#include "platform/base/Json.h"

namespace citygen {

// The Hub database's "User" with the columns later versions added.
const char kFeaturedUserTable[] =
    "CREATE TABLE \"user\" (\"user_id\" INTEGER PRIMARY KEY AUTOINCREMENT, \"user_hub_id\" "
    "INTEGER, \"name\" TEXT(255), \"about\" TEXT, \"location\" TEXT(255), \"website\" "
    "TEXT(255), \"email\" TEXT(255), \"authenticated\" INTEGER, \"standardPicture\" INTEGER "
    "DEFAULT 255, \"score\" REAL, \"phonenumber\" TEXT, \"gender\" INTEGER, \"lastSyncTime\" "
    "INTEGER, \"lastLoginMethod\" INTEGER DEFAULT 0, \"newsletter\" INTEGER DEFAULT 0, "
    "\"followingCount\" INTEGER, \"followersCount\" INTEGER, \"ratingsCount\" INTEGER, "
    "\"picture\" BLOB, \"noOfDevices\" INTEGER DEFAULT 1, \"self\" INTEGER, \"temporary\" "
    "INTEGER DEFAULT 0, \"persistState\" INTEGER NOT NULL DEFAULT 1, \"lastUpdated\" INTEGER "
    "NOT NULL, \"topScore\" INTEGER, \"pictureLarge\" BLOB, \"pictureOrignal\" BLOB, \"pic\" "
    "TEXT, \"picL\" TEXT, \"picO\" TEXT, \"changedImage\" INTEGER, \"changedLargeImage\" "
    "INTEGER, \"changedOriginalImage\" INTEGER, \"u_name\" INTEGER)";

// The Hub database's "Recommendation" with the unique id of the place.
const char kFeaturedRecommendationTable[] =
    "CREATE TABLE \"recommendation\" (\"r_id\" INTEGER PRIMARY KEY AUTOINCREMENT, \"hub_id\" "
    "INTEGER, \"r_orvane_id\" INTEGER, \"mapobj_id\" INTEGER, \"author_id\" INTEGER, \"date\" "
    "INTEGER NOT NULL, \"message\" TEXT, \"rating\" REAL, \"price\" REAL, "
    "\"languageDetected\" TEXT, \"directRecommendation\" INTEGER, \"recommendationID\" "
    "INTEGER, \"persistState\" INTEGER NOT NULL DEFAULT 1, \"lastUpdated\" INTEGER NOT NULL, "
    "\"r_uniqueID\" INTEGER)";

namespace {

// A member that is present must have the type; an absent one is nothing.
template <typename T, typename Read>
bool optionalMember(const nlohmann::json& object, const char* key, const std::string& where,
                    std::string& error, std::optional<T>& out, Read read) {
  // Only a missing key counts as absent. A key holding JSON null is present, so the reader refuses
  // it as mistyped.
  if (!json::member(object, key)) return true;
  out = read(object, key, where, error);
  return out.has_value();
}

// Accepts 1 and above. An earlier message in `error` is kept, so the first fault found is the one
// reported.
bool positive(std::int64_t value, const char* key, const std::string& where, std::string& error) {
  if (value > 0) return true;
  if (error.empty()) error = where + ": \"" + key + "\" must be positive";
  return false;
}

std::optional<FeaturedUser> readUser(const nlohmann::json& object, const std::string& where,
                                     std::string& error) {
  if (!object.is_object()) {
    error = where + ": must be an object";
    return std::nullopt;
  }
  FeaturedUser user;
  // Both members are read before either is tested; when both are bad, the message names "hubId",
  // since the json readers do not overwrite an error. The test below dereferences hubId only after
  // the checks for presence have passed.
  const auto hubId = json::integer(object, "hubId", where, error);
  const auto name = json::text(object, "name", where, error);
  if (!hubId || !name || !positive(*hubId, "hubId", where, error)) return std::nullopt;
  user.hubId = *hubId;
  user.name = *name;
  // Read through a local optional because the field is a plain integer: without the member,
  // user.picture keeps its default of 255.
  std::optional<std::int64_t> picture;
  if (!optionalMember(object, "picture", where, error, picture, json::integer)) return std::nullopt;
  if (picture) user.picture = *picture;
  if (!optionalMember(object, "about", where, error, user.about, json::text)) return std::nullopt;
  return user;
}

std::optional<FeaturedRating> readRating(const nlohmann::json& object, const std::string& where,
                                         std::string& error) {
  if (!object.is_object()) {
    error = where + ": must be an object";
    return std::nullopt;
  }
  FeaturedRating rating;
  const auto hubId = json::integer(object, "hubId", where, error);
  const auto place = json::integer(object, "place", where, error);
  const auto language = json::text(object, "language", where, error);
  const auto date = json::integer(object, "date", where, error);
  // This test must come before the dereferences below, as a failed read leaves its optional empty.
  if (!hubId || !place || !language || !date) return std::nullopt;
  if (!positive(*hubId, "hubId", where, error) || !positive(*place, "place", where, error)) {
    return std::nullopt;
  }
  if (language->empty()) {
    error = where + ": \"language\" must not be empty";
    return std::nullopt;
  }
  rating.hubId = *hubId;
  rating.place = *place;
  rating.language = *language;
  rating.date = *date;
  // The chain stops at the first optional member that is present but mistyped; absent ones leave
  // their fields empty. The sign of "orvaneId" and "author" is not tested here; an author is
  // matched against the users later, by the caller.
  if (!optionalMember(object, "orvaneId", where, error, rating.orvaneId, json::integer) ||
      !optionalMember(object, "author", where, error, rating.author, json::integer) ||
      !optionalMember(object, "message", where, error, rating.message, json::text) ||
      !optionalMember(object, "rating", where, error, rating.rating, json::number) ||
      !optionalMember(object, "price", where, error, rating.price, json::number)) {
    return std::nullopt;
  }
  return rating;
}

}  // namespace

// Gives either the whole set or nothing: one bad entry discards all that was read before it, and
// `status` then carries that entry's message with its index.
std::optional<FeaturedRatings> parseFeaturedRatings(const std::string& jsonText, Status& status) {
  const auto document = base::parseJson(jsonText);
  if (!document || !document->is_object()) {
    status = Status::failure("the featured ratings are not a JSON object");
    return std::nullopt;
  }
  std::string error;
  FeaturedRatings featured;
  std::set<std::int64_t> userIds;
  std::set<std::int64_t> ratingIds;
  const auto* users = json::member(*document, "users");
  const auto* ratings = json::member(*document, "ratings");
  // "ratings" is required, though it may be an empty array; "users" may be left out, but not be of
  // another type.
  if ((users && !users->is_array()) || !ratings || !ratings->is_array()) {
    status = Status::failure(
        "featuredRatings: \"ratings\" must be an array, and \"users\" one when present");
    return std::nullopt;
  }
  // Users go first, as the author check below needs the full set of their ids.
  if (users) {
    for (std::size_t i = 0; i < users->size() && error.empty(); ++i) {
      const std::string where = "featuredRatings.users[" + std::to_string(i) + "]";
      auto user = readUser((*users)[i], where, error);
      if (!user) break;
      // insert() reports false in `second` for an id already in the set. With 900001 at indexes 0
      // and 1, the second one fails as "featuredRatings.users[1]: the Hub id 900001 comes twice".
      if (!userIds.insert(user->hubId).second) {
        error = where + ": the Hub id " + std::to_string(user->hubId) + " comes twice";
        break;
      }
      featured.users.push_back(std::move(*user));
    }
  }
  // An error left by the users keeps this loop from starting, so their message is the one that
  // reaches `status`.
  for (std::size_t i = 0; i < ratings->size() && error.empty(); ++i) {
    const std::string where = "featuredRatings.ratings[" + std::to_string(i) + "]";
    auto rating = readRating((*ratings)[i], where, error);
    if (!rating) break;
    // Ratings have a set of their own: a rating may carry the same Hub id as a user, but not as
    // another rating.
    if (!ratingIds.insert(rating->hubId).second) {
      error = where + ": the Hub id " + std::to_string(rating->hubId) + " comes twice";
      break;
    }
    // A rating without an author passes. When "users" is absent the set is empty, so a rating that
    // does name an author fails.
    if (rating->author && !userIds.count(*rating->author)) {
      error =
          where + ": the author " + std::to_string(*rating->author) + " is not one of the users";
      break;
    }
    featured.ratings.push_back(std::move(*rating));
  }
  if (!error.empty()) {
    status = Status::failure(error);
    return std::nullopt;
  }
  // Overwrites whatever the caller's status held, so a success is not mistaken for an earlier
  // failure.
  status = Status();
  return featured;
}

// The parser's message gets the path in front, as in "ratings.json: the featured ratings are not a
// JSON object".
std::optional<FeaturedRatings> loadFeaturedRatings(const std::string& path, Status& status) {
  return json::loadFile(path, status, parseFeaturedRatings);
}

// Needs a database without these two tables, since the CREATE statements have no IF NOT EXISTS. It
// returns at the first failure and does not itself undo the tables and rows already written.
Status writeFeaturedRatings(base::Database& db, const FeaturedRatings& featured) {
  if (!db.execute(kFeaturedUserTable) || !db.execute(kFeaturedRecommendationTable)) {
    return Status::failure("featured ratings: " + db.lastErrorMessage());
  }
  for (const auto& user : featured.users) {
    // The Hub id is bound twice, for user_id and user_hub_id. As user_id is the primary key, a
    // repeated Hub id would make the insert fail. lastUpdated is NOT NULL without a default, so it
    // has to be given, here as 0.
    if (!db.update("INSERT INTO user (user_id, user_hub_id, u_name, about, standardPicture, "
                   "self, temporary, persistState, lastUpdated) VALUES (?, ?, ?, ?, ?, 0, 0, 0, 0)",
                   {user.hubId, user.hubId, user.name, user.about, user.picture})) {
      return Status::failure("featured user " + std::to_string(user.hubId) + ": " +
                             db.lastErrorMessage());
    }
  }
  for (const auto& rating : featured.ratings) {
    // r_id is left out, so SQLite assigns it. The ten arguments follow the question marks, not the
    // column list, which also has literal values between them: the date is bound twice, as date
    // and as lastUpdated, and the place comes last, for r_uniqueID. The table has no UNIQUE
    // constraint on hub_id; only the parser's check keeps it unique.
    if (!db.update("INSERT INTO recommendation (hub_id, r_orvane_id, mapobj_id, author_id, date, "
                   "message, rating, price, languageDetected, directRecommendation, "
                   "recommendationID, persistState, lastUpdated, r_uniqueID) "
                   "VALUES (?, ?, NULL, ?, ?, ?, ?, ?, ?, 0, NULL, 0, ?, ?)",
                   {rating.hubId, rating.orvaneId, rating.author, rating.date, rating.message,
                    rating.rating, rating.price, rating.language, rating.date, rating.place})) {
      return Status::failure("featured rating " + std::to_string(rating.hubId) + ": " +
                             db.lastErrorMessage());
    }
  }
  return Status();
}

}  // namespace citygen
