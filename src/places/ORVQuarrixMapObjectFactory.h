#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "places/ORVMapObjectSearchInterface.h"

class ORVQxHit;
class QXHit;
class QXIndexDelegate;
class QXSearchResult;

// The place queries of a map searched through its offline place index. A new
// engine is made for every request and keeps nothing between requests.
//
// Search by name: one text query runs over three indexes (the map's place
// index, the category index of the application package, the user-content
// index "hub.idx"); the hits are wrapped (ORVQxHit), ranked, made into places
// and given highlighted titles. Lists (types, nearby, articles, top places,
// the city article) are one paged criteria search over the place index,
// pages of kHitsPerPage hits; a place must carry every given tag (the SQL
// engine matches any of the given types). The user's own places come from
// the in-memory caches of user places (ORVPlaceServices::userPlaceCaches).
//
// Failures: a missing index contributes nothing. A damaged index or record
// raises inside the search engine; it is caught here, per source: that
// source contributes nothing, one line is logged, the other sources still
// answer. Nothing throws out of the engine.
//
// Threads: the thread that asks (the search thread, the main thread); the
// indexes serialise their own searches.
class ORVQuarrixMapObjectFactory final : public ORVMapObjectSearchInterface {
 public:
  static constexpr std::uint64_t kTextHits = 100;
  static constexpr std::uint64_t kCategoryHits = 3;
  // Category-index hits read to find kCategoryHits that match in the shown name.
  static constexpr std::uint64_t kCategoryCandidates = 50;
  static constexpr std::uint64_t kUserContentHits = 50;
  static constexpr std::uint64_t kRadius = 20000;  // metres
  static constexpr std::size_t kMaxPlaces = 100;

  ORVQuarrixMapObjectFactory();
  ~ORVQuarrixMapObjectFactory() override;

  // --- Search by name -------------------------------------------------------------

  // At most 100 places: ranked by relevance (sortCriteria not 0) or, for 0,
  // by typos and then distance from the device's current position; a place
  // found twice is kept once, with its better-ranked hit. `location` limits
  // the search to 20 km around it. Highlighted titles ("<em>" marks).
  Result mapObjectsWithNameInMapLocationSortCriteria(
      const std::string& text, const std::shared_ptr<ORVMap>& map,
      const std::optional<device::Location>& location, std::int64_t sortCriteria) override;
  // The wrapped hits: text hits, then hits through matching categories
  // (isTag), then user-content hits; ranked and cut to 100 for sortCriteria
  // not 0, else in that order.
  std::vector<std::shared_ptr<ORVQxHit>> searchForTextInMapLocationSortCriteria(
      const QXSearchQuery& query, ORVMap& map, const std::optional<device::Location>& location,
      std::int64_t sortCriteria);
  // The category index's hits for the query's text (3 at most), one per tag,
  // each matched in the category's shown name (the category tree's, in the
  // content language): a name in another language finds nothing.
  std::vector<std::shared_ptr<QXHit>> searchForCategoryInMap(const QXSearchQuery& query);
  // The user-content index's result for the query's text (50 hits at most):
  // within 20 km of `location`, else inside the map's rectangle. Null without
  // the index.
  std::shared_ptr<QXSearchResult> searchForUserContentInMapLocation(
      const QXSearchQuery& query, ORVMap& map, const std::optional<device::Location>& location);
  // The text with every apostrophe (straight ' or curly ’) turned into a
  // blank, as the index cuts its words there.
  std::string normalizeSearchText(const std::string& text) override;

  // Wrapper orders: relevance (a hit whose record is named exactly as typed
  // first, then a hit without a typo before one through a category whose name
  // was only begun, then typos, proximity, first matched word, exact words more first,
  // record score higher first, shorter name) and, for places, distance
  // (the hit's own typos, distance from the device position `device`,
  // proximity, first matched word). Strict weak orderings: equal wrappers end
  // in any order. A search takes the device position once, so that one sort
  // sees one position.
  static bool compareTextSearchByRelevance(const ORVQxHit& a, const ORVQxHit& b);
  static bool compareTextSearchByDistance(const ORVMapObject& a, const ORVMapObject& b,
                                          const std::optional<device::Location>& device);

  // --- Criteria search --------------------------------------------------------------

  // One page (kHitsPerPage hits) of the place index: `query` (a new one of
  // `maxHitsToRetrieve` hits when null) with every tag as a filter of its own
  // and, with a location, a circle of `radius` metres (0: 20000); places
  // sorted by distance from the device's current position when the query has
  // a geographic filter (its position taken once), else by sort score,
  // highest first. The result
  // records the query, the next page and the page count.
  Result criteriaSearchAtPageTagsLocationRadiusMaxHitsToRetrieveMap(
      std::shared_ptr<QXSearchQuery> query, std::int64_t page, const std::vector<std::string>& tags,
      const std::optional<device::Location>& location, std::uint64_t radius,
      std::uint64_t maxHitsToRetrieve, const std::shared_ptr<ORVMap>& map);
  // `tag`, then each type id as decimal text.
  static std::vector<std::string> tagsArrayObjectTypeIDs(const std::string& tag,
                                                         const TypeIds& objectTypeIDs);
  // The places whose level-1 category is `objectType`.
  static ORVPlaceList filterObjectTypeObjectType(const ORVPlaceList& places,
                                                 std::int64_t objectType);

  // --- The rest of the query interface ------------------------------------------------

  Result notesMapObjectsInMapObjectTypeIDs(const std::shared_ptr<ORVMap>& map,
                                           const TypeIds& objectTypeIDs) override;
  std::shared_ptr<ORVMapObject> mapObjectWithWikiTitleInMap(
      const std::string& title, const std::shared_ptr<ORVMap>& map) override;
  // Not answered (null): a user's rated places come from the SQL engine.
  Result mapObjectsWithRecommendationsForUserLocation(
      const ORVHubUserRecord& user, const std::optional<std::string>& city) override;
  Result mapObjectInAddOnDBWithOrvaneIdsInMap(const std::vector<std::int64_t>& ids,
                                              const std::shared_ptr<ORVMap>& map) override;
  Result mapObjectsWithRecommendationsInMapObjectTypeIDs(const std::shared_ptr<ORVMap>& map,
                                                         const TypeIds& objectTypeIDs) override;
  Result pinnedMapObjectsWithResultObjectObjectTypeIDs(const std::shared_ptr<ORVMap>& map,
                                                       const TypeIds& objectTypeIDs) override;
  // Not answered (nothing).
  std::optional<ORVPlaceList> pinnedMapObjects() override;
  Result pinnedAndBookmarkMapObjectsWithResultObjectObjectTypeIDs(
      const std::shared_ptr<ORVMap>& map, const TypeIds& objectTypeIDs) override;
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
  Result topPlacesObjectTypeIDs(const std::shared_ptr<ORVMap>& map,
                                const TypeIds& objectTypeIDs) override;
  Result bookmarkedMapObjectsInMapListObjectTypeIDs(const std::shared_ptr<ORVMap>& map,
                                                    const ORVPersonalList& list,
                                                    const TypeIds& objectTypeIDs) override;
  Result mapObjectsForSearchQueryAtPageInMap(const std::shared_ptr<QXSearchQuery>& query,
                                             std::int64_t page,
                                             const std::shared_ptr<ORVMap>& map) override;
  // Hits to retrieve: 100 divided by the number of tags when that is 21 or
  // more, else 20.
  Result mapObjectsWithObjTypesInMapLocationRadiusPage(const std::vector<std::string>& tags,
                                                       const std::shared_ptr<ORVMap>& map,
                                                       const device::Location& location,
                                                       std::uint64_t radius,
                                                       std::int64_t page) override;

 private:
  void highlight(ORVMap& map, ORVMapObject& place, const ORVQxHit& hit);
  Result userPlaces(const std::shared_ptr<ORVMap>& map, const TypeIds& objectTypeIDs,
                    const std::function<bool(ORVMapObject&)>& predicate);

  // Receives the map's index searches while a name search runs.
  std::shared_ptr<QXIndexDelegate> searchDelegate_;
};
