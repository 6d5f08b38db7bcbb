/*
 * Lists the ratings that the in-memory rating index holds for one place of an installed map. The
 * shared index is installed and loaded first; looking up the place then makes its map active,
 * which brings in the featured ratings. After that the index is asked twice, for the place's
 * ratings and for those of featured users, and both answers go through the same printer. Nothing
 * is requested from the Hub by the code here.
 */
#include "orvane-hub/RatingIndex.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "app/ORVProgramServices.h"
#include "guide/ORVHubRecommendation.h"
#include "hub/ORVHubPersistID.h"
#include "hub/ORVHubUser.h"
#include "orvane-hub/SavedPlaces.h"
#include "places/ORVPublicMapObject.h"
#include "places/ORVQuarrixIndexFactory.h"
#include "ratings/ORVRecommendationSingleton.h"

namespace orvhubtool {

namespace {

std::optional<std::int64_t> placeNumber(const std::string& text) {
  return base::CommandLine::parseWholeNumber(text);
}

std::string idText(const std::optional<std::int64_t>& id) {
  return id ? std::to_string(*id) : std::string("-");
}

// One line per rating: its row, Hub id, mark, author and text.
void printRatings(const char* title, const std::optional<ORVRatingList>& ratings) {
  // No list and an empty list both print a count of 0.
  std::printf("%s: %zu\n", title, ratings ? ratings->size() : std::size_t{0});
  if (!ratings) return;
  for (const auto& rating : *ratings) {
    if (!rating) continue;
    // The list holds ratings through a common base, so the row id and the text are reached by
    // casts. A rating that lacks one of these types is still printed: "-" for the row, or -1 as
    // its mark and no text.
    const auto* row = dynamic_cast<const ORVHubPersistID*>(rating.get());
    const auto* shown = dynamic_cast<const ORVHubRecommendation*>(rating.get());
    std::string author = "nobody";
    // "nobody" stands for a missing author and for one that isn't an ORVHubUser. A user without a
    // name gets "(no name)" instead.
    if (const auto user = std::dynamic_pointer_cast<ORVHubUser>(rating->author())) {
      author = user->name().value_or("(no name)") + " (Hub id " + idText(user->hubID()) + ")";
    }
    std::printf("  rating %s hub %s mark %lld%s by %s: %s\n",
                idText(row ? row->id() : std::nullopt).c_str(), idText(rating->hubID()).c_str(),
                static_cast<long long>(shown ? shown->rating() : -1),
                shown && shown->agreedRecommendation() ? " (agreement)" : "", author.c_str(),
                shown ? shown->message().value_or("").c_str() : "");
  }
}

}  // namespace

bool isRatingIndexCommand(const std::vector<std::string>& words) {
  return !words.empty() && words[0] == "ratings";
}

// Tests the number of words and --map, but not whether the second word is a number; the run does
// that.
bool ratingIndexCommandWellFormed(const std::vector<std::string>& words,
                                  const base::CommandLine& args) {
  return words.size() == 2 && args.wholeNumber("map").has_value();
}

int runRatingIndexCommand(const std::vector<std::string>& words, const base::CommandLine& args) {
  const auto placeId = placeNumber(words[1]);
  const auto mapId = args.wholeNumber("map");
  // A wrong place id gives 2, before anything is installed. A place that isn't found gives 1
  // further down.
  if (!placeId || !mapId) {
    std::fprintf(stderr, "orvane-hub: %s is not a place id\n", words[1].c_str());
    return 2;
  }
  ORVQuarrixIndexFactory::install();
  ORVProgramServices::installHubStore();
  ORVRecommendationSingleton::install();
  const auto index = ORVRecommendationSingleton::sharedInstance();
  // The Hub ratings as the sync thread loads them at its start; making the
  // map active then loads its featured ratings.
  index->reloadRecommendationListCascadingReloadToMapObjectSingleton(false);
  // Must follow the reload and come before the two queries, since the featured list depends on the
  // active map.
  const auto place = placeOfInstalledMap(*mapId, *placeId);
  if (!place) return 1;
  std::printf("place %lld of map %lld: local id %s, catalogue id %s, unique id %s\n",
              static_cast<long long>(*placeId), static_cast<long long>(*mapId),
              idText(place->localMapObjectId()).c_str(), idText(place->orvaneId()).c_str(),
              idText(place->uniqueId()).c_str());
  printRatings("ratings", index->getRecommendationsForMapObject(*place));
  printRatings("featured ratings", index->getRecommendationsFromFeatureableUser(*place));
  return 0;
}

}  // namespace orvhubtool
