#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/lists/ORVMapSections.h"

class ORVGenericMapObject;
class ORVHubMapSearchResult;
class ORVHubNearByMapSearchResult;
class ORVMap;

// The list of one in-map search: places, then address hits (or the places
// near typed coordinates).
using ORVSearchResults = std::vector<std::shared_ptr<ORVGenericMapObject>>;
// Nearby maps: the single key "A" with the Hub's results, nearest first.
using ORVNearbyMapResults =
    std::map<std::string, std::vector<std::shared_ptr<ORVHubNearByMapSearchResult>>>;

// The receiver of a search thread's results (the search-bar screens and the
// map store screens). Every call comes on the main thread. The catalogue
// callbacks of the extended thread that a receiver does not override do
// nothing.
class ORVSearchThreadDelegate {
 public:
  virtual ~ORVSearchThreadDelegate() = default;
  // The list of an in-map search.
  virtual void getSearchResultsFromThread(const ORVSearchResults& results) = 0;
  // The catalogue maps whose names match, by section key.
  virtual void getMapSearchResultsFromThread(const ORVSectionedList<ORVMap>& sections) = 0;
  // The catalogue maps holding a named place, as the Hub found them.
  virtual void getPlaceInMapSearchResultsFromThread(
      const std::vector<std::shared_ptr<ORVHubMapSearchResult>>& results) {
    (void)results;
  }
  // The maps near the user; nothing when the Hub request failed.
  virtual void getNearbyMapSearchResultsFromThread(
      const std::optional<ORVNearbyMapResults>& results) {
    (void)results;
  }
};
