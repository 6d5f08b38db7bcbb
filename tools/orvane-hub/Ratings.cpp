/*
 * Writes a new own rating of a place, or marks an own rating as deleted, and then prints the
 * database rows concerned. Both commands go through ORVHubPersistController, and the printout is
 * read back from the tables, so it shows what was really stored. A new rating starts from the
 * place on the installed map; a deletion starts from the rating's row, which is turned into a
 * record, checked for ownership and written again with the deleted state. Nothing is sent to the
 * Hub by the code here.
 */
#include "orvane-hub/Ratings.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "app/ORVProgramServices.h"
#include "hub/ORVHubObjectController.h"
#include "hub/ORVHubPersistController.h"
#include "hub/ORVHubUser.h"
#include "orvane-hub/SavedPlaces.h"
#include "places/ORVPublicMapObject.h"
#include "places/ORVQuarrixIndexFactory.h"
#include "platform/base/Database.h"
#include "ratings/ORVHubRatingRecord.h"

namespace orvhubtool {
namespace {

// A null column prints as "-", which keeps it apart from an empty text.
std::string column(const base::ResultSet& row, const char* name) {
  return row.getText(name).value_or("-");
}

// Prints the rating's row with its recipients and its place's cache row.
void printRatingRows(std::int64_t ratingId) {
  ORVHubPersistController::sharedInstance()->inDatabase([&](base::Database& db) {
    // Filled from the rating's row and used for the last query. It stays empty when there is no
    // such row or the row names no place, and the MapObject part is then skipped.
    std::optional<std::int64_t> place;
    auto rating = db.query(
        "select r_id, mapobj_id, r_orvane_id, author_id, rating, message, languageDetected, "
        "persistState, hub_id from Recommendation where r_id=?",
        {ratingId});
    while (rating.next()) {
      place = rating.getInt64("mapobj_id");
      std::printf(
          "Recommendation %s: place %s, catalogue id %s, author %s, mark %s, message \"%s\", "
          "language %s, state %s, Hub id %s\n",
          column(rating, "r_id").c_str(), column(rating, "mapobj_id").c_str(),
          column(rating, "r_orvane_id").c_str(), column(rating, "author_id").c_str(),
          column(rating, "rating").c_str(), rating.getText("message").value_or("").c_str(),
          column(rating, "languageDetected").c_str(), column(rating, "persistState").c_str(),
          column(rating, "hub_id").c_str());
    }
    // A rating can have several recipients, each with a user id, an e-mail address or both; a
    // missing one prints as "-".
    auto recipients =
        db.query("select directUserID, directEmail from DirectUser where rec_id=?", {ratingId});
    while (recipients.next()) {
      std::printf("DirectUser: rating %lld, user %s, e-mail %s\n", static_cast<long long>(ratingId),
                  column(recipients, "directUserID").c_str(),
                  column(recipients, "directEmail").c_str());
    }
    if (!place) return;
    auto cached = db.query(
        "select Local_MapObj_ID, OBJECT_NAME, persistState, Hub_MapObj_ID from MapObject where "
        "Local_MapObj_ID=?",
        {*place});
    while (cached.next()) {
      std::printf("MapObject %s: %s, state %s, Hub id %s\n",
                  column(cached, "Local_MapObj_ID").c_str(), column(cached, "OBJECT_NAME").c_str(),
                  column(cached, "persistState").c_str(), column(cached, "Hub_MapObj_ID").c_str());
    }
  });
}

// The stored rating of local id `id`; null without a row.
std::shared_ptr<ORVHubRatingRecord> storedRating(std::int64_t id) {
  std::shared_ptr<ORVHubRatingRecord> rating;
  ORVHubPersistController::sharedInstance()->inDatabase([&](base::Database& db) {
    auto rows = db.query("select * from Recommendation where r_id=?", {id});
    // The record is built inside the block, while the result row is still open.
    if (rows.next()) rating = ORVHubRatingRecord::initRecommendationWithResultSet(rows);
  });
  return rating;
}

// As the write-a-rating screen: a new own rating of the place, written at once.
int rate(const std::vector<std::string>& words, const base::CommandLine& args) {
  const auto placeId = base::CommandLine::parseWholeNumber(words[1]);
  const auto mark = base::CommandLine::parseWholeNumber(words[2]);
  const auto mapId = args.wholeNumber("map");
  // The word check covers the number of words and --map, so a place id that isn't a number is
  // caught here. Wrong input gives 2, and a failure in the work itself gives 1.
  if (!placeId || !mapId) {
    std::fprintf(stderr, "orvane-hub: %s is not a place id\n", words[1].c_str());
    return 2;
  }
  // Both ends of the range are allowed: 0 and 3 pass, 4 is refused. This is tested before the
  // place is looked up.
  if (!mark || *mark < ORVHubRatingRecord::kMarkHeart || *mark > ORVHubRatingRecord::kMarkBad) {
    std::fprintf(stderr, "orvane-hub: the mark is 0 (heart), 1 (like), 2 (fair) or 3 (bad)\n");
    return 2;
  }
  const auto place = placeOfInstalledMap(*mapId, *placeId);
  if (!place) return 1;
  std::optional<std::string> text;
  // An empty fourth word counts as no text, so the rating is stored without a message and no
  // language is detected for it.
  if (words.size() == 4 && !words[3].empty()) text = words[3];
  const auto rating = ORVHubRatingRecord::initRecommendationWithMapEntry(*place, text, *mark, {});
  if (!rating) {
    std::fprintf(stderr, "orvane-hub: no rating could be made\n");
    return 1;
  }
  // Set before the write, so that the language goes into the same row.
  if (text) rating->setLanguageDetected(ORVMapObject::languageForString(*text));
  ORVHubPersistController::sharedInstance()->persist(*rating);
  // The local id comes with the row, so a rating that still has none after persist wasn't stored.
  if (!rating->id()) {
    std::fprintf(stderr, "orvane-hub: the rating could not be stored\n");
    return 1;
  }
  printRatingRows(*rating->id());
  return 0;
}

// As the rating detail screen's delete: the own rating goes to state 2 and
// waits for the push.
int unrate(const std::vector<std::string>& words) {
  const auto ratingId = base::CommandLine::parseWholeNumber(words[1]);
  if (!ratingId) {
    std::fprintf(stderr, "orvane-hub: %s is not a rating id\n", words[1].c_str());
    return 2;
  }
  const auto rating = storedRating(*ratingId);
  if (!rating) {
    std::fprintf(stderr, "orvane-hub: there is no rating %lld\n",
                 static_cast<long long>(*ratingId));
    return 1;
  }
  // Own means that the active user has an id and it equals the rating's author id. A rating that
  // is an agreement is refused even when the author matches.
  const auto user = ORVHubObjectController::sharedInstance()->activeUser();
  if (!user || !user->id() || rating->authorID() != user->id() || rating->agreedRecommendation()) {
    std::fprintf(stderr, "orvane-hub: rating %lld is not an own rating\n",
                 static_cast<long long>(*ratingId));
    return 1;
  }
  // The flag is raised for this one write and lowered again after it. The state has to be set
  // before persist, which writes the record as it stands.
  rating->setPersisted(true);
  rating->setCurrentState(ORVHubRecord::kStateDeleted);
  ORVHubPersistController::sharedInstance()->persist(*rating);
  rating->setPersisted(false);
  // The row is still there after the deletion, now with the deleted state, so it can be printed
  // like any other.
  printRatingRows(*ratingId);
  return 0;
}

}  // namespace

bool isRatingsCommand(const std::vector<std::string>& words) {
  return !words.empty() && (words[0] == "rate" || words[0] == "unrate");
}

// "rate" takes a place, a mark and an optional text, and needs --map. "unrate" needs just the
// rating's local id.
bool ratingsCommandWellFormed(const std::vector<std::string>& words,
                              const base::CommandLine& args) {
  if (words[0] == "rate") {
    return (words.size() == 3 || words.size() == 4) && args.wholeNumber("map").has_value();
  }
  return words.size() == 2;
}

// Both installs come first, because the place lookup and the database calls rely on them.
int runRatingsCommand(const std::vector<std::string>& words, const base::CommandLine& args) {
  ORVQuarrixIndexFactory::install();
  ORVProgramServices::installHubStore();
  return words[0] == "rate" ? rate(words, args) : unrate(words);
}

}  // namespace orvhubtool
