// The discovery mode as a traveller meets it on a desktop: Porto imported and
// installed on a fresh storage, then `orvane` in its window under a virtual X
// server, online against the scripted Hub, at a position in Porto. The star
// (phone) or Browse (tablet) asks the Hub for Porto's tour, which names the
// Palácio da Bolsa, the Torre dos Clérigos and the Livraria Lello, a place
// the map does not know and one without photo: Top Places opens with the
// tour's first photo over the rows of Porto's top places with their
// distances (a desktop has no compass: no arrows). A tap on the header opens
// the pager on the Palácio; two swipes page to its last photo, the
// Livraria's; on a tablet Done and Show on Map keep the tablet's margin
// inside the pager, and Done brings Top Places back in its popover. After
// a restart without network the stored tour still shows. The photos come
// from the test's own server. The program is driven by view identifier
// through its control channel; the photos' colours are checked in
// screenshots, kept in build/test-output/desktop/discovery/.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/base/Files.h"
#include "platform/gfx/Image.h"
#include "platform/net/support/TestHttpServer.h"
#include "support/BuildPaths.h"
#include "support/DesktopControl.h"
#include "support/DesktopFixture.h"
#include "support/DesktopPictures.h"
#include "support/DesktopProgram.h"
#include "support/DesktopStorage.h"
#include "support/HubPeerProgram.h"

namespace {

const std::string kDiscoverySource = ORV_SOURCE_DIR;
const std::string kDiscoveryExtract = orvtest::portoExtract();
// Near the Palácio da Bolsa, by the river.
constexpr const char* kDiscoveryPosition = "41.1420,-8.6140";
// The Livraria's name as Porto's map has it, with the "ã" decomposed.
constexpr const char* kLivraria = "Livraria Lello & Irma\u0303o";
// The rows the account's sync at start answers, before the tour's call.
constexpr std::size_t kDiscoveryStartRows = 15;
// Generous bounds for a loaded machine; none is waited out when things go
// well.
constexpr double kDiscoverySeconds = 120;

enum DiscoveryColour { kNoColour, kRed, kGreen, kBlue };

DiscoveryColour discoveryColour(const gfx::Image& shot, int x, int y) {
  if (shot.isNull() || x < 0 || y < 0 || x >= shot.width() || y >= shot.height()) {
    return kNoColour;
  }
  const gfx::Rgba8 p = shot.pixel(x, y);
  if (p.r > 150 && p.g < 90 && p.b < 90) return kRed;
  if (p.g > 120 && p.r < 90 && p.b < 110) return kGreen;
  if (p.b > 150 && p.r < 90 && p.g < 120) return kBlue;
  return kNoColour;
}

// The colour of the photo in a view's frame: its middle column, a third
// down (clear of the banner at the header's foot and of the pager's texts
// over the lower half of its page).
DiscoveryColour colourIn(const gfx::Image& shot, const orvtest::PixelBox& box) {
  return discoveryColour(shot, box.x + box.width / 2, box.y + box.height / 3);
}

class DiscoveryDesktopTest : public orvtest::DesktopFixture {
 protected:
  DiscoveryDesktopTest() : DesktopFixture("discovery") {}

  void SetUp() override {
    if (!base::files::exists(kDiscoveryExtract)) {
      GTEST_SKIP() << "no OpenStreetMap extract at " << kDiscoveryExtract;
    }
    DesktopFixture::SetUp();
    if (HasFatalFailure()) return;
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
      const auto r = static_cast<std::uint8_t>(c[0]);
      const auto g = static_cast<std::uint8_t>(c[1]);
      const auto b = static_cast<std::uint8_t>(c[2]);
      photos_.serveFile("/p/" + name,
                        orvtest::TestHttpServer::File(orvtest::colourPhoto(320, 240, r, g, b)));
      photos_.serveFile("/l/" + name,
                        orvtest::TestHttpServer::File(orvtest::colourPhoto(1200, 900, r, g, b)));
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

  // orvane at the position in Porto, online against `peer` or (without one)
  // offline; once the account's sync at start is answered.
  std::unique_ptr<orvtest::DesktopProgram> startAt(orvtest::HubPeerProgram* peer,
                                                   const std::string& logName,
                                                   std::vector<std::string> more = {}) {
    more.insert(more.end(), {"--location", kDiscoveryPosition});
    network_ = peer ? "wifi" : "none";
    if (peer) more.insert(more.end(), {"--hub-url", peer->url()});
    auto program = startProgram(logName, more);
    if (program && peer) {
      EXPECT_TRUE(orvtest::pollUntil(kDiscoverySeconds,
                                     [&] { return peer->answered() >= kDiscoveryStartRows; }))
          << peer->output() << program->log();
    }
    return program;
  }

  // Waits until the header of Top Places shows a photo; the colour of it.
  // The photo comes from the test's server on a worker, which the program's
  // idle does not wait for: until it is drawn the header shows a spinner,
  // the colour of no photo.
  DiscoveryColour headerColour(orvtest::DesktopProgram& program, const std::string& name) {
    auto& control = program.control();
    EXPECT_TRUE(control.waitForView("discovery.headerPhoto", kDiscoverySeconds))
        << control.error() << "\n"
        << onScreen(control);
    DiscoveryColour colour = kNoColour;
    orvtest::pollUntil(kDiscoverySeconds, [&] {
      const auto header = control.frame("discovery.headerPhoto");
      const gfx::Image shot = screenshot(program, name);
      colour = header ? colourIn(shot, *header) : kNoColour;
      return colour != kNoColour;
    });
    return colour;
  }

  // The pager's position ("2/3"), or empty.
  static std::string position(orvtest::ControlChannel& control) {
    const auto texts = control.texts("discoveryMode.position");
    return texts.empty() ? std::string() : texts.front();
  }

  // The colour of the pager's page once it is at `page` ("1/3") with the
  // place's name over its photo.
  DiscoveryColour pageColour(orvtest::DesktopProgram& program, const std::string& page,
                             const std::string& place, const std::string& name) {
    auto& control = program.control();
    EXPECT_TRUE(orvtest::pollUntil(
        kDiscoverySeconds,
        [&] { return control.waitForView("discoveryMode.pager") && position(control) == page; }))
        << page << ": " << control.error() << "\n"
        << onScreen(control);
    EXPECT_THAT(control.texts("discoveryMode.title"), ::testing::ElementsAre(place));
    const auto pager = control.frame("discoveryMode.pager");
    const gfx::Image shot = screenshot(program, name);
    return pager ? colourIn(shot, *pager) : kNoColour;
  }

  // Swipes the pager to its next page as a finger would, a page's width to
  // the left, until its position says `page` (a swipe cut short springs
  // back to the page it left).
  static bool swipeTo(orvtest::ControlChannel& control, const std::string& page) {
    for (int attempt = 0; attempt < 3; ++attempt) {
      if (!control.waitForIdle(kDiscoverySeconds)) return false;
      if (position(control) == page) return true;
      const auto frame = control.request({{"request", "frame"}, {"id", "discoveryMode.pager"}});
      if (!frame.value("ok", false)) return false;
      if (!control.scroll("discoveryMode.pager", frame["points"][2].get<double>(), 0)) {
        return false;
      }
    }
    return control.waitForIdle(kDiscoverySeconds) && position(control) == page;
  }

  static std::string onScreen(orvtest::ControlChannel& control) {
    return ::testing::PrintToString(control.texts());
  }

  orvtest::TestHttpServer photos_;
  std::string tablePath_;
};

TEST_F(DiscoveryDesktopTest, OnAPhoneTheStarOpensTopPlacesAndThePagerAndTheTourStaysOffline) {
  auto peer = orvtest::HubPeerProgram::start(tablePath_);
  ASSERT_TRUE(peer) << peer.error();
  {
    auto program = startAt(peer->get(), "orvane.log");
    ASSERT_TRUE(program);
    auto& control = program->control();
    // The traveller's position: the location button starts the updates.
    ASSERT_TRUE(control.tapWhenShown("map.locate", kDiscoverySeconds)) << control.error();
    screenshot(*program, "phone-1-porto");
    // The star: the tour is asked for, then Top Places opens with the
    // Palácio's photo in the header.
    ASSERT_TRUE(control.tapWhenShown("map.topPlaces", kDiscoverySeconds)) << control.error();
    EXPECT_TRUE((*peer)->waitUntilAllAnswered(kDiscoverySeconds))
        << (*peer)->answered() << " of " << (*peer)->rowCount() << " rows answered:\n"
        << (*peer)->output() << program->log();
    EXPECT_EQ(headerColour(*program, "phone-2-top-places"), kRed) << "not the tour's first photo";
    EXPECT_TRUE(control.showsText("Top Places")) << onScreen(control);
    EXPECT_TRUE(control.showsText("Discover Porto in photos")) << onScreen(control);
    // The rows below: the hotels, then Porto's top places with their
    // distances from the position.
    ASSERT_TRUE(control.scroll("discovery.header", 0, 200)) << control.error();
    ASSERT_TRUE(control.waitForIdle(kDiscoverySeconds)) << control.error();
    screenshot(*program, "phone-2a-top-places-rows");
    EXPECT_THAT(control.texts(),
                ::testing::IsSupersetOf({"Hotels", "Porto", "871 m", kLivraria, "546 m"}));
    ASSERT_TRUE(control.scroll("discovery.header", 0, -200)) << control.error();
    EXPECT_EQ(headerColour(*program, "phone-2b-top-places-again"), kRed);
    // The header opens the pager on the Palácio; two swipes to the left
    // bring the Livraria, its last page.
    ASSERT_TRUE(control.tapWhenShown("discovery.header", kDiscoverySeconds)) << control.error();
    EXPECT_EQ(pageColour(*program, "1/3", "Palácio da Bolsa", "phone-3-pager-first"), kRed);
    // The Palácio's page quotes its rating.
    EXPECT_THAT(control.texts(),
                ::testing::Contains(::testing::HasSubstr("The Arab Room alone is worth it.")));
    ASSERT_TRUE(swipeTo(control, "2/3")) << control.error() << "\n" << onScreen(control);
    EXPECT_EQ(pageColour(*program, "2/3", "Torre dos Clérigos", "phone-4-pager-second"), kGreen);
    ASSERT_TRUE(swipeTo(control, "3/3")) << control.error() << "\n" << onScreen(control);
    EXPECT_EQ(pageColour(*program, "3/3", kLivraria, "phone-5-pager-last"), kBlue);
    stopProgram(*program);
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
  auto offline = startAt(nullptr, "orvane-offline.log");
  ASSERT_TRUE(offline);
  auto& control = offline->control();
  ASSERT_TRUE(control.tapWhenShown("map.locate", kDiscoverySeconds)) << control.error();
  screenshot(*offline, "phone-6-offline-porto");
  ASSERT_TRUE(control.tapWhenShown("map.topPlaces", kDiscoverySeconds)) << control.error();
  EXPECT_EQ(headerColour(*offline, "phone-7-offline-top-places"), kRed)
      << "the stored tour did not show";
  ASSERT_TRUE(control.tapWhenShown("discovery.header", kDiscoverySeconds)) << control.error();
  EXPECT_EQ(pageColour(*offline, "1/3", "Palácio da Bolsa", "phone-8-offline-pager"), kRed);
  ASSERT_TRUE(swipeTo(control, "2/3")) << control.error() << "\n" << onScreen(control);
  EXPECT_EQ(pageColour(*offline, "2/3", "Torre dos Clérigos", "phone-9-offline-pager-second"),
            kGreen);
  stopProgram(*offline);
}

TEST_F(DiscoveryDesktopTest, OnATabletBrowseOpensTopPlacesInAPopoverAndThePagerFullScreen) {
  auto peer = orvtest::HubPeerProgram::start(tablePath_);
  ASSERT_TRUE(peer) << peer.error();
  auto program =
      startAt(peer->get(), "orvane-tablet.log", {"--idiom", "tablet", "--window-scale", "1"});
  ASSERT_TRUE(program);
  auto& control = program->control();
  ASSERT_TRUE(control.tapWhenShown("map.locate", kDiscoverySeconds)) << control.error();
  screenshot(*program, "tablet-1-porto");
  ASSERT_TRUE(control.tapWhenShown("map.browse", kDiscoverySeconds)) << control.error();
  EXPECT_TRUE((*peer)->waitUntilAllAnswered(kDiscoverySeconds))
      << (*peer)->answered() << " of " << (*peer)->rowCount() << " rows answered:\n"
      << (*peer)->output() << program->log();
  EXPECT_EQ(headerColour(*program, "tablet-2-top-places"), kRed) << "not the tour's first photo";
  EXPECT_TRUE(control.showsText("Top Places")) << onScreen(control);
  // The popover goes; the pager covers the window.
  ASSERT_TRUE(control.tapWhenShown("discovery.header", kDiscoverySeconds)) << control.error();
  EXPECT_EQ(pageColour(*program, "1/3", "Palácio da Bolsa", "tablet-3-pager-first"), kRed);
  EXPECT_FALSE(control.frame("discovery.header")) << "Top Places stayed over the pager";
  // Done and Show on Map lie inside the pager and the window, clear of
  // their edges by the tablet's margin (the window is at one pixel a point).
  {
    const auto pager = control.frame("discoveryMode.pager");
    const gfx::Image shot = screenshot(*program, "tablet-3a-pager-buttons");
    ASSERT_TRUE(pager) << control.error();
    ASSERT_FALSE(shot.isNull());
    EXPECT_GE(pager->x, 0);
    EXPECT_LE(pager->x + pager->width, shot.width());
    for (const char* id : {"discoveryMode.done", "discoveryMode.showOnMap"}) {
      const auto button = control.frame(id);
      ASSERT_TRUE(button) << id << ": " << control.error();
      EXPECT_GE(button->x - pager->x, 20) << id;
      EXPECT_GE(pager->x + pager->width - (button->x + button->width), 20) << id;
      EXPECT_GE(button->y - pager->y, 20) << id;
    }
  }
  ASSERT_TRUE(swipeTo(control, "2/3")) << control.error() << "\n" << onScreen(control);
  ASSERT_TRUE(swipeTo(control, "3/3")) << control.error() << "\n" << onScreen(control);
  EXPECT_EQ(pageColour(*program, "3/3", kLivraria, "tablet-4-pager-last"), kBlue);
  // Done: the pager goes and the map screen shows Top Places again in its
  // popover at Browse.
  ASSERT_TRUE(control.tapWhenShown("discoveryMode.done", kDiscoverySeconds)) << control.error();
  EXPECT_EQ(headerColour(*program, "tablet-5-top-places-again"), kRed)
      << "Top Places did not open again";
  EXPECT_FALSE(control.frame("discoveryMode.pager")) << "the pager stayed";
  stopProgram(*program);
  (*peer)->stop();
  EXPECT_EQ((*peer)->answered(), (*peer)->rowCount()) << (*peer)->output();
  for (const std::string& failure : (*peer)->failures()) {
    EXPECT_EQ(failure.find("FAILED: row"), std::string::npos) << (*peer)->output();
  }
}

}  // namespace
