/*
 * Supplies the places, the recording query engine and the fixture that the guide tests run on. The
 * list queries defined here write their arguments into one line with record() and, where the
 * engine can serve them, take their places from answer(), which picks the list and, on a paged
 * engine, cuts the page out of it. Queries handed out are kept in queries, and later calls name
 * them by their index, as in q0. SetUp() builds the package and the two maps and installs services
 * that route a map to its engine; TearDown() takes the services away again.
 */
#include "guide/GuideTestSupport.h"

#include <algorithm>
#include <filesystem>

#include <nlohmann/json.hpp>

#include "catalogue/model/ORVMap.h"
#include "citygen/JsonReading.h"
#include "citygen/OsmCategories.h"
#include "guide/ORVGuideServices.h"
#include "places/ORVHubUserRecord.h"
#include "places/ORVMapObjectTypeFactory.h"
#include "places/ORVPersonalList.h"
#include "places/ORVPublicMapObject.h"
#include "platform/base/Files.h"
#include "platform/base/Status.h"
#include "platform/base/UserDefaults.h"
#include "platform/ui/ImageNamed.h"
#include "searchindex/objects/QXSearchQuery.h"
#include "shell/ORVApplicationBundle.h"
#include "shell/ORVLaunchOptions.h"
#include "shell/ORVShellSetup.h"
#include "support/BuildPaths.h"
#include "support/PackageResources.h"

namespace guidetest {

std::shared_ptr<ORVMapObject> place(const std::string& name, double latitude, double longitude,
                                    double score, std::int64_t typeId) {
  auto p = std::make_shared<ORVMapObject>(name, std::nullopt, latitude, longitude);
  p->setScore(score);
  p->setMapObjectTypeId(typeId);
  return p;
}

ORVPlaceList places(const std::string& prefix, int count) {
  ORVPlaceList list;
  for (int i = 0; i < count; ++i) {
    // Numbering starts at 1 and the step is about 11 m, so places("Café", 250) runs from Café 1 at
    // 41.15 to Café 250 at 41.1749.
    list.push_back(place(prefix + " " + std::to_string(i + 1), 41.15 + 0.0001 * i, -8.61));
  }
  return list;
}

std::vector<std::string> names(const ORVPlaceList& places) {
  std::vector<std::string> list;
  for (const auto& p : places) list.push_back(p && p->name() ? *p->name() : "?");
  return list;
}

std::string ids(const std::vector<std::int64_t>& ids) {
  std::string text = "[";
  // No space follows the comma inside a list, while record() puts one between arguments: ids {12,
  // 13} on map 9001 give objTypes([12,13], 9001).
  for (std::size_t i = 0; i < ids.size(); ++i) text += (i ? "," : "") + std::to_string(ids[i]);
  return text + "]";
}

std::string mapName(const std::shared_ptr<ORVMap>& map) {
  return map ? std::to_string(map->mapId()) : "none";
}

std::vector<std::string> RecordingQueries::takeCalls() {
  // Empties the record as it returns it, so the next look sees only the calls made since.
  return std::exchange(calls, {});
}

void RecordingQueries::record(const std::string& operation,
                              const std::vector<std::string>& arguments) {
  std::string line = operation + "(";
  for (std::size_t i = 0; i < arguments.size(); ++i) line += (i ? ", " : "") + arguments[i];
  calls.push_back(line + ")");
}

ORVMapObjectSearchInterface::Result RecordingQueries::answer(const std::string& operation,
                                                             std::int64_t page,
                                                             std::shared_ptr<QXSearchQuery> query) {
  // Silence wins over a list set in answers. The call is recorded already by then, so a silenced
  // operation still counts in calls.
  if (std::find(silent.begin(), silent.end(), operation) != silent.end()) return nullptr;
  const auto found = answers.find(operation);
  const ORVPlaceList& list = found == answers.end() ? places : found->second;
  if (!paged_) return std::make_shared<ORVMapObjectFactoryReturnObject>(list, std::nullopt);
  const auto perPage = static_cast<std::size_t>(ORVMapObjectFactoryReturnObject::kHitsPerPage);
  // Both ends are cut to the list size, so a page past the end comes back empty rather than out of
  // range. Of 250 places page 2 covers 200 up to 250, and page 3 covers nothing.
  const std::size_t first = std::min(list.size(), static_cast<std::size_t>(page) * perPage);
  const std::size_t end = std::min(list.size(), first + perPage);
  auto result = std::make_shared<ORVMapObjectFactoryReturnObject>(
      ORVPlaceList(list.begin() + static_cast<std::ptrdiff_t>(first),
                   list.begin() + static_cast<std::ptrdiff_t>(end)),
      std::nullopt);
  // Only a query made here joins the record. One passed back in keeps its place, so its name stays
  // q0 however many pages are loaded with it.
  if (!query) {
    query = std::make_shared<QXSearchQuery>();
    queries.push_back(query);
  }
  // The total is that of the whole list, not of this page; the page count is derived from it, so
  // 250 gives three pages.
  result->setPagingFromQueryPageTotalHits(query, page, list.size());
  return result;
}

namespace {
std::string textsOf(const std::vector<std::string>& texts) {
  std::string text = "[";
  for (std::size_t i = 0; i < texts.size(); ++i) text += (i ? "," : "") + texts[i];
  return text + "]";
}
std::string at(const device::Location& location) {
  char text[64];
  // Four fixed decimals keep the recorded text stable for comparison, as in 41.1456,-8.6107.
  std::snprintf(text, sizeof text, "%.4f,%.4f", location.coordinate.latitude,
                location.coordinate.longitude);
  return text;
}
}  // namespace

// Expands to two statements, so it has to stand alone as a function body and not behind an if
// without braces. It passes neither page nor query: a paged engine answers with the first page and
// a new query.
#define ORV_RECORD_LIST(op, ...) \
  record(op, {__VA_ARGS__});     \
  return answer(op)

ORVMapObjectSearchInterface::Result RecordingQueries::notesMapObjectsInMapObjectTypeIDs(
    const std::shared_ptr<ORVMap>& map, const TypeIds& typeIds) {
  ORV_RECORD_LIST("notes", mapName(map), ids(typeIds));
}
ORVMapObjectSearchInterface::Result RecordingQueries::mapObjectsWithRecommendationsForUserLocation(
    const ORVHubUserRecord& user, const std::optional<std::string>& city) {
  // A user without an id is recorded as -1 and an absent city as nil.
  ORV_RECORD_LIST("userRatings", std::to_string(user.id().value_or(-1)), city.value_or("nil"));
}
ORVMapObjectSearchInterface::Result RecordingQueries::mapObjectInAddOnDBWithOrvaneIdsInMap(
    const std::vector<std::int64_t>& orvaneIds, const std::shared_ptr<ORVMap>& map) {
  ORV_RECORD_LIST("hotels", ids(orvaneIds), mapName(map));
}
ORVMapObjectSearchInterface::Result
RecordingQueries::mapObjectsWithRecommendationsInMapObjectTypeIDs(
    const std::shared_ptr<ORVMap>& map, const TypeIds& typeIds) {
  ORV_RECORD_LIST("rated", mapName(map), ids(typeIds));
}
ORVMapObjectSearchInterface::Result RecordingQueries::pinnedMapObjectsWithResultObjectObjectTypeIDs(
    const std::shared_ptr<ORVMap>& map, const TypeIds& typeIds) {
  ORV_RECORD_LIST("pinned", mapName(map), ids(typeIds));
}
ORVMapObjectSearchInterface::Result
RecordingQueries::mapObjectsNearLocationActivePOIListOfMapObjectTypes(
    const device::Location& location, const std::shared_ptr<ORVMap>& map, const TypeIds& typeIds) {
  ORV_RECORD_LIST("near", at(location), mapName(map), ids(typeIds));
}
ORVMapObjectSearchInterface::Result RecordingQueries::mapObjectsWithObjTypesInMap(
    const TypeIds& typeIds, const std::shared_ptr<ORVMap>& map) {
  ORV_RECORD_LIST("objTypes", ids(typeIds), mapName(map));
}
ORVMapObjectSearchInterface::Result
RecordingQueries::mapObjectsForTopPlacesBasedOnScoreObjectTypeIDsSearchQueryAtPage(
    const std::shared_ptr<ORVMap>& map, const TypeIds& typeIds,
    const std::shared_ptr<QXSearchQuery>& query, std::int64_t page) {
  // The query is matched by pointer identity with those handed out; a null or foreign one is
  // recorded as nil.
  std::string queryName = "nil";
  for (std::size_t i = 0; i < queries.size(); ++i) {
    if (queries[i] == query) queryName = "q" + std::to_string(i);
  }
  record("topByScore", {mapName(map), ids(typeIds), queryName, std::to_string(page)});
  return answer("topByScore", page, query);
}
ORVMapObjectSearchInterface::Result RecordingQueries::mapObjectsWithWikiPlusInMapObjectTypeIDs(
    const std::shared_ptr<ORVMap>& map, const TypeIds& typeIds) {
  ORV_RECORD_LIST("wikiPlus", mapName(map), ids(typeIds));
}
ORVMapObjectSearchInterface::Result RecordingQueries::cityArticle(
    const std::shared_ptr<ORVMap>& map) {
  ORV_RECORD_LIST("cityArticle", mapName(map));
}
std::shared_ptr<ORVPublicMapObject> RecordingQueries::cityArticleOnlyWithArticle(
    const std::shared_ptr<ORVMap>& map) {
  // The answer comes straight from cityPlace, so neither silent nor answers has an effect on it.
  record("cityPlace", {mapName(map)});
  return cityPlace;
}
std::optional<std::string> RecordingQueries::cityArticleAbstract(
    const std::shared_ptr<ORVMap>& map) {
  record("cityAbstract", {mapName(map)});
  return cityAbstract;
}
ORVMapObjectSearchInterface::Result RecordingQueries::topPlacesObjectTypeIDs(
    const std::shared_ptr<ORVMap>& map, const TypeIds& typeIds) {
  ORV_RECORD_LIST("topPlaces", mapName(map), ids(typeIds));
}
ORVMapObjectSearchInterface::Result RecordingQueries::bookmarkedMapObjectsInMapListObjectTypeIDs(
    const std::shared_ptr<ORVMap>& map, const ORVPersonalList& list, const TypeIds& typeIds) {
  ORV_RECORD_LIST("bookmarked", mapName(map), std::to_string(list.id().value_or(-1)), ids(typeIds));
}
ORVMapObjectSearchInterface::Result RecordingQueries::mapObjectsForSearchQueryAtPageInMap(
    const std::shared_ptr<QXSearchQuery>& query, std::int64_t page,
    const std::shared_ptr<ORVMap>& map) {
  std::string queryName = "nil";
  for (std::size_t i = 0; i < queries.size(); ++i) {
    if (queries[i] == query) queryName = "q" + std::to_string(i);
  }
  record("page", {queryName, std::to_string(page), mapName(map)});
  // The call is recorded before this return, so a test can see that an SQL engine was asked for a
  // page.
  if (!paged_) return nullptr;
  // Further pages are cut from the objTypes list, so silencing or replacing objTypes acts on them
  // too, and an entry named page in silent or answers does nothing.
  return answer("objTypes", page, query);
}
ORVMapObjectSearchInterface::Result RecordingQueries::mapObjectsWithObjTypesInMapLocationRadiusPage(
    const std::vector<std::string>& tags, const std::shared_ptr<ORVMap>& map,
    const device::Location& location, std::uint64_t radius, std::int64_t page) {
  record("tagsAround",
         {textsOf(tags), mapName(map), at(location), std::to_string(radius), std::to_string(page)});
  if (!paged_) return nullptr;
  // No query is passed on, so an answered call starts a new one and adds it to queries.
  return answer("tagsAround", page);
}

#undef ORV_RECORD_LIST

// The steps build on one another: the shell is configured from the package directory, so
// Info.json, the category database and the images have to be in it first. A failed assertion
// leaves SetUp(), and the test body is then not run.
void GuideTest::SetUp() {
  ORVMapObjectTypeFactory::resetSharedInstanceForTesting();
  ASSERT_TRUE(base::files::createDirectories(resourcesDirectory()));
  ASSERT_TRUE(base::files::writeFileAtomically(
      base::files::join(resourcesDirectory(), "Info.json"),
      R"({"CFBundleIdentifier": "com.orvane.citymaps", "CFBundleDisplayName": "Orvane",
          "CFBundleName": "Orvane", "CFBundleShortVersionString": "1.0"})"));
  citygen::Status status;
  const auto categories = citygen::OsmCategories::load(
      std::string(ORV_SOURCE_DIR) + "/data/osm/categories.json", status);
  ASSERT_TRUE(categories) << status.error();
  status =
      categories->writeDatabase(base::files::join(resourcesDirectory(), "category_names.sqlite"));
  ASSERT_TRUE(status.ok()) << status.error();
  orvtest::linkPackageImages(resourcesDirectory());
  ORVLaunchOptions options;
  options.storage = storageDirectory();
  options.resources = resourcesDirectory();
  options.userDefaultsPath = temp_.file("defaults.json");
  options.networkInterface = "";
  const base::Status configured = ORVShellSetup::configure(options);
  ASSERT_TRUE(configured.ok()) << configured.error();
  // The tests compare English names and labels, so the language must not depend on the machine.
  base::UserDefaults::standard().setObject("AppleLanguages", nlohmann::json::array({"en"}));
  ORVShellSetup::resetCachesForTesting();
  ui::clearImageCache();

  sqlMap_ = std::make_shared<ORVMap>();
  sqlMap_->setMapId(9001);
  sqlMap_->setVersion(30);
  indexMap_ = std::make_shared<ORVMap>();
  indexMap_->setMapId(9002);
  indexMap_->setVersion(44);
  ORVGuideServices services;
  services.engineForMap =
      [this](const std::shared_ptr<ORVMap>& map) -> std::shared_ptr<ORVMapObjectSearchInterface> {
    // A null map goes to the SQL engine, as does one for which supportsQuarrix() is false.
    if (map && map->supportsQuarrix()) return index_;
    return sql_;
  };
  services.sqlEngine = [this]() -> std::shared_ptr<ORVMapObjectSearchInterface> { return sql_; };
  // Reads the flag when asked, so a test can switch coverage on midway without installing the
  // services again.
  services.isCoordinateInMaps = [this](const device::Coordinate&) { return mapsCover_; };
  ORVGuideServices::install(std::move(services));
}

void GuideTest::TearDown() {
  // The installed functions capture this fixture, so they must be gone before it is destroyed.
  ORVGuideServices::reset();
  ORVMapObjectTypeFactory::resetSharedInstanceForTesting();
  ORVShellSetup::resetCachesForTesting();
  ORVApplicationBundle::resetForTesting();
}

}  // namespace guidetest
