// The discovery mode as a traveller meets it on a desktop: Porto imported and
// installed on a fresh storage, then `orvane` in its window under a virtual X
// server, online against the scripted Hub, at a position in Porto. The star
// (phone) or Browse (tablet) asks the Hub for Porto's tour, which names the
// Palácio da Bolsa, the Torre dos Clérigos and the Livraria Lello, a place
// the map does not know and one without photo: Top Places opens with the
// tour's first photo over the rows of Porto's top places with their
// distances (a desktop has no compass: no arrows). A tap on the header opens
// the pager on the Palácio; two swipes page to its last photo, the
// Livraria's; on a tablet Done brings Top Places back in its popover. After
// a restart without network the stored tour still shows. The photos come
// from the test's own server. Screenshots in
// build/test-output/desktop/discovery/.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/base/Files.h"
#include "platform/gfx/BitmapContext.h"
#include "platform/gfx/Image.h"
#include "platform/gfx/ImageIO.h"
#include "platform/net/support/TestHttpServer.h"
#include "support/DesktopProgram.h"
#include "support/HubPeerProgram.h"
#include "support/ProgramRun.h"
#include "support/TempDir.h"
#include "support/XvfbServer.h"

namespace {

const std::string kDiscoverySource = ORV_SOURCE_DIR;
const std::string kDiscoveryExtract = orvtest::portoExtract();
// Near the Palácio da Bolsa, by the river.
constexpr const char* kDiscoveryPosition = "41.1420,-8.6140";
// The rows the account's sync at start answers, before the tour's call.
constexpr std::size_t kDiscoveryStartRows = 15;

// The phone window (640 x 1136): the star over the map's bottom right, the
// header photo of Top Places, the pager's page.
constexpr int kLocateX = 58, kStarX = 582, kBottomButtonsY = 1078;
constexpr int kHeaderX = 320, kHeaderY = 300;
constexpr int kPageX = 320, kPageY = 320;
// The tablet window at scale 1 (768 x 1024): Browse and the location button in
// the toolbar, the
// popover's header photo below it, the pager's page and its Done.
constexpr int kBrowseX = 418, kTabletLocateX = 737, kToolbarY = 42;
constexpr int kTabletHeaderX = 418, kTabletHeaderY = 200;
constexpr int kTabletPageX = 384, kTabletPageY = 320;
constexpr int kTabletDoneX = 712, kTabletDoneY = 40;

enum DiscoveryColour { kNoColour, kRed, kGreen, kBlue };

DiscoveryColour discoveryColour(const gfx::Image& shot, int x, int y) {
  if (shot.isNull()) return kNoColour;
  const gfx::Rgba8 p = shot.pixel(x, y);
  if (p.r > 150 && p.g < 90 && p.b < 90) return kRed;
  if (p.g > 120 && p.r < 90 && p.b < 110) return kGreen;
  if (p.b > 150 && p.r < 90 && p.g < 120) return kBlue;
  return kNoColour;
}

// A photo of one colour, as a screenshot tells apart.
std::string discoveryPhoto(int width, int height, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  auto context = gfx::BitmapContext::create(width, height, gfx::BitmapFormat::RGBX);
  context->setFillColor(gfx::Color::rgb255(r, g, b));
  context->fillRect({0, 0, static_cast<double>(width), static_cast<double>(height)});
  return gfx::encodeJpeg(context->makeImage()).value_or("");
}

class DiscoveryDesktopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!base::files::exists(kDiscoveryExtract)) {
      GTEST_SKIP() << "no OpenStreetMap extract at " << kDiscoveryExtract;
    }
    auto server = orvtest::XvfbServer::start(1400, 1400);
    ASSERT_TRUE(server) << "the test needs a virtual X server: " << server.error();
    server_ = std::move(*server);
    storage_ = dir_.file("storage");
    ASSERT_TRUE(base::files::createDirectories(storage_ + "/Documents"));
    ASSERT_EQ(orvtest::importAndInstallPorto(storage_, dir_.path()), "");
    ASSERT_EQ(orvtest::answerUsageQuestionBeforehand(storage_), "");
    // The tour's photos: the Palácio red, the Torre green, the Livraria
    // blue; Porto's top photo grey.
    ASSERT_TRUE(photos_.isRunning());
    const std::vector<std::pair<std::string, std::vector<int>>> photos = {
        {"tour-71.jpg", {200, 40, 40}},
        {"tour-72.jpg", {40, 160, 60}},
        {"tour-73.jpg", {40, 80, 200}},
        {"porto-top.jpg", {128, 128, 128}}};
    for (const auto& [name, c] : photos) {
      photos_.serveFile("/p/" + name,
                        orvtest::TestHttpServer::File(discoveryPhoto(
                            320, 240, static_cast<std::uint8_t>(c[0]),
                            static_cast<std::uint8_t>(c[1]), static_cast<std::uint8_t>(c[2]))));
      photos_.serveFile("/l/" + name,
                        orvtest::TestHttpServer::File(discoveryPhoto(
                            1200, 900, static_cast<std::uint8_t>(c[0]),
                            static_cast<std::uint8_t>(c[1]), static_cast<std::uint8_t>(c[2]))));
    }
    // The Hub's script with the photos at this server.
    auto table = base::files::readFile(kDiscoverySource + "/tests/data/hub/discovery-desktop.json");
    ASSERT_TRUE(table);
    const std::string at = "http://PHOTOS";
    const std::string photoServer = photos_.url("");
    for (auto i = table->find(at); i != std::string::npos; i = table->find(at, i)) {
      table->replace(i, at.size(), photoServer);
      i += photoServer.size();
    }
    tablePath_ = dir_.file("discovery-desktop.json");
    ASSERT_TRUE(base::files::writeFileAtomically(tablePath_, *table));
  }

  std::unique_ptr<orvtest::DesktopProgram> startOrvane(const std::vector<std::string>& more,
                                                       const std::string& logName) {
    std::vector<std::string> arguments{"--storage",   storage_,
                                       "--resources", orvtest::packageResources(),
                                       "--location",  kDiscoveryPosition};
    arguments.insert(arguments.end(), more.begin(), more.end());
    std::string problem;
    auto program =
        orvtest::DesktopProgram::start(*server_, "orvane", arguments, dir_.file(logName), &problem);
    EXPECT_TRUE(program) << problem;
    if (program) EXPECT_TRUE(program->waitForWindow("Orvane", 60)) << program->log();
    return program;
  }

  gfx::Image steady(orvtest::DesktopProgram& program, const std::string& name) {
    const gfx::Image shot = program.captureWhenSteady(30, 0.5, 3);
    EXPECT_FALSE(shot.isNull()) << "the picture did not settle: " << name;
    if (!shot.isNull()) orvtest::saveScreenshot(shot, "discovery/" + name);
    return shot;
  }
  // Waits (bounded) until the point shows the colour, then for the picture
  // to settle: photos are read and decoded on workers.
  gfx::Image steadyWithColour(orvtest::DesktopProgram& program, int x, int y,
                              DiscoveryColour colour, const std::string& name) {
    orvtest::pollUntil(30, [&] { return discoveryColour(program.capture(), x, y) == colour; });
    return steady(program, name);
  }
  // Swipes the pager to the left until its page shows `colour` (at most
  // three swipes: a swipe under load may not carry it a whole page).
  gfx::Image swipeTo(orvtest::DesktopProgram& program, int leftX, int rightX, int y,
                     DiscoveryColour colour, const std::string& name) {
    for (int attempt = 0; attempt < 3; ++attempt) {
      const gfx::Image shot = program.captureWhenSteady(30, 0.5, 3);
      if (discoveryColour(shot, (leftX + rightX) / 2, y) == colour) break;
      program.drag(rightX, y, leftX, y);
    }
    return steadyWithColour(program, (leftX + rightX) / 2, y, colour, name);
  }

  orvtest::TempDir dir_;
  std::unique_ptr<orvtest::XvfbServer> server_;
  orvtest::TestHttpServer photos_;
  std::string storage_;
  std::string tablePath_;
};

TEST_F(DiscoveryDesktopTest, OnAPhoneTheStarOpensTopPlacesAndThePagerAndTheTourStaysOffline) {
  auto peer = orvtest::HubPeerProgram::start(tablePath_);
  ASSERT_TRUE(peer) << peer.error();
  {
    auto program = startOrvane({"--network", "wifi", "--hub-url", (*peer)->url()}, "orvane.log");
    ASSERT_TRUE(program);
    EXPECT_TRUE(orvtest::pollUntil(60, [&] { return (*peer)->answered() >= kDiscoveryStartRows; }))
        << (*peer)->output() << program->log();
    // The traveller's position: the location button starts the updates.
    program->click(kLocateX, kBottomButtonsY);
    steady(*program, "phone-1-porto");
    // The star: the tour is asked for, then Top Places opens with the
    // Palácio's photo in the header.
    program->click(kStarX, kBottomButtonsY);
    EXPECT_TRUE((*peer)->waitUntilAllAnswered(30))
        << (*peer)->answered() << " of " << (*peer)->rowCount() << " rows answered:\n"
        << (*peer)->output() << program->log();
    const gfx::Image top =
        steadyWithColour(*program, kHeaderX, kHeaderY, kRed, "phone-2-top-places");
    EXPECT_EQ(discoveryColour(top, kHeaderX, kHeaderY), kRed) << "not the tour's first photo";
    // The rows below: Porto's top places with their distances.
    program->wheel(kHeaderX, 900, -4);
    steady(*program, "phone-2a-top-places-rows");
    program->wheel(kHeaderX, 900, 8);
    steadyWithColour(*program, kHeaderX, kHeaderY, kRed, "phone-2b-top-places-again");
    // The header opens the pager on the Palácio; two swipes to the left
    // bring the Livraria, its last page.
    program->click(kHeaderX, kHeaderY);
    const gfx::Image first =
        steadyWithColour(*program, kPageX, kPageY, kRed, "phone-3-pager-first");
    EXPECT_EQ(discoveryColour(first, kPageX, kPageY), kRed);
    EXPECT_EQ(discoveryColour(swipeTo(*program, 80, 560, kPageY, kGreen, "phone-4-pager-second"),
                              kPageX, kPageY),
              kGreen);
    EXPECT_EQ(discoveryColour(swipeTo(*program, 80, 560, kPageY, kBlue, "phone-5-pager-last"),
                              kPageX, kPageY),
              kBlue);
    program->close();
    EXPECT_EQ(program->waitForExit(60), 0) << program->log();
  }
  (*peer)->stop();
  EXPECT_EQ((*peer)->answered(), (*peer)->rowCount()) << (*peer)->output();
  for (const std::string& failure : (*peer)->failures()) {
    EXPECT_EQ(failure.find("FAILED: row"), std::string::npos) << (*peer)->output();
  }
  // The tour stored: three places the map knows.
  EXPECT_EQ(orvtest::hubValue(storage_, "select count(*) from DiscoveryMapObject"), 3);

  // Without network: the stored tour opens Top Places with the same photo,
  // and the pager still pages.
  auto offline = startOrvane({"--network", "none"}, "orvane-offline.log");
  ASSERT_TRUE(offline);
  offline->click(kLocateX, kBottomButtonsY);
  steady(*offline, "phone-6-offline-porto");
  offline->click(kStarX, kBottomButtonsY);
  const gfx::Image stored =
      steadyWithColour(*offline, kHeaderX, kHeaderY, kRed, "phone-7-offline-top-places");
  EXPECT_EQ(discoveryColour(stored, kHeaderX, kHeaderY), kRed) << "the stored tour did not show";
  offline->click(kHeaderX, kHeaderY);
  EXPECT_EQ(
      discoveryColour(steadyWithColour(*offline, kPageX, kPageY, kRed, "phone-8-offline-pager"),
                      kPageX, kPageY),
      kRed);
  offline->close();
  EXPECT_EQ(offline->waitForExit(60), 0) << offline->log();
}

TEST_F(DiscoveryDesktopTest, OnATabletBrowseOpensTopPlacesInAPopoverAndThePagerFullScreen) {
  auto peer = orvtest::HubPeerProgram::start(tablePath_);
  ASSERT_TRUE(peer) << peer.error();
  auto program = startOrvane({"--network", "wifi", "--hub-url", (*peer)->url(), "--idiom", "tablet",
                              "--window-scale", "1"},
                             "orvane-tablet.log");
  ASSERT_TRUE(program);
  EXPECT_TRUE(orvtest::pollUntil(60, [&] { return (*peer)->answered() >= kDiscoveryStartRows; }))
      << (*peer)->output() << program->log();
  program->click(kTabletLocateX, kToolbarY);
  steady(*program, "tablet-1-porto");
  program->click(kBrowseX, kToolbarY);
  EXPECT_TRUE((*peer)->waitUntilAllAnswered(30))
      << (*peer)->answered() << " of " << (*peer)->rowCount() << " rows answered:\n"
      << (*peer)->output() << program->log();
  const gfx::Image top =
      steadyWithColour(*program, kTabletHeaderX, kTabletHeaderY, kRed, "tablet-2-top-places");
  EXPECT_EQ(discoveryColour(top, kTabletHeaderX, kTabletHeaderY), kRed)
      << "not the tour's first photo";
  // The popover goes; the pager covers the window.
  program->click(kTabletHeaderX, kTabletHeaderY);
  EXPECT_EQ(discoveryColour(steadyWithColour(*program, kTabletPageX, kTabletPageY, kRed,
                                             "tablet-3-pager-first"),
                            kTabletPageX, kTabletPageY),
            kRed);
  EXPECT_EQ(discoveryColour(swipeTo(*program, 100, 668, kTabletPageY, kBlue, "tablet-4-pager-last"),
                            kTabletPageX, kTabletPageY),
            kBlue);
  // Done: the pager goes and the map screen shows Top Places again in its
  // popover at Browse.
  program->click(kTabletDoneX, kTabletDoneY);
  EXPECT_EQ(discoveryColour(steadyWithColour(*program, kTabletHeaderX, kTabletHeaderY, kRed,
                                             "tablet-5-top-places-again"),
                            kTabletHeaderX, kTabletHeaderY),
            kRed)
      << "Top Places did not open again";
  program->close();
  EXPECT_EQ(program->waitForExit(60), 0) << program->log();
  (*peer)->stop();
  EXPECT_EQ((*peer)->answered(), (*peer)->rowCount()) << (*peer)->output();
  for (const std::string& failure : (*peer)->failures()) {
    EXPECT_EQ(failure.find("FAILED: row"), std::string::npos) << (*peer)->output();
  }
}

}  // namespace
