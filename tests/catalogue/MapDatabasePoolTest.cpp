/*
 * Exercises the shared pool of installed maps: loading it from the maps list, adding and removing
 * records, choosing the active map, and finding maps by coordinate, rectangle or tile. The pool is
 * one shared instance, so a loop over cases resets it and sets the list path again before adding
 * records. Geometry helpers convert between tiles, mercator metres and degrees, so map edges can
 * be placed at exact fractions of a tile. A second fixture puts a packaged map among the resources
 * and checks that the first request for the active map registers it.
 */
#include <atomic>
#include <cmath>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "catalogue/ListsTestSupport.h"
#include "catalogue/lists/ORVMapCatalogue.h"
#include "catalogue/lists/ORVMapDatabasePool.h"
#include "catalogue/lists/ORVMapsList.h"
#include "catalogue/model/ORVMap.h"
#include "catalogue/model/ORVMapCountry.h"
#include "catalogue/model/ORVTileGeometry.h"
#include "citygen/StyleSheetWriter.h"
#include "platform/base/Files.h"
#include "platform/base/Log.h"
#include "platform/base/NotificationCenter.h"

namespace cataloguetest {
namespace {

constexpr double kPi = 3.14159265358979323846;

// Reduces the records to their ids, so an expectation does not depend on the order of the set or
// on which object stands for a map.
std::set<std::int64_t> idsOf(const ORVMapSet& maps) {
  std::set<std::int64_t> ids;
  for (const auto& map : maps) ids.insert(map->mapId());
  return ids;
}

// The tile's rectangle in metres, origin at its top-left corner.
ORVMercatorRect tileRect(const ORVTileCoord& tile) {
  // The side halves with each zoom step: zoom 0 spans the whole planet and zoom 14 a 16384th of
  // it.
  const double side = ORVTileGrid::kPlanetSide / static_cast<double>(1u << tile.zoom);
  // Rows count southward while northings grow northward, so the row is subtracted from the north
  // edge. Tile 0/0 starts at the planet's north-west corner.
  return {{ORVTileGrid::kPlanetOrigin + tile.x * side, -ORVTileGrid::kPlanetOrigin - tile.y * side},
          {side, side}};
}

ORVTileCoord tileAt(double latitude, double longitude, int zoom) {
  return ORVTileGrid::pointToTile(ORVTileGrid::mercatorFromCoordinate(latitude, longitude), zoom);
}

// Inverts the spherical mercator projection. Northing 0 gives exp(0) = 1, twice its arc tangent is
// pi/2, and the result is latitude 0.
double latitudeOfNorthing(double northing) {
  return (2 * std::atan(std::exp(northing / ORVTileGrid::kEarthRadius)) - kPi / 2) * 180 / kPi;
}

// Eastings are linear in longitude: pi times the earth radius comes out as 180 degrees.
double longitudeOfEasting(double easting) {
  return easting / ORVTileGrid::kEarthRadius * 180 / kPi;
}

// A record whose mercator rectangle spans the given eastings and northings
// (the corners are moved 20 m outward, as the record moves them 20 m in).
std::shared_ptr<ORVMap> mapSpanning(std::int64_t id, double west, double south, double east,
                                    double north, std::int64_t version = 44) {
  auto map = std::make_shared<ORVMap>();
  map->setMapId(id);
  map->setVersion(version);
  // The first corner is the north-west one and the second the south-east one. A north edge of
  // 6142000 is handed over as 6142020, so that the inward move ends at 6142000 again.
  map->setCoordinatesCoord1LatCoord1LonCoord2LatCoord2LonMinZoomMaxZoom(
      latitudeOfNorthing(north + 20), longitudeOfEasting(west - 20), latitudeOfNorthing(south - 20),
      longitudeOfEasting(east + 20), 10, 18);
  return map;
}

// Builds a new object on each call, always with the same bounds. Tests rely on this to tell an
// equal record from the very same one.
std::shared_ptr<ORVMap> viennaRecord(std::int64_t id = 1) {
  auto map = std::make_shared<ORVMap>();
  map->setMapId(id);
  map->setVersion(44);
  map->setCoordinatesCoord1LatCoord1LonCoord2LatCoord2LonMinZoomMaxZoom(48.33, 16.18, 48.12, 16.58,
                                                                        10, 18);
  return map;
}

// Gives the pool tests the shared instance and a tile lookup whose two results, ids and flag, can
// be compared separately.
class MapDatabasePoolTest : public ListsTest {
 protected:
  void SetUp() override {
    ListsTest::SetUp();
    pool_ = ORVMapDatabasePool::sharedInstance();
  }

  // The lookup's answer, with the cover flag as "set" or "cover".
  struct Lookup {
    // Unset when the pool gives no answer at all, which differs from an empty set, the answer for
    // a tile without maps.
    std::optional<std::set<std::int64_t>> ids;
    bool cover = false;
  };
  // The flag is passed by reference, so coverBefore sets its value before the call. Starting from
  // the opposite of the expected value shows whether the lookup wrote it.
  Lookup lookUp(const ORVTileCoord& tile, bool coverBefore = false) {
    Lookup result;
    result.cover = coverBefore;
    const auto maps =
        pool_->mapsForTileGoogleCoordsRectMapCoverWholeTile(tile, tileRect(tile), result.cover);
    if (maps) result.ids = idsOf(*maps);
    return result;
  }

  std::shared_ptr<ORVMapDatabasePool> pool_;
};

// --- Loading and changing the set ---------------------------------------------------------------

TEST_F(MapDatabasePoolTest, LoadsTheInstalledMapsOfVersion30AndAboveOnce) {
  EXPECT_EQ(pool_->maps(), std::nullopt) << "no maps list path yet";
  openMapsList();
  // Version 29 lies just below the limit and 30 exactly on it, so Graz stays and Old is left out.
  executeOnMapsList(
      "INSERT INTO MAPS (MAP_ID, MAP_NAME, FILE_NAME, VERSION, LAST_ZOOM, ACTIVE, "
      "COORD1_LATITUDE, COORD1_LONGITUDE, COORD2_LATITUDE, COORD2_LONGITUDE) VALUES "
      "(1, 'Vienna', 'vienna.orvdb', 44, 15, 1, 48.33, 16.18, 48.12, 16.58), "
      "(2, 'Old', 'old.orvdb', 29, 0, 0, 0, 0, 0, 0), (3, 'Graz', 'graz.orvdb', 30, 0, 0, 0, 0, 0, "
      "0)");
  const auto maps = pool_->maps();
  ASSERT_TRUE(maps);
  EXPECT_EQ(idsOf(*maps), (std::set<std::int64_t>{1, 3}));
  const auto vienna =
      *std::find_if(maps->begin(), maps->end(), [](const auto& m) { return m->mapId() == 1; });
  EXPECT_EQ(vienna->name(), "Vienna");
  EXPECT_EQ(vienna->lastZoom(), 0.0f) << "the pool does not read the position";
  EXPECT_EQ(vienna->coordinateTL().latitude, 48.33) << "but the bounds";

  // The rows vanish behind the pool's back. The count of two afterwards shows that the list is not
  // read a second time.
  executeOnMapsList("DELETE FROM MAPS");
  EXPECT_EQ(pool_->maps()->size(), 2u) << "later requests return the set as it stands";
}

TEST_F(MapDatabasePoolTest, AnUnreadableListGivesAnEmptySet) {
  base::LogCapture quiet([](base::LogLevel, const std::string&, const std::string&) {});
  pool_->setMapsFileDBPath(temp_.file("missing.sqlite"));
  // A path that leads to no file gives a set that is present but empty, whereas a pool without a
  // path gives no set.
  ASSERT_TRUE(pool_->maps());
  EXPECT_TRUE(pool_->maps()->empty());
  // Looking for the list must not create it, which opening an SQLite file for writing could do.
  EXPECT_FALSE(base::files::exists(temp_.file("missing.sqlite")));
  EXPECT_EQ(pool_->mapForCoordinate({48.2, 16.3}), nullptr);
}

TEST_F(MapDatabasePoolTest, AddingKeepsTheMemberAndRefusesOldVersions) {
  openMapsList();
  auto vienna = viennaRecord();
  pool_->addMap(vienna);
  auto old = viennaRecord(2);
  old->setVersion(29);
  pool_->addMap(old);
  // Another object with id 1, so the pool has to choose between it and the member.
  auto second = viennaRecord();
  pool_->addMap(second);
  const auto maps = pool_->maps();
  ASSERT_EQ(maps->size(), 1u);
  // Compares pointers, so a replacement by the equal record would fail here.
  EXPECT_EQ(*maps->begin(), vienna) << "a member with the same id stays in place";
}

TEST_F(MapDatabasePoolTest, RemovingAMapClearsTheActiveMapOnlyWhenItWasTheActiveOne) {
  openMapsList();
  struct Case {
    const char* name;
    std::int64_t active;  // 0: no active map
    std::int64_t removed;
    bool activeStays;
    // The ids expected to be members after the removal.
    std::set<std::int64_t> left;
  };
  // The fourth row separates the two effects: id 7 is active but no member, so its removal clears
  // the active map and leaves both members.
  const Case cases[] = {
      {"another installed map", 3, 1, true, {3}},
      {"a map that is not installed", 3, 99, true, {1, 3}},
      {"the active map", 1, 1, false, {3}},
      {"the active map's id, not installed", 7, 7, false, {1, 3}},
      {"nothing active", 0, 1, false, {3}},
  };
  for (const auto& c : cases) {
    // The instance outlives an iteration. Without the reset the members and the active map of the
    // previous case would carry over.
    pool_->resetForTesting();
    pool_->setMapsFileDBPath(mapsListPath());
    auto vienna = viennaRecord();
    auto graz = viennaRecord(3);
    pool_->addMap(vienna);
    pool_->addMap(graz);
    // An equal record, not the member: the pool goes by id.
    auto active = c.active == 0 ? nullptr : viennaRecord(c.active);
    pool_->setActiveMap(active);
    pool_->removeMapWithID(c.removed);
    EXPECT_EQ(pool_->activeMap(), c.activeStays ? active : nullptr) << c.name;
    EXPECT_EQ(idsOf(*pool_->maps()), c.left) << c.name;
    // The short list is checked for ids that were members: a removed member must not remain
    // reachable through it.
    if (c.removed == 1 || c.removed == 3) {
      EXPECT_EQ(idsOf(pool_->shortList()).count(c.removed), 0u) << c.name;
    }
  }
}

// --- The active map ---------------------------------------------------------------------------

TEST_F(MapDatabasePoolTest, TheSearchThreadThenTheRatingsFollowTheActiveMap) {
  std::vector<std::string> log;
  // Both followers write to one log, so the order between them is checked as well as the number of
  // calls.
  pool_->setSearchThread(std::make_shared<RecordingFollower>(&log, "search"));
  pool_->setRatingsCache(std::make_shared<RecordingFollower>(&log, "ratings"));
  auto vienna = viennaRecord();
  pool_->setActiveMap(vienna);
  pool_->setActiveMap(vienna);          // the very object: nothing happens
  pool_->setActiveMap(viennaRecord());  // an equal record is another object
  pool_->setActiveMap(nullptr);
  // Four calls to setActiveMap give three changes of two entries each; the repeated object adds
  // none.
  EXPECT_EQ(log, (std::vector<std::string>{"search:1", "ratings:1", "search:1", "ratings:1",
                                           "search:none", "ratings:none"}));
  EXPECT_TRUE(vienna->inShortList());
  // The equal record did not get a second place beside the first, and clearing the active map did
  // not empty the list.
  EXPECT_EQ(pool_->shortList().size(), 1u);
}

TEST_F(MapDatabasePoolTest, AMemoryWarningEmptiesTheShortList) {
  auto vienna = viennaRecord();
  auto graz = viennaRecord(3);
  pool_->setActiveMap(vienna);
  pool_->setActiveMap(graz);
  ASSERT_EQ(pool_->shortList().size(), 2u);
  // The expectations follow without running a loop, so the pool has to react within the post
  // itself.
  base::NotificationCenter::defaultCenter().post(ORVMapDatabasePool::kMemoryWarningNotification);
  EXPECT_TRUE(pool_->shortList().empty());
  // Membership is also marked on the record, and that mark has to fall together with the list.
  EXPECT_FALSE(vienna->inShortList());
  EXPECT_FALSE(graz->inShortList());
  EXPECT_EQ(pool_->activeMap(), graz) << "the active map stays";
  pool_->setActiveMap(vienna);
  EXPECT_TRUE(vienna->inShortList());
  // Activating Vienna brings back Vienna alone; Graz stays out until it is activated again.
  EXPECT_EQ(idsOf(pool_->shortList()), (std::set<std::int64_t>{1}));
}

// --- Lookups by coordinate
// ------------------------------------------------------------------------

TEST_F(MapDatabasePoolTest, TheActiveMapAnswersFirstForACoordinate) {
  openMapsList();
  auto vienna = viennaRecord();
  auto centre = mapSpanning(2, 1821000, 6140000, 1823000, 6142000);  // inside Vienna
  auto graz = std::make_shared<ORVMap>();
  graz->setMapId(3);
  graz->setVersion(44);
  graz->setCoordinatesCoord1LatCoord1LonCoord2LatCoord2LonMinZoomMaxZoom(47.1, 15.4, 47.0, 15.5, 10,
                                                                         18);
  pool_->addMap(vienna);
  pool_->addMap(graz);
  // The middle of the small map: halfway between 1821000 and 1823000 east and between 6140000 and
  // 6142000 north. Vienna contains the point too.
  const device::Coordinate inCentre{latitudeOfNorthing(6141000), longitudeOfEasting(1822000)};
  EXPECT_EQ(pool_->mapForCoordinate(inCentre), vienna);
  pool_->setActiveMap(centre);  // active, not a member
  EXPECT_EQ(pool_->mapForCoordinate(inCentre), centre);
  // The active map does not contain this point, so the search goes on to the members.
  EXPECT_EQ(pool_->mapForCoordinate({47.05, 15.45}), graz);
  EXPECT_EQ(pool_->mapForCoordinate({35.68, 139.69}), nullptr);
  EXPECT_TRUE(pool_->isCoordinateInMaps(inCentre));
  EXPECT_FALSE(pool_->isCoordinateInMaps({35.68, 139.69}));
  EXPECT_EQ(pool_->activeMap(), centre) << "a lookup does not change the active map";

  // The rectangle lies inside the active map as well, but that map was never added and is
  // therefore missing from the answer.
  const auto inside = pool_->mapForMerkatorZoom({{1821500, 6141500}, {100, 100}}, 14);
  EXPECT_EQ(idsOf(inside), (std::set<std::int64_t>{1})) << "members only";
}

// --- The tile lookup ---------------------------------------------------------------------------

TEST_F(MapDatabasePoolTest, ATileWellInsideOneMapIsCoveredByIt) {
  openMapsList();
  pool_->addMap(viennaRecord());
  const auto atZoom14 = lookUp(tileAt(48.2085, 16.3731, 14));
  EXPECT_EQ(atZoom14.ids, (std::set<std::int64_t>{1}));
  EXPECT_TRUE(atZoom14.cover);
  // The flag starts as true, so a false afterwards was written by the lookup. The map is still
  // found; only the cover claim depends on the zoom.
  const auto atZoom11 = lookUp(tileAt(48.2085, 16.3731, 11), true);
  EXPECT_EQ(atZoom11.ids, (std::set<std::int64_t>{1}));
  EXPECT_FALSE(atZoom11.cover) << "below zoom 12 a tile is never covered";
  // An awake pool answers a tile without maps with an empty set and clears the flag.
  const auto nowhere = lookUp(tileAt(35.68, 139.69, 14), true);
  EXPECT_EQ(nowhere.ids, std::set<std::int64_t>{});
  EXPECT_FALSE(nowhere.cover);
}

TEST_F(MapDatabasePoolTest, TileLookupsAtTheEdgesOfMaps) {
  openMapsList();
  // The origin is the top-left corner, so points inside the tile have northings between n - h and
  // n, and its centre is at e + w / 2, n - h / 2.
  const ORVTileCoord tile = tileAt(48.2085, 16.3731, 14);
  const ORVMercatorRect r = tileRect(tile);
  const double e = r.origin.easting;
  const double n = r.origin.northing;
  const double w = r.size.width;
  const double h = r.size.height;
  // The edges are fractions of the tile around its centre. A north edge at n - 0.7 h leaves the
  // centre at 0.5 h outside, and a map from 0.55 w to 0.8 w starts just east of it. Both maps are
  // still found by their overlap, but neither covers the tile.
  struct Case {
    const char* label;
    std::vector<std::shared_ptr<ORVMap>> maps;
    std::set<std::int64_t> ids;
    bool cover;
  } cases[] = {
      {"on the border of two maps",
       {mapSpanning(1, e - 5000, n - h - 5000, e + w / 2, n + 5000),
        mapSpanning(2, e + w / 2, n - h - 5000, e + w + 5000, n + 5000)},
       {1, 2},
       false},
      {"the moved tile crosses the north edge; the centre sample hits",
       {mapSpanning(1, e - 5000, n - h - 5000, e + w + 5000, n + 10)},
       {1},
       true},
      {"the moved tile crosses the east edge; the centre sample hits",
       {mapSpanning(1, e - 5000, n - h - 5000, e + w + 10, n + 5000)},
       {1},
       true},
      {"only the southern corners lie in the map; the centre sample misses",
       {mapSpanning(1, e - 5000, n - h - 5000, e + w + 5000, n - h * 0.7)},
       {1},
       false},
      {"a map a quarter of the tile wide between the samples",
       {mapSpanning(1, e + w * 0.55, n - h * 0.45, e + w * 0.8, n - h * 0.2)},
       {1},
       false},
      {"a small map beside the tile",
       {mapSpanning(1, e + w + 100, n - h * 0.45, e + w * 1.25, n - h * 0.2)},
       {},
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    pool_->resetForTesting();
    pool_->setMapsFileDBPath(mapsListPath());
    for (const auto& map : c.maps) pool_->addMap(map);
    // Starts from the opposite flag, so a lookup that leaves it untouched fails in every row.
    const auto found = lookUp(tile, !c.cover);
    EXPECT_EQ(found.ids, c.ids);
    EXPECT_EQ(found.cover, c.cover);
  }
}

TEST_F(MapDatabasePoolTest, ASleepingPoolAnswersNothingAndLeavesTheFlag) {
  openMapsList();
  pool_->addMap(viennaRecord());
  pool_->setSleeping(true);
  // The flag goes in as true and must come back so: a sleeping pool makes no statement about
  // cover.
  const auto asleep = lookUp(tileAt(48.2085, 16.3731, 14), true);
  EXPECT_EQ(asleep.ids, std::nullopt);
  EXPECT_TRUE(asleep.cover);
  pool_->setSleeping(false);
  // Waking is enough; the member does not have to be added again.
  EXPECT_EQ(lookUp(tileAt(48.2085, 16.3731, 14)).ids, (std::set<std::int64_t>{1}));
}

TEST_F(MapDatabasePoolTest, TheTileLookupBringsUnknownBoundsInFromTheMapDatabase) {
  openMapsList();
  auto vienna = installMap("vienna", 1, 44, "Vienna");
  // Erases the bounds in the list while the map's own database still holds them.
  executeOnMapsList(
      "UPDATE MAPS SET COORD1_LATITUDE = NULL, COORD1_LONGITUDE = NULL, "
      "COORD2_LATITUDE = NULL, COORD2_LONGITUDE = NULL");
  const auto maps = pool_->maps();
  ASSERT_EQ(maps->size(), 1u);
  // Makes sure the record really starts without bounds, as the lookup would otherwise prove
  // nothing.
  ASSERT_FALSE((*maps->begin())->didReadCoordinatesFromDB());
  EXPECT_EQ(lookUp(tileAt(48.2085, 16.3731, 14)).ids, (std::set<std::int64_t>{1}));
  // The bounds found were also written back to the list, to the row that had just been set to
  // NULL.
  EXPECT_EQ(doubleFromMapsList("SELECT COORD1_LATITUDE FROM MAPS"), 48.33);
}

// Four threads look up one tile while the main thread changes other members and uses the
// catalogue. Vienna is never touched, so each lookup has to find it.
TEST_F(MapDatabasePoolTest, DrawingThreadsLookUpTilesWhileTheMainThreadChangesMapsAndCatalogue) {
  useCatalogue(sampleCatalogue());
  openMapsList();
  pool_->addMap(viennaRecord());
  const ORVTileCoord tile = tileAt(48.2085, 16.3731, 14);
  std::atomic<bool> stop{false};
  std::atomic<int> lookups{0};
  std::atomic<int> misses{0};
  std::vector<std::thread> drawers;
  for (int t = 0; t < 4; ++t) {
    drawers.emplace_back([&] {
      while (!stop.load()) {
        // What the tile source does for one tile, holding its catalogue lock.
        std::lock_guard lock(ORVMapCatalogue::catalogueLock());
        bool cover = false;
        const auto maps =
            pool_->mapsForTileGoogleCoordsRectMapCoverWholeTile(tile, tileRect(tile), cover);
        // A fresh record finds the member, so the set matches by what a record holds and not by
        // its address. Failures are counted here and checked after the threads have ended.
        if (!maps || maps->count(viennaRecord()) == 0) ++misses;
        for (const auto& map : *maps) {
          map->nonLatinMapForCurrentUserLang();
          map->maxTilesperRowOnBinaryBaseLevel();
        }
        ++lookups;
      }
    });
  }
  const auto germany = std::make_shared<ORVMapCountry>(std::string("Germany"));
  germany->setCountryID(std::string("DE"));
  // Removal trails insertion: round 0 adds 100 and removes the absent 102, and round 3 adds 103
  // and removes 100. The set thus keeps changing while the drawers read it.
  for (int i = 0; i < 200; ++i) {
    pool_->addMap(viennaRecord(100 + i % 5));
    pool_->removeMapWithID(100 + (i + 2) % 5);
    // These close the catalogue connection after use.
    ORVMapCatalogue::getStatesForCountryDictionary(*germany);
    ORVMap map;
    map.setMapId(10);
    map.fileNameForDownload();
  }
  while (lookups.load() < 8) std::this_thread::yield();
  // At least eight lookups have finished by now, so the test cannot pass merely because the main
  // loop ended before the drawers started.
  stop = true;
  for (auto& drawer : drawers) drawer.join();
  EXPECT_EQ(misses.load(), 0) << "Vienna covers the tile in every lookup";
}

// --- The packaged map of a guide edition -----------------------------------------------------

class GuideEditionPoolTest : public MapDatabasePoolTest {
 protected:
  void SetUp() override {
    MapDatabasePoolTest::SetUp();
    configureShell(kGuideBundleId);  // edition 6, map id 1
    useCatalogue(sampleCatalogue());
    openMapsList();
    base::files::createDirectories(base::files::join(resourcesDirectory(), "res_viennamap/map"));
    writeMap("res_viennamap/map/map", viennaConfig(), 1);
  }
  // Kept out of SetUp so that a test can ask for the packaged map while its style sheet is still
  // absent.
  void addPackagedStyleSheet() {
    ASSERT_TRUE(citygen::StyleSheetWriter::write(resourcesDirectory(), "orvane", 1373637631).ok());
  }
};

TEST_F(GuideEditionPoolTest, TheFirstRequestRegistersThePackagedMapAndReadsItBack) {
  addPackagedStyleSheet();
  std::vector<std::string> log;
  pool_->setSearchThread(std::make_shared<RecordingFollower>(&log, "search"));
  pool_->setRatingsCache(std::make_shared<RecordingFollower>(&log, "ratings"));

  // This first request builds the packaged map; the followers are set before it so that they hear
  // of it.
  const auto active = pool_->activeMap();
  ASSERT_TRUE(active);
  EXPECT_EQ(active->mapId(), 1);
  EXPECT_EQ(active->name(), "Vienna");
  EXPECT_EQ(active->fileName(), "res_viennamap/map/map.orvdb");
  EXPECT_TRUE(active->didReadAdditionalPropertiesFromMapDB());
  EXPECT_EQ(active->center().latitude, 48.2085);
  // The row is read straight from the list, which shows that the packaged map was registered there
  // and not just held in memory.
  EXPECT_EQ(textFromMapsList("SELECT MAP_NAME || '/' || FILE_NAME || '/' || VERSION FROM MAPS"),
            "Vienna/res_viennamap/map/map.orvdb/45");
  EXPECT_EQ(pool_->activeMap(), active) << "built once";
  // One entry for each follower, although the active map was requested twice.
  EXPECT_EQ(log, (std::vector<std::string>{"search:1", "ratings:1"}));
  EXPECT_FALSE(active->inShortList()) << "the packaged map skips the short list";
}

TEST_F(GuideEditionPoolTest, ThePackagedMapAttachesItsStationsAgainWhenTheHubUserLogsOut) {
  addPackagedStyleSheet();
  // The table has to exist before the first request, since building the map is what attaches its
  // stations.
  execute("res_viennamap/map/map.orvdb", "CREATE TABLE metro_station (id INTEGER)");
  auto hub = std::make_shared<InMemoryHubDatabase>();
  ORVMap::setHubDatabaseAccess(hub);
  // Every record of the map attaches it; the in-memory Hub database refuses
  // the second attachment of one name, which is logged.
  base::LogCapture quiet([](base::LogLevel, const std::string&, const std::string&) {});
  ASSERT_TRUE(pool_->activeMap());
  // Building may attach more than once, so the log-out is measured against this count and not
  // against a fixed number.
  const int callsAfterBuilding = hub->calls;
  base::NotificationCenter::defaultCenter().post("hubULogOut");
  EXPECT_EQ(hub->calls, callsAfterBuilding + 1);
}

TEST_F(GuideEditionPoolTest, WithoutItsStyleSheetThePackagedMapIsBuiltAgainOnTheNextRequest) {
  base::LogCapture quiet([](base::LogLevel, const std::string&, const std::string&) {});
  // A failed build must not be remembered, or the request after the style sheet arrives would give
  // nothing too.
  EXPECT_EQ(pool_->activeMap(), nullptr);
  addPackagedStyleSheet();
  const auto active = pool_->activeMap();
  ASSERT_TRUE(active);
  EXPECT_EQ(active->mapId(), 1);
}

}  // namespace
}  // namespace cataloguetest
