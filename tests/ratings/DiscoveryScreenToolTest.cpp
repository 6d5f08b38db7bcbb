// orvane-screen topplaces and discovery over the installed test town (an
// index map) whose tour orvane-hub stored from the Hub peer, with the photos
// of the tour and the town's top photo already on the device: the tour's
// known places by order index, the rows with distances, the offline screen,
// the tablet with a compass and a scrolled list, the pager's first and last
// page; the errors of a map without tour, an unknown map and a page past
// the tour.
#include <cstdint>
#include <filesystem>
#include <regex>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "hub/HubPeer.h"
#include "places/PlacesTestTown.h"
#include "platform/base/Files.h"
#include "platform/gfx/BitmapContext.h"
#include "platform/gfx/Image.h"
#include "platform/gfx/ImageIO.h"
#include "support/PackageResources.h"
#include "support/ProgramRun.h"
#include "support/TempDir.h"

namespace {

// A position in the town, 30 m from the City Museum.
constexpr const char* kScreenToolPosition = "48.2050,16.3700";

// A photo of one colour, as a screenshot tells apart.
std::string screenToolPhoto(int width, int height, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  auto context = gfx::BitmapContext::create(width, height, gfx::BitmapFormat::RGBX);
  context->setFillColor(gfx::Color::rgb255(r, g, b));
  context->fillRect({0, 0, static_cast<double>(width), static_cast<double>(height)});
  return gfx::encodeJpeg(context->makeImage()).value_or("");
}

class DiscoveryScreenToolTest : public placestest::TownTest {
 protected:
  void SetUp() override {
    TownTest::SetUp();
    // The package's pictures (the rows' arrows, the header's placeholder)
    // and texts, as the program has them.
    orvtest::linkPackageImages(resourcesDirectory());
    orvtest::linkPackageStrings(resourcesDirectory());
  }
  orvtest::ToolRun screen(const std::string& which, std::vector<std::string> words,
                          std::int64_t mapId = kMapId) {
    std::vector<std::string> arguments = {
        which,   "--resources",        resourcesDirectory(), "--storage", storageDirectory(),
        "--map", std::to_string(mapId)};
    arguments.insert(arguments.end(), words.begin(), words.end());
    return orvtest::runProgram("orvane-screen", arguments, temp_.file("screen.txt"),
                               orvtest::Captured::OutputAndErrors);
  }

  // The town's tour stored by orvane-hub: Gasthof Krone first, then the
  // City Museum with a quoted rating; a place the index does not know is
  // left out. The two places' photos and the top photo are on the device.
  void storeTour() {
    museum_ = kMapId * 100000 + placeId("Stadtmuseum");
    krone_ = kMapId * 100000 + placeId("Gasthof Krone");
    const std::int64_t unknown = kMapId * 100000 + 99999;
    const auto photo = [](std::int64_t id, std::int64_t uniqueId) {
      return nlohmann::json{
          {"id", id},
          {"uniqueId", uniqueId},
          {"userId", 501},
          {"likesCount", 1},
          {"like", false},
          {"createdOn", 1700000000},
          {"urlPreview", "http://127.0.0.1:9/p/tour-" + std::to_string(id) + ".jpg"},
          {"urlLarge", "http://127.0.0.1:9/l/tour-" + std::to_string(id) + ".jpg"}};
    };
    const nlohmann::json table = nlohmann::json::array(
        {{{"call", "POST map/discovery"},
          {"expect", {{"body", {{"mapId", kMapId}}}}},
          {"envelope",
           {{"success", true},
            {"return",
             {{"topImage",
               {{"urlPreview", "http://127.0.0.1:9/p/town.jpg"},
                {"urlLarge", "http://127.0.0.1:9/l/town.jpg"}}},
              {"pois",
               nlohmann::json::array({{{"uniqueId", museum_},
                                       {"imageId", 71},
                                       {"orderIndex", 2},
                                       {"recommendationId", 3001},
                                       {"recMessage", "Worth the climb"},
                                       {"userName", "Rita"}},
                                      {{"uniqueId", unknown}, {"imageId", 72}, {"orderIndex", 3}},
                                      {{"uniqueId", krone_}, {"imageId", 73}, {"orderIndex", 1}}})},
              {"images", nlohmann::json::array({photo(71, museum_), photo(73, krone_)})}}}}}}});
    auto rows = hubtest::parseHubReplyTable(table.dump());
    ASSERT_TRUE(rows.ok()) << rows.error();
    hubtest::HubPeer peer(*rows);
    const auto stored = runHub({"--hub-url", peer.url(), "discovery"});
    ASSERT_EQ(stored.exitStatus, 0) << stored.output;
    for (const auto& failure : peer.failures()) ADD_FAILURE() << failure;
    const std::string root = storageDirectory() + "/Documents/poiimage";
    for (const auto& [name, r, g, b] : std::vector<std::tuple<std::string, int, int, int>>{
             {"tour-71.jpg", 200, 60, 40}, {"tour-73.jpg", 40, 90, 200}}) {
      for (const auto& [kind, w, h] : std::vector<std::tuple<std::string, int, int>>{
               {"preview", 320, 240}, {"large", 1200, 900}}) {
        ASSERT_TRUE(base::files::createDirectories(root + "/" + kind));
        ASSERT_TRUE(base::files::writeFileAtomically(
            root + "/" + kind + "/" + name,
            screenToolPhoto(w, h, static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g),
                            static_cast<std::uint8_t>(b))));
      }
    }
    ASSERT_TRUE(base::files::writeFileAtomically(root + "/large/maptopplace_4242",
                                                 screenToolPhoto(1200, 800, 60, 150, 70)));
  }

  // The picture the tool wrote, kept as build/test-output/ratings/<name>.png.
  static gfx::Image readPicture(const std::string& path, const std::string& name) {
    const auto bytes = base::files::readFile(path);
    if (!bytes) return {};
    base::files::writeFileAtomically(orvtest::outputDirectory("ratings") + "/" + name + ".png",
                                     *bytes);
    return gfx::decodeImage(*bytes);
  }

  std::int64_t museum_ = 0;
  std::int64_t krone_ = 0;
};

TEST_F(DiscoveryScreenToolTest, TopPlacesShowTheStoredTourOnAPhoneAndATabletAndOffline) {
  installTown(44);
  // No tour stored yet: the pager has nothing to show.
  const auto none = screen("discovery", {"-o", temp_.file("none.png")});
  EXPECT_EQ(none.exitStatus, 1) << none.output;
  EXPECT_NE(none.output.find("no stored tour"), std::string::npos) << none.output;
  ASSERT_NO_FATAL_FAILURE(storeTour());

  const std::string phone = temp_.file("top.png");
  const auto top = screen("topplaces", {"--location", kScreenToolPosition, "-o", phone});
  ASSERT_EQ(top.exitStatus, 0) << top.output;
  EXPECT_NE(top.output.find("tour: 2 places (2 stored), top photo\n"), std::string::npos)
      << top.output;
  // The header shows the first tour place's photo.
  EXPECT_NE(top.output.find("header type: Discovery mode photo\n"), std::string::npos)
      << top.output;
  // By order index: Gasthof Krone (1) before the City Museum (2).
  const auto krone = top.output.find("  Gasthof Krone\n");
  const auto museum = top.output.find("  City Museum");
  ASSERT_NE(krone, std::string::npos) << top.output;
  ASSERT_NE(museum, std::string::npos) << top.output;
  EXPECT_LT(krone, museum);
  // The City Museum's row (the town's top place) with its distance.
  EXPECT_TRUE(std::regex_search(top.output,
                                std::regex(R"(\n  \[[0-9.]+\][^\n]*City Museum[^\n]*[0-9] k?m)")))
      << top.output;
  const gfx::Image shot = readPicture(phone, "tool-topplaces-phone");
  ASSERT_FALSE(shot.isNull());
  EXPECT_EQ(shot.width(), 640);
  EXPECT_EQ(shot.height(), 1136);

  const auto offline = screen("topplaces", {"--offline", "-o", temp_.file("offline.png")});
  ASSERT_EQ(offline.exitStatus, 0) << offline.output;
  EXPECT_FALSE(readPicture(temp_.file("offline.png"), "tool-topplaces-offline").isNull());
  EXPECT_NE(offline.output.find("offline: no tour\n"), std::string::npos) << offline.output;
  EXPECT_EQ(offline.output.find("Gasthof Krone\n"), std::string::npos) << offline.output;

  const std::string tablet = temp_.file("tablet.png");
  const auto turned =
      screen("topplaces", {"--idiom", "tablet", "--scale", "1", "--location", kScreenToolPosition,
                           "--heading", "90", "--scroll", "250", "-o", tablet});
  ASSERT_EQ(turned.exitStatus, 0) << turned.output;
  const gfx::Image wide = readPicture(tablet, "tool-topplaces-tablet");
  ASSERT_FALSE(wide.isNull());
  EXPECT_EQ(wide.width(), 768);

  // Arguments the screen cannot use.
  EXPECT_EQ(screen("topplaces", {"--heading", "east", "-o", phone}).exitStatus, 2);
  EXPECT_EQ(screen("topplaces", {"-o", phone}, 77).exitStatus, 1);
}

TEST_F(DiscoveryScreenToolTest, ThePagerOpensOnTheFirstPlaceAndPagesToTheLast) {
  installTown(44);
  ASSERT_NO_FATAL_FAILURE(storeTour());
  const std::string first = temp_.file("page-1.png");
  const auto opened = screen("discovery", {"-o", first});
  ASSERT_EQ(opened.exitStatus, 0) << opened.output;
  EXPECT_NE(opened.output.find(": 2 pages, page 1\n"), std::string::npos) << opened.output;
  const auto firstTexts = opened.output.find("texts: ");
  ASSERT_NE(firstTexts, std::string::npos) << opened.output;
  EXPECT_NE(opened.output.find("Gasthof Krone", firstTexts), std::string::npos) << opened.output;
  EXPECT_NE(opened.output.find("1/2", firstTexts), std::string::npos) << opened.output;
  EXPECT_FALSE(readPicture(first, "tool-discovery-page-1").isNull());

  const auto last = screen("discovery", {"--page", "2", "-o", temp_.file("page-2.png")});
  ASSERT_EQ(last.exitStatus, 0) << last.output;
  EXPECT_FALSE(readPicture(temp_.file("page-2.png"), "tool-discovery-page-2").isNull());
  EXPECT_NE(last.output.find(": 2 pages, page 2\n"), std::string::npos) << last.output;
  const auto texts = last.output.find("texts: ");
  ASSERT_NE(texts, std::string::npos) << last.output;
  EXPECT_NE(last.output.find("Stadtmuseum", texts), std::string::npos) << last.output;
  EXPECT_NE(last.output.find("2/2", texts), std::string::npos) << last.output;
  EXPECT_NE(last.output.find("Worth the climb", texts), std::string::npos) << last.output;

  EXPECT_EQ(screen("discovery", {"--page", "3", "-o", first}).exitStatus, 2);
  EXPECT_EQ(screen("discovery", {"--page", "0", "-o", first}).exitStatus, 2);
}

}  // namespace
