/*
 * Turns a place-index record into a place and adds the id, score, district text and cached ratings
 * and attributes. A lookup by id fetches its record first and then takes the same path as a record
 * handed in directly. District texts are sought in the caller's per-query map, then in a
 * process-wide store guarded by a mutex, and only then in the boundary records. Both stores hold
 * the text without the fallback, which is chosen anew for each place.
 */
#include "places/ORVQuarrixCreationObjectFactory.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <unordered_map>
#include <utility>
#include <vector>

#include "catalogue/model/ORVMap.h"
#include "places/ORVAddonPublicMapObject.h"
#include "places/ORVAddressEntry.h"
#include "places/ORVAddressMapObject.h"
#include "places/ORVBoundaryIndexable.h"
#include "places/ORVBoundarySingleton.h"
#include "places/ORVMapObjectIndexable.h"
#include "places/ORVPlaceAttributesRecord.h"
#include "places/ORVPlaceServices.h"
#include "places/ORVRatingService.h"
#include "places/ORVUserPlaceCaches.h"
#include "platform/base/Log.h"
#include "platform/base/Mutex.h"
#include "searchindex/objects/QXIndex.h"

namespace {

void addUsers(ORVHubUserList& into, const ORVHubUserList& users) {
  for (const auto& user : users) {
    if (user && std::find(into.begin(), into.end(), user) == into.end()) into.push_back(user);
  }
}

// The district texts of the boundary records found so far, per boundary index,
// for as long as that index lives. A map's boundary index is a file opened by
// path that is only read, so a record's text cannot change under it; every
// search of a map looks up the same few districts, each a search of that
// index. Records that were not found are not kept. Any thread.
class KnownDistricts {
 public:
  static KnownDistricts& shared() {
    static KnownDistricts instance;
    return instance;
  }

  // Whether the text of `boundaryID` in `index` is known; `text` is set then.
  bool find(const std::shared_ptr<QXIndex>& index, std::int32_t boundaryID,
            std::optional<std::string>& text) {
    // True with an empty `text` is a valid answer: the record was found but has no names, so
    // searching again would gain nothing.
    base::LockGuard lock(mutex_);
    const Texts* texts = textsOf(index);
    if (!texts) return false;
    const auto known = texts->find(boundaryID);
    if (known == texts->end()) return false;
    text = known->second;
    return true;
  }

  void keep(const std::shared_ptr<QXIndex>& index, std::int32_t boundaryID,
            const std::optional<std::string>& text) {
    base::LockGuard lock(mutex_);
    Texts* texts = textsOf(index);
    if (!texts) {
      // Texts of indexes that are gone are dropped only here, when a new index arrives. This must
      // come before the new entry is added, because erasing moves entries and would leave `texts`
      // pointing at the wrong one.
      std::erase_if(indexes_, [](const auto& entry) { return entry.first.expired(); });
      texts = &indexes_.emplace_back(index, Texts()).second;
    }
    // A bound on what a damaged index could make it hold.
    if (texts->size() >= kMaxTexts) texts->clear();
    // If two threads missed the same district and both looked it up, the first text stays and the
    // second is ignored.
    texts->emplace(boundaryID, text);
  }

 private:
  using Texts = std::unordered_map<std::int32_t, std::optional<std::string>>;
  static constexpr std::size_t kMaxTexts = 100000;

  // Compares ownership and not addresses, so a new index created at a freed one's address is not
  // taken for the old one. The pointer returned is valid only under the lock and until `indexes_`
  // changes.
  Texts* textsOf(const std::shared_ptr<QXIndex>& index) ORV_REQUIRES(mutex_) {
    for (auto& [known, texts] : indexes_) {
      if (!known.owner_before(index) && !index.owner_before(known) && !known.expired()) {
        return &texts;
      }
    }
    return nullptr;
  }

  // Held only for lookups and inserts; the boundary search runs between find and keep without it,
  // so a slow search does not block other threads.
  base::Mutex mutex_;
  std::vector<std::pair<std::weak_ptr<QXIndex>, Texts>> indexes_ ORV_GUARDED_BY(mutex_);
};

}  // namespace

std::shared_ptr<ORVPublicMapObject>
ORVQuarrixCreationObjectFactory::mapObjectWithQuarrixDataMapUsers(
    const ORVMapObjectIndexable& record, ORVMap& map, ORVHubUserList* users,
    DistrictTexts* districts) {
  std::shared_ptr<ORVPublicMapObject> place;
  if (record.bookingURL()) {
    place = ORVAddonPublicMapObject::withIndexable(record, map);
  } else {
    place = ORVPublicMapObject::withIndexable(record, map);
  }
  if (!place) return nullptr;
  // The details were already read from the record, so marking them loaded stops the first read of
  // one from loading them again.
  place->setDownloadeddetaildata(true);
  place->setUniqueId(static_cast<std::int64_t>(record.mapobjectID()));
  place->setCustomScore(record.customScore());
  // A place without a district text shows the map's localized name instead.
  setLocationDescriptionBoundaryIDMapObjFallbackValue(
      map, static_cast<std::int32_t>(record.boundaryID()), *place, map.name_localized(), districts);
  const auto authors = initAttributes(*place);
  if (authors && users) addUsers(*users, *authors);
  return place;
}

// The id is looked up as unsigned decimal text, so -1 asks for "18446744073709551615". An entry of
// another type counts as not found, and the try block also covers building the place from the
// record.
std::shared_ptr<ORVPublicMapObject> ORVQuarrixCreationObjectFactory::mapObjectWithUniqueIdMap(
    std::int64_t uniqueId, ORVMap& map) {
  const auto index = map.indexMap();
  if (!index) return nullptr;
  try {
    const auto record = std::dynamic_pointer_cast<ORVMapObjectIndexable>(
        index->getEntryByUID(std::to_string(static_cast<std::uint64_t>(uniqueId))));
    return record ? mapObjectWithQuarrixDataMapUsers(*record, map, nullptr) : nullptr;
  } catch (const std::exception& error) {
    base::logError("places") << "place " << uniqueId << " of map " << map.mapId()
                             << ": its index record cannot be read: " << error.what();
    return nullptr;
  }
}

// The place should already be owned by a shared_ptr, or the attributes get no link back to it. An
// empty answer from the rating cache still returns a list, an empty one, while no answer returns
// nothing.
std::optional<ORVHubUserList> ORVQuarrixCreationObjectFactory::initAttributes(ORVMapObject& place) {
  std::optional<ORVHubUserList> users;
  if (const auto ratings =
          ORVPlaceServices::ratingService()->getRecommendationsForMapObject(place)) {
    if (!ratings->empty()) place.setRecommendations(*ratings);
    users.emplace();
    for (const auto& rating : *ratings) {
      if (const auto author = rating ? rating->author() : nullptr) addUsers(*users, {author});
    }
  }
  place.setDidNotLoadRecommendations(false);
  if (const auto attributes = ORVPlaceServices::userPlaceCaches()->getMapAttributes(place)) {
    place.setMapObjectAttributes(attributes);
    if (const auto self = place.weak_from_this().lock()) {
      attributes->setMapobj(std::static_pointer_cast<ORVMapObject>(self));
    }
  } else {
    place.initEmptyMapObjectAttribute();
  }
  return users;
}

std::shared_ptr<ORVAddressMapObject> ORVQuarrixCreationObjectFactory::
    getAddressEntryForQuarrixHouseNumberNoMapAddressPositionAddressEntry(
        ORVMapObject& road, const std::string& houseNumber, ORVMap& map,
        std::int64_t addressPosition, const ORVAddressEntry& entry) {
  (void)map;
  // The position is the house's own, from the entry, while the names and the id are the road's.
  auto hit = std::make_shared<ORVAddressMapObject>(road.name(), road.nameEN(), houseNumber,
                                                   entry.latitude, entry.longitude, road.orvaneId(),
                                                   addressPosition, false);
  // Copied and not looked up, so the road needs its district text before hits are made from it.
  hit->setLocationDescription(road.locationDescription());
  return hit;
}

void ORVQuarrixCreationObjectFactory::setLocationDescriptionBoundaryIDMapObjFallbackValue(
    ORVMap& map, std::int32_t boundaryID, ORVMapObject& place,
    const std::optional<std::string>& fallbackValue, DistrictTexts* districts) {
  if (districts) {
    if (const auto known = districts->find(boundaryID); known != districts->end()) {
      // A stored nothing means the district was looked up without result, so the fallback is used
      // without another search.
      place.setLocationDescription(known->second ? known->second : fallbackValue);
      return;
    }
  }
  std::optional<std::string> text;
  const auto index = map.boundaryIndex();
  // Without a boundary index the shared store is skipped, but the record is still asked for.
  if (!index || !KnownDistricts::shared().find(index, boundaryID, text)) {
    if (const auto boundary =
            ORVBoundarySingleton::sharedInstance()->getBoundaryMap(boundaryID, map)) {
      std::array<std::optional<std::string>, 9> levels;
      for (int level = 11; level >= 3; --level) {
        // Puts the most specific level first: level 11 goes to slot 0, level 10 to slot 1 and
        // level 3 to slot 8.
        levels[static_cast<std::size_t>(11 - level)] = boundary->boundaryForLevel(level);
      }
      std::string names = ORVGenericMapObject::locationDescriptionFromBoundaryNames(
          levels, boundary->boundary_empty());
      if (!names.empty()) text = std::move(names);
      // Kept even when the names were empty, but not when there was no record; that case is
      // remembered only in the query's own map below.
      if (index) KnownDistricts::shared().keep(index, boundaryID, text);
    }
  }
  if (districts) districts->emplace(boundaryID, text);
  place.setLocationDescription(text ? text : fallbackValue);
}
