#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "places/ORVMapObjectSearchInterface.h"
#include "platform/base/Database.h"

class ORVMap;
class ORVPublicMapObject;

// The SQL engine of the place queries, for maps searched without an offline
// index. Almost every query is a condition handed to one core query, which
// wraps it into a fixed SELECT over the map database (places with their
// categories, districts, Wikipedia data and, where the map has them, metro
// stations), repeats it over the add-on database (hotels), merges the two
// (an add-on place replaces the main place it equals) and then joins the
// user's data from the Hub database: ratings with their authors, and notes.
// The queries of the user's own places (pinned, rated, noted, listed) read
// the Hub database alone.
//
// Outside text is never formatted into SQL: names, titles, city texts and
// every number are bound ("?"); LIKE patterns escape "%", "_" and "\" so that
// typed characters match themselves; only the content-language code (from the
// fixed table en, de, fr, it, es) and 64-bit integers (type and place ids)
// are written into statement texts.
//
// Threads and locks: one process-wide instance, called from any thread. A
// map-database statement runs holding that connection's lock
// (base::Database::mutex()); user data is read inside the Hub database queue
// (ORVPlaceServices::hubDatabase()). The two are never held together: the
// connection's lock is released before the engine waits on the Hub queue, and
// nothing is locked while a Hub block runs. Values of a map that take the
// catalogue lock or the map class-wide lock (hasStation, hasAddon, the
// non-Latin language, the pool's lookups, the first mapDB()) are read before
// either. The only state, the half-size of the nearby box, is atomic.
class ORVMapObjectFactory : public ORVMapObjectSearchInterface {
 public:
  // A condition of the core query: SQL text whose "?" take `args` in order.
  // It may end with its own ORDER BY and LIMIT.
  struct Condition {
    std::string sql;
    base::SqlArgs args;
  };

  // Persist state 2 (deleted locally): every query of user data leaves such
  // rows out.
  static constexpr std::int64_t kDeletedState = 2;
  // The type whose display name is its article title.
  static constexpr std::int64_t kTitleNamedTypeId = 20100;
  // Article scores: a place with an article, a top place, the city article.
  static constexpr std::int64_t kArticleScore = 2;
  static constexpr std::int64_t kTopPlaceScore = 6;
  static constexpr std::int64_t kCityArticleScore = 7;
  // Rows per database statement of the pattern pass of a name search, and
  // of a type query.
  static constexpr int kNamePatternLimit = 100;
  static constexpr int kTypeLimit = 3000;
  // The nearby box: its first half-size in degrees, its bounds, its step,
  // the box of the second try, the rows asked, the count above which a box
  // counts as dense, and the places kept.
  static constexpr double kNearbyFirstHalfSize = 0.005;
  static constexpr double kNearbyMaxHalfSize = 0.05;
  static constexpr double kNearbyStep = 0.03;
  static constexpr double kNearbySparseHalfSize = 0.1;
  static constexpr int kNearbyRowLimit = 110;
  static constexpr std::size_t kNearbyDenseCount = 54;
  static constexpr std::size_t kNearbyKept = 100;
  // The half-size of the nearest-place box: 0.001 in single precision.
  static constexpr double kNearestHalfSize = static_cast<double>(0.001f);

  static std::shared_ptr<ORVMapObjectFactory> sharedInstance();
  ORVMapObjectFactory(const ORVMapObjectFactory&) = delete;
  ORVMapObjectFactory& operator=(const ORVMapObjectFactory&) = delete;
  ~ORVMapObjectFactory() override;

  // --- The core query ---------------------------------------------------------------

  // The two SELECT templates: each "%@" is filled in order (localized names,
  // station columns, distance column, table, language twice, station join,
  // condition). The article template selects only places with an article
  // row.
  static std::string sqlMMObjectQueryTemplate();
  static std::string sqlMMObjectQueryTemplateWiki();
  // The filled templates. `distancesqlblock` is the distance column or empty;
  // `lang` must be a content-language code. The article template never gets
  // station parts.
  static std::string sqlMMObjectQueryDistancesqlblockLangHasStationSupport(
      const std::string& condition, const std::string& distancesqlblock, const std::string& lang,
      bool hasStationSupport);
  static std::string sqlMMObjectQueryWikiDistancesqlblockLangHasStationSupport(
      const std::string& condition, const std::string& distancesqlblock, const std::string& lang,
      bool hasStationSupport);

  // Runs `condition` over the map database (unless `onlyAddOnMap`) and the
  // add-on database (when the map has one): with a location, the statements
  // also select DISTANCE, the squared degree difference, and a condition
  // may order by it. An add-on place replaces the main place it equals, in
  // its place; add-on places without a main place follow. Unless
  // `lazyLoadRecommendation`, the ratings of the Hub database are attached
  // while the Hub is enabled, and every place then loads its ratings on
  // first access; notes are attached in every case. `withoutBoundaries` has
  // no effect (every query joins the districts). Never null; a failing
  // statement leaves its part empty. Authors are nothing when ratings were
  // not loaded.
  Result
  getEntriesWithPartialSQLMapLocationLazyLoadRecommendationOnlyAddOnMapWikiOnlyWithoutBoundaries(
      const Condition& condition, const std::shared_ptr<ORVMap>& map,
      const std::optional<device::Location>& location, bool lazyLoadRecommendation,
      bool onlyAddOnMap, bool wikiOnly, bool withoutBoundaries);
  Result getEntriesWithPartialSQLMapLocationLazyLoadRecommendation(
      const Condition& condition, const std::shared_ptr<ORVMap>& map,
      const std::optional<device::Location>& location, bool lazyLoadRecommendation);

  // Attaches to each place the user's note and pin colour from the Hub
  // database (every attributes row whose note or colour is set, matched by
  // place equality), then gives every place without a record an empty one.
  void fillMapAttributes(const ORVPlaceList& places);

  // The merged list of a name search: add-on places with a replacesID remove
  // the place of that id from the other list, both ways; then the second
  // result's places followed by the first's, with the union of the authors.
  static Result mergeMapEntriesBothDirectionsWithAddonEntries(
      const ORVMapObjectFactoryReturnObject& first, const ORVMapObjectFactoryReturnObject& second);

  // --- Operations outside the query interface -----------------------------------------

  // The place with this map-database id; null unless exactly one answers.
  std::shared_ptr<ORVPublicMapObject> mapObjectWithOrvaneIdInMap(
      std::int64_t orvaneId, const std::shared_ptr<ORVMap>& map);
  // The number of `user`'s ratings per city text (places without one left out).
  std::map<std::string, std::int64_t> citiesAndRatingCount(const ORVHubUserRecord& user);

  // The half-size in degrees the next nearby search starts with.
  double nearbyHalfSize() const { return nearbyHalfSize_.load(); }
  void setNearbyHalfSizeForTesting(double halfSize) { nearbyHalfSize_.store(halfSize); }

  // --- ORVMapObjectSearchInterface -------------------------------------------------------

  Result notesMapObjectsInMapObjectTypeIDs(const std::shared_ptr<ORVMap>& map,
                                           const TypeIds& objectTypeIDs) override;
  std::shared_ptr<ORVMapObject> mapObjectWithWikiTitleInMap(
      const std::string& title, const std::shared_ptr<ORVMap>& map) override;
  Result mapObjectsWithRecommendationsForUserLocation(
      const ORVHubUserRecord& user, const std::optional<std::string>& city) override;
  Result mapObjectInAddOnDBWithOrvaneIdsInMap(const std::vector<std::int64_t>& ids,
                                              const std::shared_ptr<ORVMap>& map) override;
  Result mapObjectsWithRecommendationsInMapObjectTypeIDs(const std::shared_ptr<ORVMap>& map,
                                                         const TypeIds& objectTypeIDs) override;
  // The exact pass (the folded name equals the text; on a map whose names
  // are not in Latin script for the user, the English folded name too) and
  // the pattern pass (contains but does not equal, in the folded name and in
  // the English column on such maps, else in the content language's column;
  // kNamePatternLimit rows per database), merged: pattern matches first.
  Result mapObjectsWithNameInMapLocationSortCriteria(
      const std::string& text, const std::shared_ptr<ORVMap>& map,
      const std::optional<device::Location>& location, std::int64_t sortCriteria) override;
  std::string normalizeSearchText(const std::string& text) override;
  Result pinnedMapObjectsWithResultObjectObjectTypeIDs(const std::shared_ptr<ORVMap>& map,
                                                       const TypeIds& objectTypeIDs) override;
  std::optional<ORVPlaceList> pinnedMapObjects() override;
  Result pinnedAndBookmarkMapObjectsWithResultObjectObjectTypeIDs(
      const std::shared_ptr<ORVMap>& map, const TypeIds& objectTypeIDs) override;
  // The listed places (types and categories not hidden from lists, or with
  // an abstract in the content language) in a box around the location on the
  // installed map that covers it, with ratings: a box of the current
  // half-size when it holds more than kNearbyDenseCount places (the next box
  // shrinks by kNearbyStep), else the kNearbySparseHalfSize box (the next box
  // grows by kNearbyStep); the nearest kNearbyKept. Null outside every
  // installed map.
  Result mapObjectsNearLocationActivePOIListOfMapObjectTypes(const device::Location& location,
                                                             const std::shared_ptr<ORVMap>& map,
                                                             const TypeIds& objectTypes) override;
  Result mapObjectsNearestToLocationInMap(const device::Location& location,
                                          const std::shared_ptr<ORVMap>& map) override;
  Result mapObjectsWithObjTypesInMap(const TypeIds& objectTypeIDs,
                                     const std::shared_ptr<ORVMap>& map) override;
  std::optional<std::vector<std::int64_t>> getObjectTypesForCategory(
      std::int64_t categoryId) override;
  Result mapObjectsForTopPlacesBasedOnScoreObjectTypeIDsSearchQueryAtPage(
      const std::shared_ptr<ORVMap>& map, const TypeIds& objectTypeIDs,
      const std::shared_ptr<QXSearchQuery>& searchQuery, std::int64_t page) override;
  Result mapObjectsWithWikiPlusInMapObjectTypeIDs(const std::shared_ptr<ORVMap>& map,
                                                  const TypeIds& objectTypeIDs) override;
  Result cityArticle(const std::shared_ptr<ORVMap>& map) override;
  std::shared_ptr<ORVPublicMapObject> cityArticleOnlyWithArticle(
      const std::shared_ptr<ORVMap>& map) override;
  std::optional<std::string> cityArticleAbstract(const std::shared_ptr<ORVMap>& map) override;
  Result topPlacesObjectTypeIDs(const std::shared_ptr<ORVMap>& map,
                                const TypeIds& objectTypeIDs) override;
  Result bookmarkedMapObjectsInMapListObjectTypeIDs(const std::shared_ptr<ORVMap>& map,
                                                    const ORVPersonalList& list,
                                                    const TypeIds& objectTypeIDs) override;

 private:
  struct UserRows;

  ORVMapObjectFactory();

  // The ratings of the Hub database attached to the places they belong to;
  // the authors met. Runs inside the Hub queue.
  ORVHubUserList attachRatings(const ORVPlaceList& places, const std::string& distance,
                               const base::SqlArgs& distanceArgs);
  // Turns rows of user data into places with their ratings, keyed by the
  // row's local place id, in the order of each place's first row (Hub queue).
  void createMapObjectUserAndRecommendationFromResultSet(base::ResultSet& rows, UserRows& out);
  // Runs a statement of user data and answers its places with ratings,
  // authors and notes.
  Result userPlaces(const std::string& sql, const base::SqlArgs& args, bool analyze);
  // "select * from mapobject" of the pinned places with an extra condition.
  ORVPlaceList pinnedMapObjectsUsers(const std::string& extraCondition,
                                     const base::SqlArgs& extraArgs);

  std::atomic<double> nearbyHalfSize_{kNearbyFirstHalfSize};
};
