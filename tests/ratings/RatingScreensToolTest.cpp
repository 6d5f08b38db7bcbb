// orvane-screen's rating screens over the installed test town (an index
// map): write-rating rating a place with a mark and a text and printing the
// stored row, Save off above 140 characters; rating showing that rating's
// detail; ratings showing the town's overview; rated-places of another Hub
// user with the active map's city first, and its error; wrong arguments.
#include <cstdint>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "catalogue/lists/ORVMapsList.h"
#include "catalogue/model/ORVMap.h"
#include "hub/HubPeer.h"
#include "places/PlacesTestTown.h"
#include "platform/base/Files.h"
#include "platform/gfx/Image.h"
#include "platform/gfx/ImageIO.h"
#include "support/PackageResources.h"
#include "support/ProgramRun.h"
#include "support/TempDir.h"

namespace {

// Nothing listens there: every Hub request fails at once.
constexpr const char* kRatingToolNoHub = "http://127.0.0.1:9/";

class RatingScreensToolTest : public placestest::TownTest {
 protected:
  void SetUp() override {
    TownTest::SetUp();
    orvtest::linkPackageImages(resourcesDirectory());
    orvtest::linkPackageStrings(resourcesDirectory());
  }
  orvtest::ToolRun screen(const std::string& which, std::vector<std::string> words,
                          const std::string& hubUrl = kRatingToolNoHub) {
    std::vector<std::string> arguments = {which,       "--resources",      resourcesDirectory(),
                                          "--storage", storageDirectory(), "--hub-url",
                                          hubUrl};
    arguments.insert(arguments.end(), words.begin(), words.end());
    return orvtest::runProgram("orvane-screen", arguments, temp_.file("screen.txt"),
                               orvtest::Captured::OutputAndErrors);
  }
  // The picture the tool wrote, kept as build/test-output/ratings/<name>.png.
  static gfx::Image keptPicture(const std::string& path, const std::string& name) {
    const auto bytes = base::files::readFile(path);
    if (!bytes) return {};
    base::files::writeFileAtomically(orvtest::outputDirectory("ratings") + "/" + name + ".png",
                                     *bytes);
    return gfx::decodeImage(*bytes);
  }
  std::string map() const { return std::to_string(kMapId); }
  // The town installed as an index map and active, as the map screen opens
  // on it.
  void installActiveTown() {
    auto town = installTown(44);
    ASSERT_TRUE(town);
    ASSERT_TRUE(ORVMapsList::setActive(*town));
  }
};

TEST_F(RatingScreensToolTest, WriteRatingStoresTheRatingAndRatingShowsIt) {
  ASSERT_NO_FATAL_FAILURE(installActiveTown());
  // Places of an index map go by their global id.
  const std::string museum = std::to_string(kMapId * 100000 + placeId("Stadtmuseum"));

  // Above 140 characters Save stays off.
  const auto tooLong =
      screen("write-rating", {"--map", map(), "--id", museum, "--mark", "like", "--text",
                              std::string(141, 'a'), "-o", temp_.file("long.png")});
  ASSERT_EQ(tooLong.exitStatus, 0) << tooLong.output;
  EXPECT_NE(tooLong.output.find("save disabled\n"), std::string::npos) << tooLong.output;
  EXPECT_FALSE(keptPicture(temp_.file("long.png"), "tool-write-rating-141").isNull());

  const auto saved =
      screen("write-rating", {"--map", map(), "--id", museum, "--mark", "heart", "--text",
                              "Worth the climb", "--save", "-o", temp_.file("saved.png")});
  ASSERT_EQ(saved.exitStatus, 0) << saved.output;
  std::smatch stored;
  ASSERT_TRUE(std::regex_search(
      saved.output, stored,
      std::regex(
          R"(stored rating ([0-9]+) of Stadtmuseum: mark 0, text "Worth the climb", state 1)")))
      << saved.output;
  EXPECT_FALSE(keptPicture(temp_.file("saved.png"), "tool-write-rating-saved").isNull());

  const auto detail = screen("rating", {"--id", stored[1].str(), "-o", temp_.file("detail.png")});
  ASSERT_EQ(detail.exitStatus, 0) << detail.output;
  EXPECT_NE(detail.output.find("Worth the climb"), std::string::npos) << detail.output;
  EXPECT_FALSE(keptPicture(temp_.file("detail.png"), "tool-rating-detail").isNull());

  const auto overview = screen("ratings", {"--map", map(), "-o", temp_.file("ratings.png")});
  ASSERT_EQ(overview.exitStatus, 0) << overview.output;
  EXPECT_NE(overview.output.find("ratings of map 4242"), std::string::npos) << overview.output;
  // The town's rated place, with the rating just stored below it.
  EXPECT_NE(overview.output.find("  0.0 City Museum"), std::string::npos) << overview.output;
  EXPECT_NE(overview.output.find("  0.1 "), std::string::npos) << overview.output;
  EXPECT_FALSE(keptPicture(temp_.file("ratings.png"), "tool-ratings").isNull());

  // Arguments the screens cannot use.
  EXPECT_EQ(screen("write-rating",
                   {"--map", map(), "--id", museum, "--mark", "star", "-o", temp_.file("x.png")})
                .exitStatus,
            2);
  EXPECT_EQ(screen("write-rating", {"--map", map(), "-o", temp_.file("x.png")}).exitStatus, 2);
  EXPECT_EQ(screen("rating", {"--id", "999", "-o", temp_.file("x.png")}).exitStatus, 1);
  EXPECT_EQ(screen("ratings", {"--map", "77", "-o", temp_.file("x.png")}).exitStatus, 1);
}

TEST_F(RatingScreensToolTest, RatedPlacesOfAnotherUserComeFromTheHub) {
  ASSERT_NO_FATAL_FAILURE(installActiveTown());
  auto rows = hubtest::parseHubReplyTable(R"([
    {"call": "GET user/601/recommendationplaces",
     "envelope": {"success": true, "return": {"places": [
       {"c": 4, "locationDescriptionGlobal": "Graz, Austria"},
       {"c": 1, "locationDescriptionGlobal": "Teststadt, Österreich"}]}}},
    {"call": "GET user/601/recommendationplaces",
     "envelope": {"success": false, "errorCode": 16}}])");
  ASSERT_TRUE(rows) << rows.error();
  hubtest::HubPeer peer(std::move(*rows));
  const auto places =
      screen("rated-places", {"--user", "601", "-o", temp_.file("places.png")}, peer.url());
  ASSERT_EQ(places.exitStatus, 0) << places.output;
  EXPECT_NE(places.output.find("rated places of 601 (from the Hub): 2 cities\n"), std::string::npos)
      << places.output;
  // The active map's city first.
  const auto here = places.output.find("Teststadt, Österreich | 1 Rating - you are on this map!");
  const auto graz = places.output.find("Graz, Austria | 4 Ratings");
  ASSERT_NE(here, std::string::npos) << places.output;
  ASSERT_NE(graz, std::string::npos) << places.output;
  EXPECT_LT(here, graz);
  EXPECT_FALSE(keptPicture(temp_.file("places.png"), "tool-rated-places").isNull());

  const auto failed =
      screen("rated-places", {"--user", "601", "-o", temp_.file("failed.png")}, peer.url());
  EXPECT_EQ(failed.exitStatus, 1) << failed.output;
  EXPECT_NE(failed.output.find("error: Orvane Hub Database connection error.\n"), std::string::npos)
      << failed.output;
  for (const auto& failure : peer.failures()) ADD_FAILURE() << failure;

  EXPECT_EQ(screen("rated-places", {"-o", temp_.file("x.png")}).exitStatus, 2);
}

}  // namespace
