#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "places/ORVMapObjectFactoryReturnObject.h"

class ORVAddressMapObject;
class ORVMap;
class ORVMapObject;
class ORVMapObjectIndexable;
class ORVPublicMapObject;
struct ORVAddressEntry;

// Turns records of a map's place index into ready places: a hotel when the
// record has booking data, else a public place, with its details, uniqueId,
// custom score, district text from the boundary index and the user's
// content from the in-memory caches (ratings, note and pin colour). It reads
// no database. Runs on the thread that runs the query.
class ORVQuarrixCreationObjectFactory {
 public:
  ORVQuarrixCreationObjectFactory() = delete;

  // The district texts of boundary records already looked up while one
  // query's places of one map are built (nothing: no record or an empty
  // text). The places of a query share a few districts, and each lookup is a
  // search of the boundary index. Owned by the caller, for one query only.
  using DistrictTexts = std::map<std::int32_t, std::optional<std::string>>;

  // The place of `record`, or null when it does not exist (a title-named
  // place without a name in the content language). The authors of its
  // cached ratings are added to `users` (each once) when it is given. With
  // `districts`, a district already looked up for that query is not looked
  // up again.
  static std::shared_ptr<ORVPublicMapObject> mapObjectWithQuarrixDataMapUsers(
      const ORVMapObjectIndexable& record, ORVMap& map, ORVHubUserList* users,
      DistrictTexts* districts = nullptr);
  // The place of the place index's record with this global id (its UID), or
  // null when there is none or it cannot be read (logged).
  static std::shared_ptr<ORVPublicMapObject> mapObjectWithUniqueIdMap(std::int64_t uniqueId,
                                                                      ORVMap& map);
  // Attaches the rating cache's ratings of the place (when it holds any) and
  // clears didNotLoadRecommendations; attaches the attribute cache's record,
  // else an empty one made without reading. Returns the ratings' authors
  // (each once), or nothing when the cache answered no ratings at all.
  static std::optional<ORVHubUserList> initAttributes(ORVMapObject& place);
  // The address hit of one house number of an index road: the road's name and
  // English name as street, the number, the entry's position, the road's
  // orvaneId (none for index roads) and its district text.
  static std::shared_ptr<ORVAddressMapObject>
  getAddressEntryForQuarrixHouseNumberNoMapAddressPositionAddressEntry(
      ORVMapObject& road, const std::string& houseNumber, ORVMap& map, std::int64_t addressPosition,
      const ORVAddressEntry& entry);
  // The district text of `place` from the boundary record `boundaryID` (the
  // two most specific of levels 11 down to 3, the unlevelled name in
  // front when fewer); `fallbackValue` when there is no record or its text
  // is empty. With `districts`, the text is taken from there when the
  // boundary was looked up before, and kept there otherwise. The texts of
  // records found are also kept for the life of the map's boundary index, so
  // later queries of that map do not search it again for them.
  static void setLocationDescriptionBoundaryIDMapObjFallbackValue(
      ORVMap& map, std::int32_t boundaryID, ORVMapObject& place,
      const std::optional<std::string>& fallbackValue, DistrictTexts* districts = nullptr);
};
