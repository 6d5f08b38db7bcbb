/*
 * Runs the map store's three searches as a chain of delayed steps on the search thread. A perform
 * call posts the request to the run loop; the request cancels what is pending and schedules the
 * search; the search step runs it and schedules the delivery to the delegate. The settings are
 * shared with other threads, so each search copies what it needs under settingsMutex_ and lets go
 * before it queries the database or asks the Hub. Both Hub searches get ids back and turn them
 * into catalogue maps through catalogueMapsWithIds().
 */
#include "places/ORVExtendedSearchThread.h"

#include <algorithm>
#include <utility>

#include "catalogue/lists/ORVMapCatalogue.h"
#include "catalogue/model/ORVMap.h"
#include "places/ORVHubMapSearchService.h"
#include "places/ORVHubSyncPolicy.h"
#include "places/ORVPlaceServices.h"
#include "platform/base/Database.h"
#include "platform/base/Log.h"
#include "platform/base/Mutex.h"
#include "shell/ORVCLLocation.h"

namespace {

constexpr const char* kExtendedSearchThreadLog = "search";

// "?, ?, ?" for `count` values.
std::string placeholders(std::size_t count) {
  std::string out;
  for (std::size_t i = 0; i < count; ++i) out += i == 0 ? "?" : ", ?";
  return out;
}

}  // namespace

ORVExtendedSearchThread::ORVExtendedSearchThread() = default;

// Posted tasks capture a plain `this` and use members of this class, so the thread has to stop
// here; by the time the base destructor runs, those members are gone.
ORVExtendedSearchThread::~ORVExtendedSearchThread() {
  // No request may use the connection while it closes.
  stop();
  if (const auto db = catalogue()) {
    base::LockGuard lock(db->mutex());
    db->close();
  }
}

void ORVExtendedSearchThread::setDownloadableMapsListDB(const std::string& path) {
  auto db = std::make_shared<base::Database>();
  {
    base::LockGuard lock(db->mutex());
    if (db->open(path, base::OpenMode::ReadOnly)) {
      db->execute("PRAGMA cache_size = 50;");
    } else {
      base::logError(kExtendedSearchThreadLog)
          << "the catalogue does not open; it is tried again with each search";
    }
  }
  std::shared_ptr<base::Database> previous;
  {
    // Connection and path change under one lock, so catalogue() cannot pick up the connection of
    // one file with the path of another.
    base::LockGuard lock(settingsMutex_);
    previous = std::exchange(catalogue_, db);
    cataloguePath_ = path;
  }
  if (previous) {
    // Waits for a statement still running on the old connection. settingsMutex_ is already
    // released, so the setters and searches that need it are not held up meanwhile.
    base::LockGuard lock(previous->mutex());
    previous->close();
  }
}

void ORVExtendedSearchThread::setCountry(std::optional<std::string> country) {
  base::LockGuard lock(settingsMutex_);
  country_ = std::move(country);
}

void ORVExtendedSearchThread::setState(std::optional<std::string> state) {
  base::LockGuard lock(settingsMutex_);
  state_ = std::move(state);
}

void ORVExtendedSearchThread::setHubMapSearch(std::shared_ptr<ORVHubMapSearchService> search) {
  base::LockGuard lock(settingsMutex_);
  hubMapSearch_ = std::move(search);
}

// Takes the two locks one after the other, not nested, so no lock order arises between them here.
// When the file still does not open, the closed connection is returned, not null.
std::shared_ptr<base::Database> ORVExtendedSearchThread::catalogue() const {
  std::shared_ptr<base::Database> db;
  std::string path;
  {
    base::LockGuard lock(settingsMutex_);
    db = catalogue_;
    path = cataloguePath_;
  }
  if (db) {
    base::LockGuard lock(db->mutex());
    if (!db->isOpen() && db->open(path, base::OpenMode::ReadOnly)) {
      db->execute("PRAGMA cache_size = 50;");
    }
  }
  return db;
}

void ORVExtendedSearchThread::performSearchMap(std::string text) {
  loop().post([this, text = std::move(text)] { searchMap(text); });
}

void ORVExtendedSearchThread::performSearchPlaceInMap(std::string text) {
  loop().post([this, text = std::move(text)] { searchPlaceInMap(text); });
}

void ORVExtendedSearchThread::performFindNearbyMaps() {
  // The location service lives on the main thread: its position is taken here.
  std::optional<device::Location> location = ORVCLLocation::sharedInstance()->currentLocation();
  loop().post([this, location = std::move(location)] { findNearbyMaps(location); });
}

// The delay gathers fast typing into one search: "be", "ber" and "berl" typed 0.2 s apart cancel
// one another, and one search for "berl" runs 0.7 s after the last.
void ORVExtendedSearchThread::searchMap(const std::string& text) {
  cancelPendingRequests();
  schedule(kCatalogueSearchDelay, [this, text] { processLastMapSearchNotification(text); });
}

void ORVExtendedSearchThread::searchPlaceInMap(const std::string& text) {
  cancelPendingRequests();
  schedule(kCatalogueSearchDelay, [this, text] { processPlaceInMaps(text); });
}

void ORVExtendedSearchThread::findNearbyMaps(const std::optional<device::Location>& location) {
  cancelPendingRequests();
  schedule(kCatalogueSearchDelay, [this, location] { processfindNearbyMaps(location); });
}

ORVSectionedList<ORVMap> ORVExtendedSearchThread::processLastMapSearchNotification(
    const std::string& text) {
  cancelPendingRequests();
  auto sections = searchForMapInList(text);
  // The task holds its own copy of the sections. A request that arrives within the 0.1 s cancels
  // it, so the delegate is not handed results for a text that has been replaced.
  schedule(kCatalogueDeliveryDelay, [this, sections] {
    deliverToDelegate([sections](ORVSearchThreadDelegate& delegate) {
      delegate.getMapSearchResultsFromThread(sections);
    });
  });
  return sections;
}

std::vector<std::shared_ptr<ORVHubMapSearchResult>> ORVExtendedSearchThread::processPlaceInMaps(
    const std::string& text) {
  cancelPendingRequests();
  auto results = searchPlaceInMapProcess(text);
  schedule(kCatalogueDeliveryDelay, [this, results] {
    deliverToDelegate([results](ORVSearchThreadDelegate& delegate) {
      delegate.getPlaceInMapSearchResultsFromThread(results);
    });
  });
  return results;
}

std::optional<ORVNearbyMapResults> ORVExtendedSearchThread::processfindNearbyMaps(
    const std::optional<device::Location>& location) {
  cancelPendingRequests();
  auto results = getallNearByMaps(location);
  // An absent result is delivered as well, which lets the delegate tell a failed search from one
  // without maps.
  schedule(kCatalogueDeliveryDelay, [this, results] {
    deliverToDelegate([results](ORVSearchThreadDelegate& delegate) {
      delegate.getNearbyMapSearchResultsFromThread(results);
    });
  });
  return results;
}

ORVSectionedList<ORVMap> ORVExtendedSearchThread::searchForMapInList(const std::string& text) {
  // A typed "%" or "_" is matched as itself.
  const std::string pattern = "%" + base::Database::escapeLike(normalizeSearchText(text)) + "%";
  const std::string language = ORVMapCatalogue::sqlLanguage();
  std::optional<std::string> country;
  std::optional<std::string> state;
  {
    base::LockGuard lock(settingsMutex_);
    country = country_;
    state = state_;
  }
  std::string sql =
      ORVMapCatalogue::mapSQL() +
      ORVMapCatalogue::withLanguage(
          " where m.r_file_name is not null and ((m.name_normalized_%@ is not null and "
          "m.name_normalized_%@ like ? escape '\\') or m.name_normalized_en like ? escape '\\') ",
          language);
  // The values must follow the order of the question marks: the pattern for the current language,
  // the same pattern for English, then country and state. A state set without a country has no
  // effect.
  base::SqlArgs args{pattern, pattern};
  if (country && state) {
    sql += " and m.country = ? and m.state = ?";
    args.emplace_back(*country);
    args.emplace_back(*state);
  } else if (country) {
    sql += " and m.country = ?";
    args.emplace_back(*country);
  }
  auto sections = ORVMapCatalogue::getDownloadMapsDictionaryForDBAndSQL(catalogue(), sql, args);
  // The event carries the size of the first section, not the total: sections of 4 and 9 maps
  // report 4, no sections report 0.
  const std::int64_t firstCount =
      sections.empty() ? 0 : static_cast<std::int64_t>(sections.begin()->second.size());
  trackWebEvent(kAnalyticsCategory, kSearchAction, "Maps: " + text, firstCount);
  return sections;
}

std::vector<std::shared_ptr<ORVHubMapSearchResult>>
ORVExtendedSearchThread::searchPlaceInMapProcess(const std::string& text) {
  std::vector<std::shared_ptr<ORVHubMapSearchResult>> list;
  std::shared_ptr<ORVHubMapSearchService> hub;
  {
    base::LockGuard lock(settingsMutex_);
    // The copied pointer keeps the service alive through the request below, even if
    // setHubMapSearch() replaces it in the meantime.
    hub = hubMapSearch_;
  }
  if (hub && ORVPlaceServices::syncPolicy()->hubEnabled()) {
    const ORVHubMapsResult answer = hub->findMapsCountryCode(text, std::nullopt);
    if (answer.success && answer.userSearch) {
      std::vector<std::int64_t> ids;
      for (const auto& [id, result] : *answer.userSearch) ids.push_back(id);
      // Walking the catalogue's maps and not the Hub's answer drops ids the catalogue lacks, and
      // gives the list the catalogue's order.
      for (const auto& map : catalogueMapsWithIds(ids, ")")) {
        const auto it = answer.userSearch->find(map->mapId());
        if (it == answer.userSearch->end() || !it->second) continue;
        it->second->map = map;
        list.push_back(it->second);
      }
    }
  }
  trackWebEvent(kAnalyticsCategory, kSearchAction, "Places: " + text,
                static_cast<std::int64_t>(list.size()));
  return list;
}

std::optional<ORVNearbyMapResults> ORVExtendedSearchThread::getallNearByMaps(
    const std::optional<device::Location>& location) {
  std::shared_ptr<ORVHubMapSearchService> hub;
  {
    base::LockGuard lock(settingsMutex_);
    hub = hubMapSearch_;
  }
  // No service or a failed answer gives no value at all; a good answer without matching maps still
  // gives the one section, with an empty list.
  if (!hub) return std::nullopt;
  const ORVHubMapsResult answer = hub->findNearestMaps(location);
  if (!answer.success || !answer.currentLocationResult) return std::nullopt;
  std::vector<std::int64_t> ids;
  for (const auto& [id, result] : *answer.currentLocationResult) ids.push_back(id);
  std::vector<std::shared_ptr<ORVHubNearByMapSearchResult>> list;
  std::int64_t youAreHere = 0;
  for (const auto& map : catalogueMapsWithIds(ids, ") and r_file_name NOT NULL")) {
    const auto it = answer.currentLocationResult->find(map->mapId());
    if (it == answer.currentLocationResult->end() || !it->second) continue;
    it->second->map = map;
    list.push_back(it->second);
    // Counts the maps flagged as holding the user's position; this count, not the list's length,
    // goes into the event.
    if (it->second->youAreHere) ++youAreHere;
  }
  trackWebEvent(kAnalyticsCategory, kNearbyAction, "", youAreHere);
  // The stable sort leaves maps that compare equal in catalogue order.
  std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) {
    return ORVHubNearByMapSearchResult::compare(*a, *b);
  });
  return ORVNearbyMapResults{{kNearbySection, std::move(list)}};
}

// The statement leaves the id list open, so `condition` must begin with ")". It becomes part of
// the SQL text itself and therefore has to be fixed text, with values going through `args`. Ids 7
// and 9 with ")" give "where m.map_id in (?, ?)".
std::vector<std::shared_ptr<ORVMap>> ORVExtendedSearchThread::catalogueMapsWithIds(
    const std::vector<std::int64_t>& ids, const std::string& condition) {
  if (ids.empty()) return {};
  base::SqlArgs args(ids.begin(), ids.end());
  const std::string sql =
      ORVMapCatalogue::mapSQL() + " where m.map_id in (" + placeholders(ids.size()) + condition;
  return ORVMapSections::flattened(
      ORVMapCatalogue::getDownloadMapsDictionaryForDBAndSQL(catalogue(), sql, args));
}
