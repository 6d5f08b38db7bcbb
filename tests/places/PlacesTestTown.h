#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "places/PlacesTestSupport.h"
#include "support/ProgramRun.h"

class ORVMap;
namespace base {
class Database;
class ResultSet;
}  // namespace base

namespace placestest {

// What citygen imports as a test town: a hand-written OpenStreetMap extract
// with its Wikipedia list and hotel table, and the town's identity.
struct TownSource {
  std::string extract;
  std::string wikipedia;
  std::string hotels;
  std::string name;
  std::string baseName;
  std::int64_t mapId = 0;
  std::string country;  // the catalogue's country code
};

// A small town imported by citygen from hand-written OpenStreetMap data, with
// a Wikipedia list and a hotel table:
//  - "Teststadt" (type 20100; English "Testtown"), the city article (score 7,
//    abstracts en and de);
//  - "Stadtmuseum" (English "City Museum"): a top place (score 6, titles en
//    from the list and de from its tag, abstracts en and de), phone, web
//    site, opening hours, house number 5 in Hauptstraße;
//  - "Gasthof Krone" (a house number, no street) and "Café Post" (a street,
//    no house number);
//  - the hotels "Hotel Krone" (overlaps Gasthof Krone), "Pension Post"
//    (replaces Café Post) and "Hotel Am Markt" (no main place), with the
//    partner's data;
//  - the street Hauptstraße with the house numbers 2, 5, 10, 10a;
//  - the metro stations "Rathaus" (English "Town Hall"; lines U1 and U2) and
//    "Museumsplatz" (no line).
class TownTest : public PlacesTest {
 public:
  static constexpr std::int64_t kMapId = 4242;

  TownTest();
  ~TownTest() override;

 protected:
  void SetUp() override;
  void TearDown() override;

  // The town of the fixture; a subclass names its own. Its package is built
  // once for the test program.
  virtual const TownSource& townSource() const;

  // Copies the town's package into the maps directory, registers it as its
  // map of `version` (39: an SQL map) and hands the maps list to the pool.
  // Returns the pool's record of the map.
  std::shared_ptr<ORVMap> installTown(std::int64_t version = 39);
  // The id of the place named `name` in the map database (`table` mm_object)
  // or the add-on database (`table` MM_OBJECT).
  std::int64_t placeId(const std::string& name, bool addon = false);
  // The map database of the package (read only, the add-on database
  // attached as addondb), for row queries of tests.
  base::Database& townDatabase();
  // The row of a place as the SQL engine selects it (names with the article
  // titles of the current content language, the Wikipedia page and abstract
  // values, the district columns; for add-on rows also OVERLAP_ID and
  // ORIG_ID_BEFORE_MATCH), positioned on the row.
  base::ResultSet placeRow(std::int64_t id, bool addon = false);
  // Runs orvane-hub with the fixture's application package on `storage`
  // (empty: the fixture's storage directory), with "--map" of the town
  // unless `withMap` is false, keeping what it writes and logs.
  orvtest::ToolRun runHub(const std::vector<std::string>& words, bool withMap = true,
                          const std::string& storage = "");

 private:
  std::unique_ptr<base::Database> database_;
};

}  // namespace placestest
