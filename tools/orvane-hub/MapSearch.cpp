/*
 * Sends the Hub's map searches by place name and by position and prints the maps found. Both
 * follow one path: make the call with a response to fill, return 1 if it failed, print "no maps"
 * and return 0 if it holds no result, and otherwise copy the keyed results into a vector and sort
 * them for printing. A position that can't be parsed returns 2 before anything is sent.
 */
#include "orvane-hub/MapSearch.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "hub/ORVHubMapSearch.h"
#include "platform/device/Location.h"

namespace orvhubtool {

namespace {

void printFailure(const ORVHubResponse& response) {
  std::printf("failed: %s\n", response.description().c_str());
}

int findMap(const std::string& text) {
  ORVHubResponse response;
  const auto result = ORVHubMapSearch::findMaps(text, std::nullopt, &response);
  // The response is tested ahead of the result, so a failed call returns 1 and is not taken for a
  // search that found nothing.
  if (!response.success()) {
    printFailure(response);
    return 1;
  }
  if (!result.userSearch) {
    std::printf("no maps\n");
    return 0;
  }
  std::vector<std::shared_ptr<ORVHubMapSearchResult>> maps;
  // The results are keyed by id, so they go into a vector to be put in rank order. The shared
  // pointers are copied, not the maps; equal ranks keep the order of the container.
  for (const auto& [id, map] : *result.userSearch) maps.push_back(map);
  std::stable_sort(maps.begin(), maps.end(), [](const auto& a, const auto& b) {
    return ORVHubMapSearchResult::compare(*a, *b);
  });
  std::printf("%zu maps, by rank:\n", maps.size());
  for (const auto& map : maps) {
    std::printf("  map %lld: %s, %s (rank %g)\n", static_cast<long long>(map->mapId),
                map->displayName.value_or("-").c_str(), map->stateCountry.value_or("-").c_str(),
                map->order);
  }
  return 0;
}

int nearMap(const std::string& text) {
  const auto coordinate = device::parseCoordinate(text);
  if (!coordinate) {
    std::fprintf(stderr, "orvane-hub: %s is not LAT,LON\n", text.c_str());
    return 2;
  }
  device::Location location;
  // Just the coordinate is set here; the location's other fields stay as its default construction
  // leaves them.
  location.coordinate = *coordinate;
  ORVHubResponse response;
  const auto result = ORVHubMapSearch::findNearest(location, &response);
  if (!response.success()) {
    printFailure(response);
    return 1;
  }
  if (!result.currentLocationResult) {
    std::printf("no maps\n");
    return 0;
  }
  std::vector<std::shared_ptr<ORVHubNearByMapSearchResult>> maps;
  for (const auto& [id, map] : *result.currentLocationResult) maps.push_back(map);
  std::stable_sort(maps.begin(), maps.end(), [](const auto& a, const auto& b) {
    return ORVHubNearByMapSearchResult::compare(*a, *b);
  });
  std::printf("%zu maps, nearest first:\n", maps.size());
  for (const auto& map : maps) {
    std::printf("  map %lld: distance %g%s\n", static_cast<long long>(map->mapId), map->distance,
                map->youAreHere ? ", you are here" : "");
  }
  return 0;
}

}  // namespace

bool isMapSearchCommand(const std::vector<std::string>& words) {
  return words.size() == 2 && (words[0] == "findmap" || words[0] == "nearmap");
}

int runMapSearchCommand(const std::vector<std::string>& words) {
  // isMapSearchCommand must have accepted the words: it proves that words[1] exists and that a
  // first word other than "findmap" is "nearmap".
  return words[0] == "findmap" ? findMap(words[1]) : nearMap(words[1]);
}

}  // namespace orvhubtool
