/*
 * Runs the orvane-place program on the test town and checks its exit status and the lines it
 * prints. Each test calls installTown() first, so that the storage directory given to the program
 * holds the map, then finds ids by name with placeId() and hands them to place(). The expected
 * values come from the town's extract, its Wikipedia list and its hotel table, so a change to
 * those texts changes what must be expected here.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "places/PlacesTestTown.h"
#include "support/ProgramRun.h"

namespace {

class PlaceToolTest : public placestest::TownTest {
 protected:
  // `extra` goes after the fixed arguments, so a test can add options such as --lang. Each run
  // names the same out.txt, so compare runs through the returned ToolRun and not through the file.
  orvtest::ToolRun place(std::int64_t id, std::vector<std::string> extra = {}) {
    std::vector<std::string> arguments = {
        "--resources", resourcesDirectory(),   "--storage", storageDirectory(),
        "--map",       std::to_string(kMapId), "--id",      std::to_string(id)};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    return orvtest::runProgram("orvane-place", arguments, temp_.file("out.txt"),
                               orvtest::Captured::OutputAndErrors);
  }
  // The added newline pins the end of a line but not its start: an expected line ending in 4 does
  // not match one ending in 42. The order of the lines is not checked.
  void expectLines(const orvtest::ToolRun& run, const std::vector<std::string>& lines) {
    for (const std::string& line : lines) {
      EXPECT_NE(run.output.find(line + "\n"), std::string::npos) << line << "\n" << run.output;
    }
  }
};

TEST_F(PlaceToolTest, PrintsAPlaceWithItsDetailsAndArticle) {
  installTown();
  const auto run = place(placeId("Stadtmuseum"));
  ASSERT_EQ(run.exitStatus, 0) << run.output;
  // The town's data describe the museum in English and German alone, which is why en and de show 3
  // and the other languages 1.
  expectLines(run, {
                       "name                 Stadtmuseum",
                       "type                 1011 Museum",
                       "city and country     Teststadt, Österreich",
                       "phone                +43 1 234 56",
                       "opening hours        Tu-Su 10:00-18:00",
                       "address              5 Hauptstraße",
                       "Wikipedia            en 3  de 3  fr 1  it 1  es 1  (0 unknown, 1 none, "
                       "2 abstract, 3 article)",
                       "article title        City Museum (Teststadt)",
                       "abstract             The museum of the town.",
                       "article file         " + storageDirectory() +
                           "/Documents/wikipedia_4242_en/City_Museum_(Teststadt).html (not "
                           "downloaded)",
                   });
  const auto german = place(placeId("Stadtmuseum"), {"--lang", "de"});
  ASSERT_EQ(german.exitStatus, 0) << german.output;
  expectLines(german, {"abstract             Das Museum der Stadt.",
                       "article title        Stadtmuseum Teststadt"});
}

TEST_F(PlaceToolTest, PrintsAPlaceOfAnIndexMapFromItsRecord) {
  installTown(44);
  // A global id is the map id times 100000 plus the local id: for map 4242 and local id 7 it is
  // 424200007.
  const std::int64_t uid = kMapId * 100000 + placeId("Stadtmuseum");
  const auto run = place(uid);
  ASSERT_EQ(run.exitStatus, 0) << run.output;
  expectLines(run, {
                       "place " + std::to_string(uid) +
                           " of Teststadt (map 4242, version 44, details from the place index)",
                       "name                 Stadtmuseum",
                       "phone                +43 1 234 56",
                       "address              5 Hauptstraße",
                       "article title        City Museum (Teststadt)",
                       "abstract             The museum of the town.",
                   });
  EXPECT_EQ(place(placeId("Stadtmuseum")).exitStatus, 1)
      << "an index map names places by global id";
}

TEST_F(PlaceToolTest, PrintsAHotelWithItsPartnerData) {
  installTown();
  const auto run = place(placeId("Hotel Am Markt", true));
  ASSERT_EQ(run.exitStatus, 0) << run.output;
  // The four stars come from the extract, the prices and reviews from the hotel table. That table
  // gives this hotel no "overlaps" entry, hence the dash.
  expectLines(run, {"stars                4", "prices               90 to 180 CHF",
                    "reviews              9.5 of 10 from 1204 reviews: Superb",
                    "booking link         -", "overlaps place       -"});
  const auto krone = place(placeId("Hotel Krone", true));
  expectLines(krone, {"overlaps place       " + std::to_string(placeId("Gasthof Krone"))});
  // The hotel that replaces a place answers for its id.
  const auto post = place(placeId("Café Post"));
  expectLines(post, {"name                 Pension Post",
                     "replaces place       " + std::to_string(placeId("Café Post"))});
}

// Status 1 stands for a lookup that found nothing, status 2 for arguments the program cannot use,
// here a map id that is not a number.
TEST_F(PlaceToolTest, NamesWhatIsMissing) {
  installTown();
  const auto unknownPlace = place(987654);
  EXPECT_EQ(unknownPlace.exitStatus, 1);
  EXPECT_NE(unknownPlace.output.find("has no place 987654"), std::string::npos)
      << unknownPlace.output;
  const auto noMap = orvtest::runProgram("orvane-place",
                                         {"--resources", resourcesDirectory(), "--storage",
                                          storageDirectory(), "--map", "1", "--id", "1"},
                                         temp_.file("out.txt"), orvtest::Captured::OutputAndErrors);
  EXPECT_EQ(noMap.exitStatus, 1);
  EXPECT_NE(noMap.output.find("no installed map 1"), std::string::npos) << noMap.output;
  const auto usage = orvtest::runProgram("orvane-place", {"--map", "x"}, temp_.file("out.txt"),
                                         orvtest::Captured::OutputAndErrors);
  EXPECT_EQ(usage.exitStatus, 2);
}

}  // namespace
