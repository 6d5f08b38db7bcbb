/*
 * Answers house-number queries from the address lists that places already carry, turning each
 * matching entry into an address hit. For a given road its whole list is used; for a street text
 * the search engine first finds places, and their entries are then filtered by the typed number.
 * Both ways build their hits with the same creation function, and a missing list, engine or result
 * leads to no hits instead of an error.
 */
#include "places/ORVQuarrixAddressMapObjectFactory.h"

#include <algorithm>

#include <unicode/unistr.h>

#include "places/ORVAddressEntry.h"
#include "places/ORVAddressMapObject.h"
#include "places/ORVMapObject.h"
#include "places/ORVMapObjectSearchInterface.h"
#include "places/ORVQuarrixCreationObjectFactory.h"
#include "places/ORVSearchEngineFactory.h"

namespace {

// Case folding also equates spellings that lower-casing keeps apart, such as "ß" and "ss".
std::string folded(const std::string& text) {
  std::string out;
  icu::UnicodeString::fromUTF8(text).foldCase().toUTF8String(out);
  return out;
}

}  // namespace

// Only the typed text loses its apostrophes: "12'A" becomes "12a" and is found in "12a" and
// "112A". An empty text is found in every number, so it filters nothing out.
bool ORVQuarrixAddressMapObjectFactory::houseNumberContains(const std::string& houseNumber,
                                                            const std::string& text) {
  std::string typed = text;
  typed.erase(std::remove(typed.begin(), typed.end(), '\''), typed.end());
  return folded(houseNumber).find(folded(typed)) != std::string::npos;
}

ORVAddressMapObjectSearchInterface::Hits
ORVQuarrixAddressMapObjectFactory::getAddressEntriesForMapEntryIDMapAddressPosition(
    ORVMapObject& street, const std::shared_ptr<ORVMap>& map, std::int64_t addressPosition) {
  Hits hits;
  if (!map) return hits;
  const auto& entries = street.addresses();
  if (!entries) return hits;
  for (const auto& entry : *entries) {
    hits.push_back(ORVQuarrixCreationObjectFactory::
                       getAddressEntryForQuarrixHouseNumberNoMapAddressPositionAddressEntry(
                           street, entry.houseNumber, *map, addressPosition, entry));
  }
  return hits;
}

ORVAddressMapObjectSearchInterface::Hits ORVQuarrixAddressMapObjectFactory::
    getAddressEntriesForMapEntrySearchStringAddrSearchStringMapAddressPositionSortCriteria(
        const std::string& street, const std::string& houseNumber,
        const std::shared_ptr<ORVMap>& map, std::int64_t addressPosition,
        std::int64_t sortCriteria) {
  Hits hits;
  const auto engine = ORVSearchEngineFactory::getSearchEngine(map);
  if (!engine) return hits;
  const auto result =
      engine->mapObjectsWithNameInMapLocationSortCriteria(street, map, std::nullopt, sortCriteria);
  if (!result) return hits;
  for (const auto& place : result->mapObjects()) {
    const auto& entries = place->addresses();
    if (!entries) continue;
    for (const auto& entry : *entries) {
      if (!houseNumberContains(entry.houseNumber, houseNumber)) continue;
      // The entry refers weakly to its road, so the road is locked while the hit copies its name
      // and district; an entry whose road is gone gives no hit.
      const auto road = entry.mapObj.lock();
      if (!road) continue;
      hits.push_back(ORVQuarrixCreationObjectFactory::
                         getAddressEntryForQuarrixHouseNumberNoMapAddressPositionAddressEntry(
                             *road, entry.houseNumber, *map, addressPosition, entry));
    }
  }
  return hits;
}
