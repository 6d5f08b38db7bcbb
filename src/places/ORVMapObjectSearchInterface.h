#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "places/ORVMapObjectFactoryReturnObject.h"
#include "platform/device/Location.h"

class ORVHubUserRecord;
class ORVMap;
class ORVPersonalList;
class ORVPublicMapObject;
class QXSearchQuery;

// The place queries of the system, answered by two engines: SQL over a map's
// database (ORVMapObjectFactory) and the map's offline place index.
// ORVSearchEngineFactory picks the engine for a map.
//
// Every query answers a result (ORVMapObjectFactoryReturnObject) or null: an
// operation an engine does not answer gives null, and callers treat it as
// empty. A failing statement or a missing index gives an empty part of the
// result; nothing throws. Type ids are leaf, level-2 or level-1 category ids.
// A map argument that may be null restricts nothing when it is.
//
// Threads: any thread (the search thread, the main thread, background
// lookups); an engine keeps no state a caller sees between calls.
class ORVMapObjectSearchInterface {
 public:
  using Result = std::shared_ptr<ORVMapObjectFactoryReturnObject>;
  using TypeIds = std::vector<std::int64_t>;

  virtual ~ORVMapObjectSearchInterface() = default;

  // The user's places with a note (in `map`).
  virtual Result notesMapObjectsInMapObjectTypeIDs(const std::shared_ptr<ORVMap>& map,
                                                   const TypeIds& objectTypeIDs) = 0;
  // The place whose Wikipedia article has `title` in the content language.
  virtual std::shared_ptr<ORVMapObject> mapObjectWithWikiTitleInMap(
      const std::string& title, const std::shared_ptr<ORVMap>& map) = 0;
  // The places `user` rated, in the city of that text when one is given.
  virtual Result mapObjectsWithRecommendationsForUserLocation(
      const ORVHubUserRecord& user, const std::optional<std::string>& city) = 0;
  // The add-on places (hotels) with these map-database ids.
  virtual Result mapObjectInAddOnDBWithOrvaneIdsInMap(const std::vector<std::int64_t>& ids,
                                                      const std::shared_ptr<ORVMap>& map) = 0;
  // The rated places (in `map`).
  virtual Result mapObjectsWithRecommendationsInMapObjectTypeIDs(const std::shared_ptr<ORVMap>& map,
                                                                 const TypeIds& objectTypeIDs) = 0;
  // The places whose name matches `text`, already folded (normalizeSearchText).
  // `sortCriteria` 0 orders by distance from `location`, any other value by
  // relevance.
  virtual Result mapObjectsWithNameInMapLocationSortCriteria(
      const std::string& text, const std::shared_ptr<ORVMap>& map,
      const std::optional<device::Location>& location, std::int64_t sortCriteria) = 0;
  // Typed text in the form this engine's name search takes.
  virtual std::string normalizeSearchText(const std::string& text) = 0;
  // The pinned places (in `map`).
  virtual Result pinnedMapObjectsWithResultObjectObjectTypeIDs(const std::shared_ptr<ORVMap>& map,
                                                               const TypeIds& objectTypeIDs) = 0;
  // Every pinned place; nothing when the engine does not answer it.
  virtual std::optional<ORVPlaceList> pinnedMapObjects() = 0;
  // The pinned places and the places of any personal list (in `map`).
  virtual Result pinnedAndBookmarkMapObjectsWithResultObjectObjectTypeIDs(
      const std::shared_ptr<ORVMap>& map, const TypeIds& objectTypeIDs) = 0;
  // The listed places around `location`, nearest first.
  virtual Result mapObjectsNearLocationActivePOIListOfMapObjectTypes(
      const device::Location& location, const std::shared_ptr<ORVMap>& map,
      const TypeIds& objectTypes) = 0;
  // The listed place nearest to `location`, in a small box around it.
  virtual Result mapObjectsNearestToLocationInMap(const device::Location& location,
                                                  const std::shared_ptr<ORVMap>& map) = 0;
  // The places of these types or categories; null for no ids.
  virtual Result mapObjectsWithObjTypesInMap(const TypeIds& objectTypeIDs,
                                             const std::shared_ptr<ORVMap>& map) = 0;
  // The type ids of a category; nothing when the engine does not answer it.
  virtual std::optional<std::vector<std::int64_t>> getObjectTypesForCategory(
      std::int64_t categoryId) = 0;
  // One page of places with these types, by score.
  virtual Result mapObjectsForTopPlacesBasedOnScoreObjectTypeIDsSearchQueryAtPage(
      const std::shared_ptr<ORVMap>& map, const TypeIds& objectTypeIDs,
      const std::shared_ptr<QXSearchQuery>& searchQuery, std::int64_t page) = 0;
  // The places with a Wikipedia article.
  virtual Result mapObjectsWithWikiPlusInMapObjectTypeIDs(const std::shared_ptr<ORVMap>& map,
                                                          const TypeIds& objectTypeIDs) = 0;
  // The place of the city's own article.
  virtual Result cityArticle(const std::shared_ptr<ORVMap>& map) = 0;
  // The city-article place built from the article table alone, and its
  // abstract in the content language. Only the SQL engine answers them
  // (callers send them to it directly, whatever the map).
  virtual std::shared_ptr<ORVPublicMapObject> cityArticleOnlyWithArticle(
      const std::shared_ptr<ORVMap>&) {
    return nullptr;
  }
  virtual std::optional<std::string> cityArticleAbstract(const std::shared_ptr<ORVMap>&) {
    return std::nullopt;
  }
  // The top places of the city.
  virtual Result topPlacesObjectTypeIDs(const std::shared_ptr<ORVMap>& map,
                                        const TypeIds& objectTypeIDs) = 0;
  // The members of a personal list (in `map`).
  virtual Result bookmarkedMapObjectsInMapListObjectTypeIDs(const std::shared_ptr<ORVMap>& map,
                                                            const ORVPersonalList& list,
                                                            const TypeIds& objectTypeIDs) = 0;

  // Paged queries of index engines: the given page of a stored query, and one
  // page of the places with these type tags (decimal texts) within `radius`
  // metres of `location` (0: 20000). The SQL engine does not answer them.
  virtual Result mapObjectsForSearchQueryAtPageInMap(const std::shared_ptr<QXSearchQuery>&,
                                                     std::int64_t, const std::shared_ptr<ORVMap>&) {
    return nullptr;
  }
  virtual Result mapObjectsWithObjTypesInMapLocationRadiusPage(const std::vector<std::string>&,
                                                               const std::shared_ptr<ORVMap>&,
                                                               const device::Location&,
                                                               std::uint64_t, std::int64_t) {
    return nullptr;
  }
};
