/*
 * Exercises the manager that groups installed maps into sections and marks maps as installed or
 * outdated. Tests install map files, describe a catalogue, and then either reload the manager from
 * the installed maps or hand it a ready-made dictionary to compare with them. The marks are
 * written to the map records themselves, so the tests read them back through their own pointers.
 * Installing comes first, because both passes judge against what is installed at that moment.
 */
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "catalogue/ListsTestSupport.h"
#include "catalogue/lists/ORVMapCatalogue.h"
#include "catalogue/lists/ORVMapListSearchResult.h"
#include "catalogue/lists/ORVMapManager.h"
#include "catalogue/lists/ORVMapsList.h"
#include "catalogue/model/ORVMap.h"
#include "catalogue/model/ORVMapCountry.h"
#include "catalogue/model/ORVMapLoading.h"
#include "platform/base/Files.h"
#include "platform/base/Log.h"

namespace cataloguetest {
namespace {

// Wraps a map the way a search hit does, so that a section can hold a map indirectly and the
// marking has to reach it through map().
class FoundMap : public ORVMapListSearchResult {
 public:
  explicit FoundMap(std::shared_ptr<ORVMap> map) : map_(std::move(map)) {}
  std::shared_ptr<ORVMap> map() const override { return map_; }

 private:
  std::shared_ptr<ORVMap> map_;
};

// Collecting into a set makes the comparison independent of the order in which the manager returns
// the maps.
std::set<std::int64_t> idsOf(const std::vector<std::shared_ptr<ORVMap>>& maps) {
  std::set<std::int64_t> ids;
  for (const auto& map : maps) ids.insert(map->mapId());
  return ids;
}

// A catalogue record as the catalogue makes it: for an installed map, its
// style sheet comes from the installed map database.
std::shared_ptr<ORVMap> catalogueRecord(std::int64_t id, std::int64_t version,
                                        const std::string& base = "") {
  auto map = std::make_shared<ORVMap>();
  map->setMapId(id);
  map->setVersion(version);
  // The style sheet is read from the file named here, so a map meant to count as installed has to
  // be installed before its record is built.
  if (!base.empty()) {
    map->setFileName(base + ".orvdb");
    map->readAdditionalPropertiesFromMapDB();
  }
  return map;
}

class MapManagerTest : public ListsTest {
 protected:
  void SetUp() override {
    ListsTest::SetUp();
    openMapsList();
  }

  // A style sheet that no map directory holds.
  std::shared_ptr<ORVMap> installWithoutStyleSheet(const std::string& base, std::int64_t id,
                                                   std::int64_t version) {
    citygen::MapConfig config = viennaConfig();
    // The style sheet name goes into the map's own database; with no directory to match it, the
    // installed map lacks its style sheet whatever its version.
    config.stylesheetName = "night";
    auto map = mapFiles(base, id, version, base, false, config);
    // The function returns a value, so this must be an EXPECT: the ASSERT macros return without
    // one and compile only in void functions.
    EXPECT_TRUE(ORVMapsList::saveToLocaleMaps(*map));
    return map;
  }
};

TEST_F(MapManagerTest, InstalledMapsAreOutdatedByCatalogueVersionSuccessorOrStyleSheet) {
  citygen::CatalogueDescription catalogue;
  catalogue.maps = {catalogueMap(1, "A", "AT", 1, 53),           catalogueMap(2, "B", "AT", 1, 52),
                    catalogueMap(4, "D", "AT", 1, std::nullopt), catalogueMap(5, "E", "AT", 1, 60),
                    catalogueMap(6, "F", "AT", 1, std::nullopt), catalogueMap(7, "G", "AT", 1, 52),
                    catalogueMap(8, "H", "AT", 1, std::nullopt)};
  // Index 2 is map 4 and index 6 is map 8. Neither has a version of its own, so the 60 offered by
  // map 5 decides: 59 installed is outdated, 60 installed is not. Map 6 has neither a version nor
  // a successor and stays current.
  catalogue.maps[2].updatedTo = 5;  // D is replaced by E, which offers 60
  catalogue.maps[6].updatedTo = 5;  // so is H
  useCatalogue(catalogue);

  struct Case {
    const char* label;
    std::int64_t id;
    std::int64_t installed;
    bool styleSheet;
    // Maps 7 and 9 both lack their style sheet, but only 7 is outdated: a missing style sheet
    // counts only when the catalogue has a row for the map.
    bool outdated;
  } cases[] = {{"53 offered", 1, 52, true, false},  // set below
               {"52 offered", 2, 52, true, false},
               {"no catalogue row", 3, 52, true, false},
               {"successor offers 60", 4, 59, true, true},
               {"no version offered at all", 6, 52, true, false},
               {"style sheet missing", 7, 52, false, true},
               {"no catalogue row, style sheet missing", 9, 52, false, false},
               {"successor offers 60, installed 60", 8, 60, true, false}};
  // Map 1 has 52 installed and 53 offered, so it is expected to be outdated.
  cases[0].outdated = true;
  for (const auto& c : cases) {
    const std::string base = "map" + std::to_string(c.id);
    if (c.styleSheet) {
      installMap(base, c.id, c.installed, base);
    } else {
      installWithoutStyleSheet(base, c.id, c.installed);
    }
  }

  ORVMapManager manager;
  manager.reloadDLMapsDataFromDB();
  EXPECT_EQ(manager.numberOfDownloadedfMaps(), 8);
  std::set<std::int64_t> expectedOutdated;
  for (const auto& c : cases) {
    if (c.outdated) expectedOutdated.insert(c.id);
  }
  EXPECT_EQ(idsOf(manager.outdatedMaps()), expectedOutdated);
  std::map<std::int64_t, bool> flags;
  for (const auto& [key, entries] : manager.mapsDict()) {
    for (const auto& entry : entries) {
      // std::get throws if an entry holds another kind of row, so this also checks that a reload
      // yields plain map records and no search results or placeholders.
      const auto& map = std::get<std::shared_ptr<ORVMap>>(entry);
      flags[map->mapId()] = map->outdated();
      EXPECT_TRUE(map->alreadyDownloaded());
    }
  }
  for (const auto& c : cases) EXPECT_EQ(flags[c.id], c.outdated) << c.label;
  // Each file is called "map" plus its id, so the eight maps share the single section "M".
  EXPECT_EQ(manager.mapsKeys(), (std::vector<std::string>{"M"}));
}

TEST_F(MapManagerTest, WithoutACatalogueNoInstalledMapIsOutdated) {
  installMap("vienna", 1, 44, "Vienna");
  installMap("graz", 3, 44, "Graz");
  // An empty handler swallows the messages logged while the absent catalogue is opened, until the
  // test ends.
  base::LogCapture quiet([](base::LogLevel, const std::string&, const std::string&) {});
  ORVMapCatalogue::initDBDownload(cataloguePath());  // no file there
  ORVMapManager manager;
  manager.reloadDLMapsDataFromDB();
  EXPECT_TRUE(manager.outdatedMaps().empty());
  EXPECT_FALSE(manager.mapForIndex(0)->outdated());
}

TEST_F(MapManagerTest, InstalledMapsAreSortedByNameWithoutRegardToCase) {
  useCatalogue(sampleCatalogue());
  installMap("berlin", 12, 52, "berlin");
  installMap("amsterdam", 40, 44, "Amsterdam");
  installMap("zurich", 41, 44, "Zürich");
  ORVMapManager manager;
  manager.reloadDLMapsDataFromDB();
  std::vector<std::string> names;
  for (const auto& map : manager.mapsArray()) names.push_back(*map->name_localized());
  // Plain byte order would put "berlin" after "Zürich", because lower-case letters follow
  // upper-case ones. Its section is the upper-case "B" as well.
  EXPECT_EQ(names, (std::vector<std::string>{"Amsterdam", "berlin", "Zürich"}));
  EXPECT_EQ(manager.mapsKeys(), (std::vector<std::string>{"A", "B", "Z"}));
  EXPECT_EQ(manager.mapForIndex(1)->mapId(), 12);
  // Three maps give the valid indexes 0 to 2; an index past either end yields null.
  EXPECT_EQ(manager.mapForIndex(3), nullptr);
  EXPECT_EQ(manager.mapForIndex(-1), nullptr);
}

TEST_F(MapManagerTest, SearchResultsAreMarkedThroughTheirMap) {
  installMap("vienna", 1, 44, "Vienna");
  installMap("munich", 10, 46, "Munich");
  installWithoutStyleSheet("tokyo", 20, 48);

  // Vienna has 44 installed against 45 here. Munich and Tokyo match their installed versions, so
  // only the missing style sheet can make Tokyo outdated.
  auto newerVienna = catalogueRecord(1, 45, "vienna");
  auto sameMunich = catalogueRecord(10, 46, "munich");
  auto tokyo = catalogueRecord(20, 48, "tokyo");
  auto salzburg = catalogueRecord(2, 47, "salzburg");
  salzburg->setAlreadyDownloaded(true);  // marks left from an earlier pass
  salzburg->setOutdated(true);
  auto loading = std::make_shared<ORVMapLoading>();
  loading->setText(std::string("Searching..."));

  ORVMapManager manager;
  // Section "A" starts with a placeholder row and wraps its maps in search results, while "B"
  // mixes a bare map with a wrapped one. The placeholder must be passed over without ending the
  // pass, or the maps behind it would stay unmarked.
  manager.setMapsDict(
      {{"A",
        {loading, std::make_shared<FoundMap>(newerVienna), std::make_shared<FoundMap>(salzburg)}},
       {"B", {sameMunich, std::make_shared<FoundMap>(tokyo)}}});
  manager.compareWithLocalMaps();
  struct Expected {
    const char* label;
    std::shared_ptr<ORVMap> map;
    bool installed;
    bool outdated;
  } expected[] = {{"installed, newer offered", newerVienna, true, true},
                  {"not installed", salzburg, false, false},
                  {"installed, same version", sameMunich, true, false},
                  {"installed, style sheet missing", tokyo, true, true}};
  for (const auto& e : expected) {
    EXPECT_EQ(e.map->alreadyDownloaded(), e.installed) << e.label;
    EXPECT_EQ(e.map->outdated(), e.outdated) << e.label;
  }
}

TEST_F(MapManagerTest, AListOfGroupsKeepsItsMarks) {
  installMap("vienna", 1, 44, "Vienna");
  auto vienna = catalogueRecord(1, 44, "vienna");
  // Both versions are 44, so a comparison would clear this mark. Finding it still set, and the
  // installed mark still missing, shows that the pass never reached the map behind the country
  // row.
  vienna->setOutdated(true);
  ORVMapManager manager;
  manager.setMapsDict(
      {{"A", {std::make_shared<ORVMapCountry>(std::string("Austria"))}}, {"V", {vienna}}});
  manager.compareWithLocalMaps();
  EXPECT_TRUE(vienna->outdated()) << "the country row ends the marking";
  EXPECT_FALSE(vienna->alreadyDownloaded());
}

}  // namespace
}  // namespace cataloguetest
