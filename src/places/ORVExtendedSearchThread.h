#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/lists/ORVMapSections.h"
#include "places/ORVSearchThread.h"

class ORVHubMapSearchResult;
class ORVHubMapSearchService;
class ORVMap;
namespace base {
class Database;
}

// The search thread of the multi-city editions: the in-map search of its
// base, and three searches of the downloadable-maps catalogue for the map
// store screens on the same run loop: maps by name, maps that hold a named
// place (asked of the Hub) and maps near the user (asked of the Hub). Every
// entry cancels every request still pending on the thread, in-map searches
// included, and the reverse; each catalogue search runs 0.7 s after its
// request and delivers 0.1 s after it ran, to the delegate on the main
// thread.
//
// The catalogue is read over the thread's own connection, opened read-only
// (the file comes from the map server); every value is bound. The Hub's
// answers are linked to the catalogue's maps by their 64-bit ids, bound.
//
// Threads: as the base; the setters below are for the main thread, the
// requests run on the thread (the perform... forms post them without
// waiting). Destruction stops the thread, then closes the connection.
class ORVExtendedSearchThread : public ORVSearchThread {
 public:
  static constexpr double kCatalogueSearchDelay = 0.7;
  static constexpr double kCatalogueDeliveryDelay = 0.1;
  // Web-analytics category, actions and the label forms of the catalogue searches.
  static constexpr const char* kAnalyticsCategory = "mapdownload";
  static constexpr const char* kSearchAction = "/search/";
  static constexpr const char* kNearbyAction = "/maplist/download/nearby";
  // The one key of the nearby maps' dictionary.
  static constexpr const char* kNearbySection = "A";

  ORVExtendedSearchThread();
  ~ORVExtendedSearchThread() override;

  // Closes the connection held so far and opens the catalogue at `path`
  // read-only with "PRAGMA cache_size = 50;". A file that does not open is
  // tried again by each search and gives empty results meanwhile.
  void setDownloadableMapsListDB(const std::string& path);
  // Restrict the search by name to one country, and with it to one state.
  void setCountry(std::optional<std::string> country);
  void setState(std::optional<std::string> state);
  // The Hub's map searches; none: the place search finds nothing and the
  // nearby search fails.
  void setHubMapSearch(std::shared_ptr<ORVHubMapSearchService> search);

  // Post the requests to the thread without waiting (what the store screens
  // call). The nearby request takes the user's position now (main thread).
  void performSearchMap(std::string text);
  void performSearchPlaceInMap(std::string text);
  void performFindNearbyMaps();

  // On the thread: cancel every pending request and schedule the search.
  void searchMap(const std::string& text);
  void searchPlaceInMap(const std::string& text);
  void findNearbyMaps(const std::optional<device::Location>& location);

  // On the thread: cancel every pending request, search, schedule the delivery.
  ORVSectionedList<ORVMap> processLastMapSearchNotification(const std::string& text);
  std::vector<std::shared_ptr<ORVHubMapSearchResult>> processPlaceInMaps(const std::string& text);
  std::optional<ORVNearbyMapResults> processfindNearbyMaps(
      const std::optional<device::Location>& location);

  // The searches themselves (on the thread), each reporting one analytics event.
  ORVSectionedList<ORVMap> searchForMapInList(const std::string& text);
  std::vector<std::shared_ptr<ORVHubMapSearchResult>> searchPlaceInMapProcess(
      const std::string& text);
  std::optional<ORVNearbyMapResults> getallNearByMaps(
      const std::optional<device::Location>& location);

 private:
  // The catalogue maps with these ids, after `condition`; empty for no ids.
  std::vector<std::shared_ptr<ORVMap>> catalogueMapsWithIds(const std::vector<std::int64_t>& ids,
                                                            const std::string& condition);
  // The connection, opened again when it is closed; null before
  // setDownloadableMapsListDB().
  std::shared_ptr<base::Database> catalogue() const;

  // Guarded by settingsMutex_.
  std::shared_ptr<base::Database> catalogue_;
  std::string cataloguePath_;
  std::optional<std::string> country_;
  std::optional<std::string> state_;
  std::shared_ptr<ORVHubMapSearchService> hubMapSearch_;
};
