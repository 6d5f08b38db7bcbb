/*
 * Builds a small town's map package with the city generator, once per town for the whole program,
 * and lets each test install a copy and query it. SetUp makes sure the package exists but installs
 * nothing; a test calls installTown() when the code it checks needs an installed map.
 * townDatabase(), placeRow() and placeId() read the package itself, so they work without an
 * installation. Tests share the package and therefore must not change it; what they may change is
 * the copy in their own storage.
 */
#include "places/PlacesTestTown.h"

#include <filesystem>
#include <map>
#include <memory>

#include "catalogue/lists/ORVMapDatabasePool.h"
#include "catalogue/lists/ORVMapsList.h"
#include "catalogue/model/ORVMap.h"
#include "citygen/OsmCategories.h"
#include "citygen/OsmCityBuilder.h"
#include "citygen/OsmExtract.h"
#include "citygen/OsmHotelTable.h"
#include "citygen/OsmStyle.h"
#include "citygen/OsmWikipediaList.h"
#include "platform/base/Database.h"
#include "platform/base/Files.h"
#include "platform/gfx/Font.h"
#include "shell/ORVDeviceInformationSingleton.h"
#include "shell/ORVDocumentStorage.h"
#include "support/BuildPaths.h"
#include "support/TempDir.h"

namespace placestest {

namespace {

// The positions matter. Hotels 5 and 6 lie 0.00001 degrees from restaurant 3 and café 4, the pairs
// that the hotel table links. Hauptstraße runs from node 10 to node 11; at longitude 16.3660 it is
// at latitude 48.2046, so house 10a at 48.20455 stands just south of it, as do 2 and 10, and from
// west to east the numbers read 10a, 2, 10. The U1 routes stop at node 22, close to the Rathaus
// station, while U2 names the station node 20 itself. Museumsplatz is on no route.
constexpr const char* kTown = R"(<?xml version="1.0" encoding="UTF-8"?>
<osm version="0.6" generator="hand">
  <bounds minlat="48.200" minlon="16.360" maxlat="48.210" maxlon="16.380"/>
  <node id="1" lat="48.2050" lon="16.3700">
    <tag k="place" v="town"/><tag k="name" v="Teststadt"/><tag k="name:en" v="Testtown"/>
    <tag k="wikipedia" v="de:Teststadt"/>
  </node>
  <node id="2" lat="48.2052" lon="16.3702">
    <tag k="tourism" v="museum"/><tag k="name" v="Stadtmuseum"/><tag k="name:en" v="City Museum"/>
    <tag k="phone" v="+43 1 234 56"/><tag k="website" v="https://museum.example"/>
    <tag k="opening_hours" v="Tu-Su 10:00-18:00"/><tag k="addr:housenumber" v="5"/>
    <tag k="addr:street" v="Hauptstraße"/><tag k="wikipedia" v="de:Stadtmuseum Teststadt"/>
  </node>
  <node id="3" lat="48.2060" lon="16.3720">
    <tag k="amenity" v="restaurant"/><tag k="name" v="Gasthof Krone"/>
    <tag k="addr:housenumber" v="7"/><tag k="cuisine" v="regional"/>
  </node>
  <node id="4" lat="48.2040" lon="16.3680">
    <tag k="amenity" v="cafe"/><tag k="name" v="Café Post"/><tag k="addr:street" v="Hauptstraße"/>
  </node>
  <node id="5" lat="48.20601" lon="16.37201">
    <tag k="tourism" v="hotel"/><tag k="name" v="Hotel Krone"/><tag k="stars" v="3"/>
  </node>
  <node id="6" lat="48.20401" lon="16.36801">
    <tag k="tourism" v="hotel"/><tag k="name" v="Pension Post"/><tag k="stars" v="2"/>
  </node>
  <node id="7" lat="48.2030" lon="16.3750">
    <tag k="tourism" v="hotel"/><tag k="name" v="Hotel Am Markt"/><tag k="stars" v="4"/>
    <tag k="addr:housenumber" v="1"/><tag k="addr:street" v="Marktplatz"/>
  </node>
  <node id="8" lat="48.20455" lon="16.3660">
    <tag k="addr:housenumber" v="10a"/><tag k="addr:street" v="Hauptstraße"/>
  </node>
  <node id="9" lat="48.20465" lon="16.3670">
    <tag k="addr:housenumber" v="2"/><tag k="addr:street" v="Hauptstraße"/>
  </node>
  <node id="10" lat="48.2045" lon="16.3650"/>
  <node id="11" lat="48.2055" lon="16.3750"/>
  <node id="12" lat="48.20475" lon="16.3680">
    <tag k="addr:housenumber" v="10"/><tag k="addr:street" v="Hauptstraße"/>
  </node>
  <node id="20" lat="48.2070" lon="16.3710">
    <tag k="railway" v="station"/><tag k="station" v="subway"/><tag k="name" v="Rathaus"/>
    <tag k="name:en" v="Town Hall"/>
  </node>
  <node id="21" lat="48.2020" lon="16.3660">
    <tag k="railway" v="station"/><tag k="station" v="subway"/><tag k="name" v="Museumsplatz"/>
  </node>
  <node id="22" lat="48.20705" lon="16.37105">
    <tag k="public_transport" v="stop_position"/><tag k="subway" v="yes"/>
    <tag k="name" v="Rathaus"/>
  </node>
  <way id="100"><nd ref="10"/><nd ref="11"/>
    <tag k="highway" v="residential"/><tag k="name" v="Hauptstraße"/></way>
  <relation id="500"><member type="node" ref="22" role="stop"/>
    <tag k="type" v="route"/><tag k="route" v="subway"/><tag k="ref" v="U1"/>
    <tag k="name" v="U1: Nord =&gt; Süd"/></relation>
  <relation id="501"><member type="node" ref="22" role="stop"/>
    <tag k="type" v="route"/><tag k="route" v="subway"/><tag k="ref" v="U1"/>
    <tag k="name" v="U1: Süd =&gt; Nord"/></relation>
  <relation id="502"><member type="relation" ref="500" role=""/>
    <member type="relation" ref="501" role=""/>
    <tag k="type" v="route_master"/><tag k="route_master" v="subway"/><tag k="ref" v="U1"/>
    <tag k="name" v="U1"/></relation>
  <relation id="503"><member type="node" ref="20" role=""/>
    <tag k="type" v="route"/><tag k="route" v="subway"/><tag k="ref" v="U2"/>
    <tag k="name" v="U2"/></relation>
</osm>
)";

// The museum has abstracts in two languages but a title in English alone. Its German title, which
// the place tool's test expects, stands in the extract's wikipedia tag, so the two sources have to
// be changed together.
constexpr const char* kWikipedia = R"json({"cities": {"Teststadt": {
  "city": {"place": "Teststadt", "type": 20100,
           "titles": {"en": "Testtown", "de": "Teststadt"},
           "abstracts": {"en": "A town for tests.", "de": "Eine Stadt für Tests."}},
  "top": [{"place": "Stadtmuseum", "titles": {"en": "City Museum (Teststadt)"},
           "abstracts": {"en": "The museum of the town.", "de": "Das Museum der Stadt."}}]
}}})json";

// Hotels and places are named exactly as in the extract. The three entries cover the three cases:
// a hotel that overlaps a place and leaves it in the map, one that replaces a place, and one with
// no link to a place.
constexpr const char* kHotels = R"({"cities": {"Teststadt": [
  {"hotel": "Hotel Krone", "priceMin": 60, "priceMax": 110, "currency": "EUR",
   "reviewsScore": 8.2, "reviewsNumber": 310, "url": "at/hotel-krone.html",
   "overlaps": "Gasthof Krone"},
  {"hotel": "Pension Post", "priceMin": 40, "priceMax": 70, "currency": "EUR",
   "reviewsScore": 7.0, "reviewsNumber": 52, "url": "at/pension-post.html",
   "replaces": "Café Post"},
  {"hotel": "Hotel Am Markt", "priceMin": 90, "priceMax": 180, "currency": "CHF",
   "reviewsScore": 9.5, "reviewsNumber": 1204, "url": "at/am-markt.html"}
]}})";

// A town's package.
struct Package {
  // Held by the package because `maps` is a path inside it, so the directory object lives as long
  // as the path is in use.
  orvtest::TempDir dir;
  citygen::Status status;
  std::string maps;
};

// Stops at the first step that fails and still returns a package, never null, with the reason in
// `status`. `maps` is set after the sources have been read, so it stays empty when one of them
// fails.
std::unique_ptr<Package> build(const TownSource& town) {
  auto p = std::make_unique<Package>();
  const std::string source = ORV_SOURCE_DIR;
  gfx::Font::setFontTablePath(source + "/resources/fonts.json");
  const std::string extractPath = p->dir.file("town.osm");
  if (!base::files::writeFileAtomically(extractPath, town.extract)) {
    p->status = citygen::Status::failure("cannot write " + extractPath);
    return p;
  }
  citygen::osm::Extract extract;
  p->status = citygen::osm::readExtract(extractPath, extract);
  if (!p->status.ok()) return p;
  const auto categories = citygen::OsmCategories::parse(osmCategoriesJson(), p->status);
  if (!categories) return p;
  const auto style = citygen::OsmStyle::load(source + "/data/osm/style.json", p->status);
  if (!style) return p;
  const auto wikipedia = citygen::OsmWikipediaList::parse(town.wikipedia, p->status);
  if (!wikipedia) return p;
  const auto hotels = citygen::OsmHotelTable::parse(town.hotels, p->status);
  if (!hotels) return p;
  citygen::OsmCityIdentity city;
  city.mapId = town.mapId;
  city.name = town.name;
  city.country = town.country;
  city.baseName = town.baseName;
  p->maps = p->dir.file("maps");
  citygen::OsmCityBuilder builder(*categories, *style);
  // The builder is given pointers to these locals, so they have to stay alive until build() has
  // returned.
  builder.setWikipediaList(&*wikipedia);
  builder.setHotelTable(&*hotels);
  p->status = builder.build(extract, city, p->maps);
  return p;
}

// The packages, each built once for the test program (main thread).
const Package& package(const TownSource& town) {
  // Keyed by baseName alone: two sources with the same baseName get the package of whichever came
  // first, even if their other fields differ, so each town needs its own.
  static std::map<std::string, std::unique_ptr<Package>> built;
  auto& p = built[town.baseName];
  // A failed build is kept too. Later tests then report the same status at once instead of
  // building again.
  if (!p) p = build(town);
  return *p;
}

}  // namespace

TownTest::TownTest() = default;
TownTest::~TownTest() = default;

// The object is static because callers keep the returned reference.
const TownSource& TownTest::townSource() const {
  static const TownSource town{kTown, kWikipedia, kHotels, "Teststadt", "teststadt", kMapId, "AT"};
  return town;
}

void TownTest::SetUp() {
  PlacesTest::SetUp();
  const Package& built = package(townSource());
  ASSERT_TRUE(built.status.ok()) << built.status.error();
}

// Undoes the set-up from the top down: the test's own connection first, then the map pool and the
// maps list, and the shell beneath them last.
void TownTest::TearDown() {
  database_.reset();
  ORVMapDatabasePool::sharedInstance()->resetForTesting();
  ORVMapsList::resetForTesting();
  PlacesTest::TearDown();
}

// `version` goes into the list record alone; the files copied are the same for each version. The
// record has to be saved before the pool is pointed at the list and asked for its maps.
std::shared_ptr<ORVMap> TownTest::installTown(std::int64_t version) {
  const std::string maps = ORVMap::mapsDirectoryPath();
  std::error_code error;
  std::filesystem::create_directories(maps, error);
  const TownSource& town = townSource();
  // Copies the contents of the package directory into the maps directory. Overwriting lets a test
  // install the town twice, for example with a second version. This call sets `error` afresh, so
  // the check below speaks for the copy.
  std::filesystem::copy(
      package(town).maps, maps,
      std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing,
      error);
  EXPECT_FALSE(error) << error.message();
  const std::string listPath =
      base::files::join(ORVDocumentStorage::storagePath(), ORVMapsList::kFileName);
  EXPECT_TRUE(ORVMapsList::initDB(listPath));
  ORVMap record;
  record.setMapId(town.mapId);
  record.setFileName(town.baseName + ".orvdb");
  record.setVersion(version);
  record.setName(town.name);
  record.setName_localized(town.name);
  record.setCountry(std::string("Österreich"));
  record.setCountryNameLocalized(std::string("Österreich"));
  EXPECT_TRUE(ORVMapsList::saveToLocaleMaps(record));
  auto pool = ORVMapDatabasePool::sharedInstance();
  pool->setMapsFileDBPath(listPath);
  // An absent result counts as an empty set, so it ends in the failure below the loop. The map
  // returned is the pool's own object and not the local `record`.
  for (const auto& map : pool->maps().value_or(ORVMapSet{})) {
    if (map->mapId() == town.mapId) return map;
  }
  ADD_FAILURE() << "the town is not among the installed maps";
  return nullptr;
}

// Opened on first use and kept until TearDown. It reads the shared package and not the installed
// copy, hence read-only; the add-on file is attached under the name that the queries for hotels
// use.
base::Database& TownTest::townDatabase() {
  if (!database_) {
    database_ = std::make_unique<base::Database>();
    const TownSource& town = townSource();
    const std::string maps = package(town).maps;
    EXPECT_TRUE(database_->open(maps + "/" + town.baseName + ".orvdb", base::OpenMode::ReadOnly));
    EXPECT_TRUE(database_->attach(maps + "/" + town.baseName + ".orvdbAddon", "addondb"));
  }
  return *database_;
}

// Builds a joined row for one place, from the add-on table when `addon` is set. The language
// becomes part of column names, which cannot be bound as values, so it has to be a code for which
// the tables have title and name columns; the id is bound.
base::ResultSet TownTest::placeRow(std::int64_t id, bool addon) {
  const std::string lang = ORVDeviceInformationSingleton::getSupportedLanguageString();
  std::string sql = "select o.mm_object_id, o.object_name";
  for (const char* code : {"en", "de", "fr", "it", "es"}) {
    // For "en" this yields coalesce(w.title_en, o.object_name_en) as object_name_en: the article's
    // title wins, and the place's own name fills in when there is none.
    sql += std::string(", coalesce(w.title_") + code + ", o.object_name_" + code +
           ") as object_name_" + code;
  }
  sql +=
      ", o.latitude, o.longitude, o.obj_type, w.orvane_id as wikipedia_abstract, w.score as "
      "wikipedia_page, b.*";
  sql += addon ? ", o.ORIG_ID_BEFORE_MATCH, o.OVERLAP_ID from addondb.MM_OBJECT o"
               : " from main.mm_object o";
  // A place without a matching boundary gives no row, as that join is an inner one. The left join
  // keeps a place without an article and leaves its w columns null; the same happens when neither
  // a title nor a name exists in the current language.
  sql +=
      " join orv_aggregated_boundaries b on o.BOUNDARY_ID = b.BOUNDARY_ID left join wikipedia w "
      "on o.MM_OBJECT_ID = w.orvane_id and (w.title_" +
      lang + " is not null or o.object_name_" + lang + " is not null) where o.mm_object_id = ?";
  auto row = townDatabase().query(sql, {id});
  // Moves to the first row, so the caller reads columns straight away and must not call next()
  // before that.
  EXPECT_TRUE(row.next()) << "no row " << id;
  return row;
}

orvtest::ToolRun TownTest::runHub(const std::vector<std::string>& words, bool withMap,
                                  const std::string& storage) {
  // An empty `storage` stands for the test's own directory; passing another path lets a test run
  // the program on separate data. `words` follow the options.
  std::vector<std::string> arguments = {"--resources", resourcesDirectory(), "--storage",
                                        storage.empty() ? storageDirectory() : storage};
  if (withMap) {
    arguments.push_back("--map");
    arguments.push_back(std::to_string(kMapId));
  }
  arguments.insert(arguments.end(), words.begin(), words.end());
  return orvtest::runProgram("orvane-hub", arguments, temp_.file("out.txt"),
                             orvtest::Captured::OutputAndErrors);
}

// Looks up the plain object_name, so "Stadtmuseum" and not "City Museum", whatever the language.
// Hotels are in the add-on table and need `addon` set. An unknown name fails the test and gives
// -1, so that the caller can go on.
std::int64_t TownTest::placeId(const std::string& name, bool addon) {
  const auto id = townDatabase().queryInt64(std::string("select mm_object_id from ") +
                                                (addon ? "addondb.MM_OBJECT" : "main.mm_object") +
                                                " where object_name = ?",
                                            {name});
  EXPECT_TRUE(id) << name;
  return id.value_or(-1);
}

}  // namespace placestest
