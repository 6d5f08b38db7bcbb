// orvane-hub legacy-import on the test town: the legacy database of older
// versions, written from a readable table, becomes pins, bookmarks, user
// places and the default lists; rows outside the installed maps stay until
// their map is installed, and only then is the file renamed; a second run
// changes nothing.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "places/PlacesTestTown.h"
#include "platform/base/Files.h"
#include "platform/base/Paths.h"
#include "support/ProgramRun.h"
#include "userdata/LegacyDatabaseWriter.h"

namespace {

class LegacyImportToolTest : public placestest::TownTest {
 protected:
  orvtest::ToolRun importLegacy() {
    return orvtest::runProgram(
        "orvane-hub",
        {"--resources", resourcesDirectory(), "--storage", storageDirectory(), "legacy-import"},
        temp_.file("out.txt"), orvtest::Captured::OutputAndErrors);
  }
  static void expectLines(const orvtest::ToolRun& run, const std::vector<std::string>& lines) {
    EXPECT_EQ(run.exitStatus, 0) << run.output;
    for (const std::string& line : lines) {
      EXPECT_NE(run.output.find(line + "\n"), std::string::npos) << line << "\n" << run.output;
    }
  }
  std::string documentsFile(const char* name) const {
    return base::files::join(base::paths().documents, name);
  }
  void writeLegacy(const std::string& table) {
    ASSERT_TRUE(base::files::createDirectories(base::paths().documents));
    const auto written =
        legacydb::writeLegacyDatabaseFromText(table, documentsFile("LocalDBAttachTavo.sqlite"));
    ASSERT_TRUE(written.ok()) << written.error();
  }
};

TEST_F(LegacyImportToolTest, PinsBookmarksAndUserPlacesAreImportedOnceIntoTheDefaultLists) {
  installTown();
  const auto id = [&](const char* name) { return std::to_string(placeId(name)); };
  // In the town: the museum pinned and bookmarked, the inn bookmarked, the
  // café pinned, a place the map does not have, a row without catalogue id,
  // a row neither pinned nor bookmarked, and a user pin; in Porto, where no
  // map is installed: a place and a user pin.
  writeLegacy(R"({"ORVStoredEntry": [
    {"orvane_id": )" +
              id("Stadtmuseum") + R"(, "pinned": 1, "bookmarked": 1,
     "latitude": 48.2052, "longitude": 16.3702},
    {"orvane_id": )" +
              id("Gasthof Krone") + R"(, "pinned": 0, "bookmarked": 1,
     "latitude": 48.2060, "longitude": 16.3720},
    {"orvane_id": )" +
              id("Café Post") + R"(, "pinned": 1, "bookmarked": 0,
     "latitude": 48.2040, "longitude": 16.3680},
    {"orvane_id": 987654, "pinned": 1, "bookmarked": 0, "latitude": 48.2045, "longitude": 16.3690},
    {"orvane_id": null, "pinned": 1, "bookmarked": 1, "latitude": 48.2050, "longitude": 16.3700},
    {"orvane_id": 4, "pinned": 0, "bookmarked": 0, "latitude": 48.2050, "longitude": 16.3700},
    {"orvane_id": 360, "pinned": 1, "bookmarked": 1, "latitude": 41.1412644, "longitude": -8.6157636}],
   "ORVUserPin": [
    {"mm_object_id": 1, "object_name": "Unser Hotel", "pinned": 1, "bookmarked": 1,
     "latitude": 48.2055, "longitude": 16.3710},
    {"mm_object_id": 2, "object_name": "Porto flat", "pinned": 1, "bookmarked": 0,
     "latitude": 41.15, "longitude": -8.62}]})");

  const auto first = importLegacy();
  expectLines(
      first,
      {"legacy file before: LocalDBAttachTavo.sqlite, 7 rows to import",
       "legacy file after: LocalDBAttachTavo.sqlite, 2 rows to import", "saved places: 4",
       // The café's row is the hotel that replaces it in the add-on
       // database, as every list of the town shows it.
       "  place 1 (Pension Post, kind 1, catalogue id " + id("Café Post") +
           "): pinned 1, bookmarked 0, state 1",
       "  place 2 (Stadtmuseum, kind 0, catalogue id " + id("Stadtmuseum") +
           "): pinned 1, bookmarked 1, state 1",
       // Bookmarked only, then pinned as a member of "Bookmarks".
       "  place 3 (Gasthof Krone, kind 0, catalogue id " + id("Gasthof Krone") +
           "): pinned 1, bookmarked 1, state 1",
       "  place 4 (Unser Hotel, kind 3, catalogue id -): pinned 1, bookmarked 1, state 1",
       "lists: 2", "  list 1 (Bookmarks): default 1, index 0, state 3, 3 places",
       "  list 2 (To Do's): default 2, index 1, state 3, 0 places", "Hub database changed: yes"});
  EXPECT_TRUE(base::files::exists(documentsFile("LocalDBAttachTavo.sqlite")));

  const auto second = importLegacy();
  expectLines(second, {"legacy file before: LocalDBAttachTavo.sqlite, 2 rows to import",
                       "legacy file after: LocalDBAttachTavo.sqlite, 2 rows to import",
                       "saved places: 4", "lists: 2", "Hub database changed: no"});
}

TEST_F(LegacyImportToolTest, ARowWaitsForItsMapAndThenTheFileIsRenamed) {
  writeLegacy(R"({"ORVStoredEntry": [{"orvane_id": )" + std::to_string(placeId("Stadtmuseum")) +
              R"(, "pinned": 1, "bookmarked": 0, "latitude": 48.2052, "longitude": 16.3702}]})");
  expectLines(importLegacy(),
              {"legacy file before: LocalDBAttachTavo.sqlite, 1 row to import",
               "legacy file after: LocalDBAttachTavo.sqlite, 1 row to import", "saved places: 0"});
  installTown();
  expectLines(importLegacy(),
              {"legacy file after: LocalDBAttachTavo.imported", "saved places: 1",
               "  place 1 (Stadtmuseum, kind 0, catalogue id " +
                   std::to_string(placeId("Stadtmuseum")) + "): pinned 1, bookmarked 0, state 1"});
  EXPECT_FALSE(base::files::exists(documentsFile("LocalDBAttachTavo.sqlite")));
  EXPECT_TRUE(base::files::exists(documentsFile("LocalDBAttachTavo.imported")));
  expectLines(importLegacy(),
              {"legacy file before: LocalDBAttachTavo.imported",
               "legacy file after: LocalDBAttachTavo.imported", "Hub database changed: no"});
}

}  // namespace
