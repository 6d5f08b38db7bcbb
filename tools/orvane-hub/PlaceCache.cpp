/*
 * Prints the caches of user content, or pulls the Hub's places and reports what the pull changed
 * in the database. Both commands need the map index, the Hub store and the opened maps, which
 * runPlaceCacheCommand sets up in that order, and both load the caches as their first step. The
 * cache listing reads the shared place and list objects. The pull reads the MapObject table once
 * before and once after the request and prints the rows that differ.
 */
#include "orvane-hub/PlaceCache.h"

#include <algorithm>
#include <cstdio>
#include <map>

#include <nlohmann/json.hpp>

#include "app/ORVProgramServices.h"
#include "common/InstalledMaps.h"
#include "hub/ORVHubMapObjectController.h"
#include "hub/ORVHubPersistController.h"
#include "places/ORVMapObject.h"
#include "places/ORVQuarrixIndexFactory.h"
#include "platform/base/Database.h"
#include "userdata/ORVHubListService.h"
#include "userdata/ORVHubMapObjAttributes.h"
#include "userdata/ORVMapObjectAnnotation.h"
#include "userdata/ORVMapObjectSingleton.h"
#include "userdata/ORVUserContentCaches.h"

namespace orvhubtool {

namespace {

// An unset flag prints like false.
std::string flag(const std::optional<bool>& value) {
  return value.value_or(false) ? "1" : "0";
}

int printCache() {
  ORVUserContentCaches::loadAtStart();
  auto places = ORVMapObjectSingleton::sharedInstance()->allMapObjects();
  // Sorted by local id, so that the output doesn't depend on the order the cache returns. A place
  // without a local id sorts as 0.
  std::sort(places.begin(), places.end(), [](const auto& a, const auto& b) {
    return a->localMapObjectId().value_or(0) < b->localMapObjectId().value_or(0);
  });
  std::printf("cached places: %zu\n", places.size());
  for (const auto& place : places) {
    // Null when the place has no annotation or one of another type; both flags then print as 0.
    const auto annotation =
        std::dynamic_pointer_cast<ORVMapObjectAnnotation>(place->mapObjectAnnotation());
    const auto note = place->note();
    const auto colour = ORVHubMapObjAttributes::convertToNumber(place->color());
    std::printf("  place %lld (%s): pinned %s, bookmarked %s, note %s, colour %s\n",
                static_cast<long long>(place->localMapObjectId().value_or(0)),
                place->name().value_or("-").c_str(),
                flag(annotation ? annotation->pinned() : std::nullopt).c_str(),
                flag(annotation ? annotation->bookmarked() : std::nullopt).c_str(),
                note ? ("\"" + *note + "\"").c_str() : "-",
                colour ? std::to_string(*colour).c_str() : "-");
  }
  // The lists come from a service of their own, and the notes count is the size of its smart list.
  const auto service = ORVHubListService::sharedInstance();
  const auto lists = service->allLists();
  std::printf("lists: %zu\n", lists.size());
  for (const auto& list : lists) {
    std::printf("  list %lld (%s): %lld places\n", static_cast<long long>(list->id().value_or(0)),
                list->name().value_or("-").c_str(), static_cast<long long>(list->numberOfItems()));
  }
  std::printf("notes: %lld\n", static_cast<long long>(service->smartList()->numberOfItems()));
  return 0;
}

// Every place-cache row as one line, by local id.
std::map<std::int64_t, std::string> cacheRows() {
  std::map<std::int64_t, std::string> rows;
  // The database builds the whole line, so two states of a row can be compared as plain text.
  // Joining with a null gives null in SQL, which is why the columns that may be empty go through
  // ifnull. Column 0 is the local id and column 1 the text.
  ORVHubPersistController::sharedInstance()->inDatabase([&](base::Database& db) {
    auto found = db.query(
        "select Local_MapObj_ID, 'kind ' || MapOBJ_TYPE || ', Hub id ' || ifnull(Hub_MapObj_ID, "
        "'-') || ', catalogue id ' || ifnull(Orvane_ID, '-') || ', unique id ' || "
        "ifnull(uniqueID, '-') || ', \"' || ifnull(OBJECT_NAME, '') || '\", state ' || "
        "persistState || ', at ' || ifnull(LATITUDE, '-') || ' ' || ifnull(LONGITUDE, '-') "
        "from MapObject");
    while (found.next()) rows[found.int64Value("Local_MapObj_ID")] = found.getText(1).value_or("");
  });
  return rows;
}

int pullPlaces() {
  ORVUserContentCaches::loadAtStart();
  // Fetched before the pull so that the request can be shown; the same map objects are used again
  // at the end. Without a value no request body is printed, but the pull still runs.
  const auto maps = ORVHubMapObjectController::mapsToPull();
  if (maps) {
    std::printf("request: %s\n", ORVHubMapObjectController::pullDocument(*maps).dump().c_str());
  }
  // Has to be taken before the request, as the comparison below needs the earlier rows.
  const auto before = cacheRows();
  const ORVHubResponse response = ORVHubMapObjectController::getMapObjects();
  std::printf("success: %s\n", response.success() ? "true" : "false");
  if (response.lastOnline()) {
    std::printf("timestamp: %lld\n", static_cast<long long>(*response.lastOnline()));
  }
  if (response.errorCode()) {
    std::printf("errorCode: %lld\n", static_cast<long long>(*response.errorCode()));
  }
  if (response.msg()) std::printf("message: %s\n", response.msg()->c_str());
  int written = 0;
  // Prints a row that is new or whose text changed. If place 7 had state 1 before and has state 0
  // now, the texts differ and it is printed; an equal text is skipped. The walk goes over the
  // later rows, so a row the pull removed isn't reported.
  for (const auto& [localId, row] : cacheRows()) {
    const auto old = before.find(localId);
    if (old != before.end() && old->second == row) continue;
    std::printf("written: place %lld, %s\n", static_cast<long long>(localId), row.c_str());
    ++written;
  }
  std::printf("rows written: %d\n", written);
  if (maps) {
    // Read after the pull, so these are the dates it left on the maps. A map without a date shows
    // 0.
    for (const auto& map : *maps) {
      std::printf("map %lld: last pull %.0f\n", static_cast<long long>(map->mapId()),
                  map->lastHubSyncDate().value_or(0.0));
    }
  }
  return response.success() ? 0 : 1;
}

}  // namespace

bool isPlaceCacheCommand(const std::vector<std::string>& words) {
  return words.size() == 1 && (words[0] == "cache" || words[0] == "pull-places");
}

// The maps are opened after the two installs, and a failure ends the command with 1 before any
// cache is loaded.
int runPlaceCacheCommand(const std::vector<std::string>& words) {
  ORVQuarrixIndexFactory::install();
  ORVProgramServices::installHubStore();
  if (!orvtools::openInstalledMaps("orvane-hub")) return 1;
  return words[0] == "cache" ? printCache() : pullPlaces();
}

}  // namespace orvhubtool
