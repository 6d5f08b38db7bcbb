/*
 * Asks the Hub for the discovery tour of one installed map, then prints the tour found in the
 * store. The run installs the index factory and the Hub store, opens the installed maps, picks the
 * map by id and makes it active before it sends the request. The answer gives just the status line
 * and the exit code; the places listed come from the shared discovery data, which is reloaded
 * after the call.
 */
#include "orvane-hub/Discovery.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/ORVProgramServices.h"
#include "catalogue/lists/ORVMapDatabasePool.h"
#include "catalogue/model/ORVMap.h"
#include "common/InstalledMaps.h"
#include "hub/ORVHubDiscovery.h"
#include "places/ORVMapObject.h"
#include "places/ORVQuarrixIndexFactory.h"
#include "ratings/ORVDiscoveryModeSingleton.h"
#include "ratings/ORVHubDiscoveryRecords.h"
#include "shell/ORVDeviceInformationSingleton.h"

namespace orvhubtool {
namespace {

std::string valueOr(const std::optional<std::string>& text) {
  return text.value_or("-");
}

std::string numberOr(const std::optional<std::int64_t>& number) {
  return number ? std::to_string(*number) : std::string("-");
}

// The stored tour as the program loads it at start.
void printStoredTour(std::int64_t mapId) {
  const auto data = ORVDiscoveryModeSingleton::sharedInstance();
  data->reloadDiscoveryModeObjects();
  const auto tour = data->getDiscoveryMapObjectForMap(static_cast<std::int32_t>(mapId));
  if (!tour) {
    std::printf("map %lld: no tour stored\n", static_cast<long long>(mapId));
    return;
  }
  std::printf("map %lld: top photo preview %s, large %s\n", static_cast<long long>(mapId),
              valueOr(tour->urlPreview).c_str(), valueOr(tour->urlLarge).c_str());
  std::vector<ORVHubDiscoveryMapObject> places = tour->mapObjects;
  // This sorts a copy, so the shared tour keeps its own order. A place without an order index
  // counts as 0 and comes ahead of 1; places with equal indexes keep their stored order.
  std::stable_sort(places.begin(), places.end(), [](const auto& a, const auto& b) {
    return a.orderIndex.value_or(0) < b.orderIndex.value_or(0);
  });
  std::printf("tour: %zu places\n", places.size());
  for (const auto& place : places) {
    const auto found = ORVHubDiscoveryRecords::mapObject(place);
    // The temporary strings made for the arguments live until the whole printf call ends, so their
    // c_str pointers stay valid while it formats.
    std::printf(
        "  order %s: place %llu %s, photo %s, rating %s %s by %s\n",
        numberOr(place.orderIndex).c_str(), static_cast<unsigned long long>(place.uniqueId),
        found ? valueOr(found->name()).c_str() : "(unknown)", numberOr(place.imageId).c_str(),
        numberOr(place.recommendationId).c_str(),
        place.recommendationMessage ? ("\"" + *place.recommendationMessage + "\"").c_str() : "-",
        valueOr(place.username).c_str());
  }
}

}  // namespace

bool isDiscoveryCommand(const std::vector<std::string>& words) {
  return !words.empty() && words[0] == "discovery";
}

bool discoveryCommandWellFormed(const std::vector<std::string>& words,
                                const base::CommandLine& args) {
  // The run dereferences the map number without a test, so it must be proved present here.
  return words.size() == 1 && args.wholeNumber("map");
}

int runDiscoveryCommand(const base::CommandLine& args) {
  ORVQuarrixIndexFactory::install();
  ORVProgramServices::installHubStore();
  const std::int64_t mapId = *args.wholeNumber("map");
  if (!orvtools::openInstalledMaps("orvane-hub")) return 1;
  std::shared_ptr<ORVMap> map;
  // If the pool has no set of maps, the loop runs over an empty one and the null test below
  // reports the map as not installed.
  for (const auto& installed : ORVMapDatabasePool::sharedInstance()->maps().value_or(ORVMapSet{})) {
    if (installed->mapId() == mapId) map = installed;
  }
  if (!map) {
    std::fprintf(stderr, "orvane-hub: no installed map %lld\n", static_cast<long long>(mapId));
    return 1;
  }
  // Tour places are shown on the active map.
  ORVMapDatabasePool::sharedInstance()->setActiveMap(map);
  const std::string language = ORVDeviceInformationSingleton::currentUserLanguageString();
  const auto answer = ORVHubDiscoveryController::getDiscoveryInformation(*map, language);
  // A successful answer can come without a tour, which prints as 0 places.
  if (answer.response.success()) {
    std::printf("Hub: tour of %zu places (language %s)\n",
                answer.map ? answer.map->mapObjects.size() : 0u, language.c_str());
  } else {
    std::printf("Hub failed: %s\n", answer.response.description().c_str());
  }
  printStoredTour(mapId);
  return answer.response.success() ? 0 : 1;
}

}  // namespace orvhubtool
