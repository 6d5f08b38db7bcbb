/*
 * Stands in for the surroundings of a search thread in tests: two engines that answer from
 * prepared lists and log what they are asked, and two recorders that keep what the thread sends
 * out. A test fills the engines, hands them over through FakeSearchEngines::engines(), posts
 * requests, drives them with advanceSearchThread and reads the logs. The engines are asked on the
 * search thread while a test reads them from its own, so they carry a mutex and return their logs
 * as copies. The recorders have no lock and depend on being called on the main thread.
 */
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "places/ORVAddressMapObjectSearchInterface.h"
#include "places/ORVMapObject.h"
#include "places/ORVMapObjectSearchInterface.h"
#include "places/ORVSearchThread.h"
#include "places/ORVSearchThreadDelegate.h"
#include "places/ORVWebAnalytics.h"
#include "platform/base/Clock.h"

namespace placestest {

// A place with a name that may be a road.
class FakePlace : public ORVMapObject {
 public:
  // The base gets the same fixed position for each fake place, so tests tell places apart by name
  // and by the road flag, not by distance.
  FakePlace(std::string name, bool road)
      : ORVMapObject(name, std::nullopt, 48.2, 16.3), road_(road) {}
  static std::shared_ptr<ORVMapObject> make(std::string name, bool road = false) {
    return std::make_shared<FakePlace>(std::move(name), road);
  }
  // Decides whether a place counts as a street for the house numbers that follow a short list:
  // among five places of which two answer true, those two are asked for their numbers.
  bool isRoad() override { return road_; }

 private:
  bool road_;
};

// A place engine whose name search answers the places set for a folded term
// and whose near query answers one list; records what it was asked. The
// folding is the search thread's. Any thread.
class FakeSearchEngine : public ORVMapObjectSearchInterface {
 public:
  // The key must be folded already, such as "kronen" for a typed "Kronen", because it is compared
  // with folded text. Answering a term again replaces its places, which tests use to run several
  // cases under one term and to drop the engine's hold on places.
  void answer(const std::string& folded, std::vector<std::shared_ptr<ORVMapObject>> places);
  void setNearby(std::vector<std::shared_ptr<ORVMapObject>> places);
  void clear();
  std::vector<std::string> nameQueries() const;
  // Runs parallel to nameQueries(): a query that came without a location leaves an empty entry
  // instead of none, so entry 2 still belongs to the third query.
  std::vector<std::optional<device::Coordinate>> nameLocations() const;
  std::vector<device::Coordinate> nearQueries() const;

  Result mapObjectsWithNameInMapLocationSortCriteria(
      const std::string& text, const std::shared_ptr<ORVMap>& map,
      const std::optional<device::Location>& location, std::int64_t sortCriteria) override;
  std::string normalizeSearchText(const std::string& text) override {
    return ORVSearchThread::normalizeSearchText(text);
  }
  // Works although the thread takes its nearby list from elsewhere: a test prepares an answer here
  // and then checks nearQueries() to show that the thread did not ask.
  Result mapObjectsNearLocationActivePOIListOfMapObjectTypes(const device::Location& location,
                                                             const std::shared_ptr<ORVMap>& map,
                                                             const TypeIds& objectTypes) override;

  // Not asked by the search thread.
  Result notesMapObjectsInMapObjectTypeIDs(const std::shared_ptr<ORVMap>&,
                                           const TypeIds&) override {
    return nullptr;
  }
  std::shared_ptr<ORVMapObject> mapObjectWithWikiTitleInMap(
      const std::string&, const std::shared_ptr<ORVMap>&) override {
    return nullptr;
  }
  Result mapObjectsWithRecommendationsForUserLocation(const ORVHubUserRecord&,
                                                      const std::optional<std::string>&) override {
    return nullptr;
  }
  Result mapObjectInAddOnDBWithOrvaneIdsInMap(const std::vector<std::int64_t>&,
                                              const std::shared_ptr<ORVMap>&) override {
    return nullptr;
  }
  Result mapObjectsWithRecommendationsInMapObjectTypeIDs(const std::shared_ptr<ORVMap>&,
                                                         const TypeIds&) override {
    return nullptr;
  }
  Result pinnedMapObjectsWithResultObjectObjectTypeIDs(const std::shared_ptr<ORVMap>&,
                                                       const TypeIds&) override {
    return nullptr;
  }
  std::optional<ORVPlaceList> pinnedMapObjects() override { return std::nullopt; }
  Result pinnedAndBookmarkMapObjectsWithResultObjectObjectTypeIDs(const std::shared_ptr<ORVMap>&,
                                                                  const TypeIds&) override {
    return nullptr;
  }
  Result mapObjectsNearestToLocationInMap(const device::Location&,
                                          const std::shared_ptr<ORVMap>&) override {
    return nullptr;
  }
  Result mapObjectsWithObjTypesInMap(const TypeIds&, const std::shared_ptr<ORVMap>&) override {
    return nullptr;
  }
  std::optional<std::vector<std::int64_t>> getObjectTypesForCategory(std::int64_t) override {
    return std::nullopt;
  }
  Result mapObjectsForTopPlacesBasedOnScoreObjectTypeIDsSearchQueryAtPage(
      const std::shared_ptr<ORVMap>&, const TypeIds&, const std::shared_ptr<QXSearchQuery>&,
      std::int64_t) override {
    return nullptr;
  }
  Result mapObjectsWithWikiPlusInMapObjectTypeIDs(const std::shared_ptr<ORVMap>&,
                                                  const TypeIds&) override {
    return nullptr;
  }
  Result cityArticle(const std::shared_ptr<ORVMap>&) override { return nullptr; }
  Result topPlacesObjectTypeIDs(const std::shared_ptr<ORVMap>&, const TypeIds&) override {
    return nullptr;
  }
  Result bookmarkedMapObjectsInMapListObjectTypeIDs(const std::shared_ptr<ORVMap>&,
                                                    const ORVPersonalList&,
                                                    const TypeIds&) override {
    return nullptr;
  }

 private:
  // Mutable so that the const getters can lock it too.
  mutable std::mutex mutex_;
  std::map<std::string, std::vector<std::shared_ptr<ORVMapObject>>> answers_;
  std::vector<std::shared_ptr<ORVMapObject>> nearby_;
  std::vector<std::string> nameQueries_;
  std::vector<std::optional<device::Coordinate>> nameLocations_;
  std::vector<device::Coordinate> nearQueries_;
};

// A house-number engine: every road has the numbers 1 and 2; typed streets
// find nothing. Records the typed-street queries.
class FakeAddressEngine : public ORVAddressMapObjectSearchInterface {
 public:
  struct Query {
    std::string street;
    std::string number;
    // The group of the address pattern that holds the house number: 2 for "Hauptstraße 12", 1 for
    // "12 Hauptstraße".
    std::int64_t addressPosition = 2;
    bool operator==(const Query&) const = default;
  };
  void clear();
  std::vector<Query> queries() const;

  // Serves the streets a name search found: "Road 0" yields "Road 0 1" and "Road 0 2". These calls
  // stay out of queries(), which therefore shows only whether a text was read as a typed address.
  Hits getAddressEntriesForMapEntryIDMapAddressPosition(ORVMapObject& street,
                                                        const std::shared_ptr<ORVMap>& map,
                                                        std::int64_t addressPosition) override;
  // The street arrives folded and the number as it was typed: a text without a number,
  // "Hauptstraße", comes in as street "hauptstrasse" and number "Hauptstraße".
  Hits getAddressEntriesForMapEntrySearchStringAddrSearchStringMapAddressPositionSortCriteria(
      const std::string& street, const std::string& houseNumber, const std::shared_ptr<ORVMap>& map,
      std::int64_t addressPosition, std::int64_t sortCriteria) override;

 private:
  mutable std::mutex mutex_;
  std::vector<Query> queries_;
};

// Both fake engines, handed to a search thread for every map.
struct FakeSearchEngines {
  std::shared_ptr<FakeSearchEngine> search = std::make_shared<FakeSearchEngine>();
  std::shared_ptr<FakeAddressEngine> address = std::make_shared<FakeAddressEngine>();
  // The thread and the test share these two objects through the pointers, so what the thread asks
  // can be read back from search and address afterwards.
  ORVSearchThread::Engines engines() const;
};

// Keeps what a search thread delivers (main thread).
class RecordingSearchDelegate : public ORVSearchThreadDelegate {
 public:
  void getSearchResultsFromThread(const ORVSearchResults& results) override {
    // The copy also shares ownership of the places in it, so a test that expects a place to be
    // freed has to clear lists first.
    lists.push_back(results);
  }
  void getMapSearchResultsFromThread(const ORVSectionedList<ORVMap>& sections) override {
    mapSections.push_back(sections);
  }
  void getPlaceInMapSearchResultsFromThread(
      const std::vector<std::shared_ptr<ORVHubMapSearchResult>>& results) override {
    placeInMaps.push_back(results);
  }
  void getNearbyMapSearchResultsFromThread(
      const std::optional<ORVNearbyMapResults>& results) override {
    nearbyMaps.push_back(results);
  }

  std::vector<ORVSearchResults> lists;
  std::vector<ORVSectionedList<ORVMap>> mapSections;
  std::vector<std::vector<std::shared_ptr<ORVHubMapSearchResult>>> placeInMaps;
  std::vector<std::optional<ORVNearbyMapResults>> nearbyMaps;
};

// Keeps the web-analytics events (main thread).
class RecordingWebAnalytics : public ORVWebAnalytics {
 public:
  struct Event {
    std::string category;
    std::string action;
    std::string label;
    std::int64_t value = 0;
    bool operator==(const Event&) const = default;
  };
  void trackWebEventActionLabelValue(const std::string& category, const std::string& action,
                                     const std::string& label, std::int64_t value) override {
    events_.push_back({category, action, label, value});
  }
  const std::vector<Event>& events() const { return events_; }

 private:
  std::vector<Event> events_;
};

// Lets the thread take the requests posted to it, moves the clock, runs what
// became due on the thread and then the deliveries it posted to the main
// thread.
void advanceSearchThread(base::VirtualClock& clock, ORVSearchThread& thread, double seconds);

// The names of a list's places, in order ("?" for none).
std::vector<std::string> names(const ORVSearchResults& list);
// Takes a plain list of places, so a test can compare what it gave an engine with what was
// delivered, by the same names.
std::vector<std::string> names(const std::vector<std::shared_ptr<ORVMapObject>>& list);

}  // namespace placestest
