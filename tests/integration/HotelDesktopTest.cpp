// A hotel as a traveller meets it on a desktop: Porto imported and installed
// on a fresh storage, this build's package copied with the booking partner's
// settings in its information file, then `orvane` in its window under a
// virtual X server, online against the scripted Hub, at a position in Porto.
// On a phone the user opens the star's Top Places, its Hotels row and checks
// the availability for one night from today (the results with their photos,
// served by the test, and the chips); back on the map, the user types "Hotel
// da Bolsa", picks the hotel and taps its callout: the place screen shows the
// partner's photos of the hotel, its review score, its price and the booking
// row. A tap on the row hands the partner's page of the hotel to the
// desktop's opener (the test's own "xdg-open", first on the program's PATH,
// records it): the phone's address, the affiliate id, the row's source after
// a search, the hotel's unique id and the stay. On a tablet, without a
// search, the place opens in a popover below its callout and the link is the
// partner's desktop address without stay dates. Screenshots in
// build/test-output/desktop/hotels/.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/base/Files.h"
#include "platform/gfx/BitmapContext.h"
#include "platform/gfx/Image.h"
#include "platform/gfx/ImageIO.h"
#include "platform/net/support/TestHttpServer.h"
#include "support/BuildPaths.h"
#include "support/DesktopControl.h"
#include "support/DesktopFixture.h"
#include "support/DesktopPictures.h"
#include "support/DesktopProgram.h"
#include "support/DesktopStorage.h"
#include "support/HubPeerProgram.h"

namespace {

const std::string kHotelSource = ORV_SOURCE_DIR;
const std::string kHotelExtract = orvtest::portoExtract();
// By the river, near the Hotel da Bolsa.
constexpr const char* kHotelPosition = "41.1420,-8.6140";
// The rows the account's sync at start answers, before the place screen's.
constexpr std::size_t kHotelStartRows = 15;
// The partner's settings as an operator writes them.
constexpr const char* kPartnerMobile = "https://m.partner.test";
constexpr const char* kPartnerDesktop = "https://www.partner.test";
constexpr const char* kPartnerAffiliate = "4711";

// The tablet's options (its window at scale 1): the place opens in a
// popover beside its pin.
const std::vector<std::string> kHotelTablet{"--idiom", "tablet", "--window-scale", "1"};

// Whether the hotel gallery shows the partner's first photo, the red front:
// a fifth of the gallery is its red (the rest sky and windows).
bool showsRedFront(const gfx::Image& shot, const orvtest::PixelBox& gallery) {
  if (shot.isNull()) return false;
  int red = 0, all = 0;
  for (int y = gallery.y; y < gallery.y + gallery.height && y < shot.height(); y += 4) {
    for (int x = gallery.x; x < gallery.x + gallery.width && x < shot.width(); x += 4, ++all) {
      const gfx::Rgba8 p = shot.pixel(x, y);
      if (p.r > 150 && p.g < 100 && p.b < 100) ++red;
    }
  }
  return all > 0 && red * 5 >= all;
}

// A photo of a hotel front in one colour, as a screenshot tells apart.
std::string hotelFrontPhoto(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  auto context = gfx::BitmapContext::create(800, 600, gfx::BitmapFormat::RGBX);
  context->setFillColor(gfx::Color::rgb255(150, 200, 240));
  context->fillRect({0, 0, 800, 600});
  context->setFillColor(gfx::Color::rgb255(r, g, b));
  context->fillRect({120, 120, 560, 420});
  context->setFillColor(gfx::Color::rgb255(60, 70, 90));
  for (int row = 0; row < 3; ++row) {
    for (int column = 0; column < 5; ++column) {
      context->fillRect({160.0 + column * 105, 160.0 + row * 120, 60, 70});
    }
  }
  return gfx::encodeJpeg(context->makeImage()).value_or("");
}

// Today in the local time zone, as the program's date picker starts.
std::chrono::sys_days hotelToday() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return std::chrono::sys_days(std::chrono::year(local.tm_year + 1900) /
                               std::chrono::month(static_cast<unsigned>(local.tm_mon + 1)) /
                               std::chrono::day(static_cast<unsigned>(local.tm_mday)));
}

// "dd" and "yyyy-MM" of a day, as the booking partner's query carries them.
std::string dayOfMonth(std::chrono::sys_days day) {
  char text[8];
  std::snprintf(text, sizeof text, "%02u",
                static_cast<unsigned>(std::chrono::year_month_day(day).day()));
  return text;
}
std::string yearMonth(std::chrono::sys_days day) {
  const std::chrono::year_month_day date(day);
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02u", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()));
  return text;
}

class HotelDesktopTest : public orvtest::DesktopFixture {
 protected:
  HotelDesktopTest() : DesktopFixture("hotels") {}

  void SetUp() override {
    if (!base::files::exists(kHotelExtract)) {
      GTEST_SKIP() << "no OpenStreetMap extract at " << kHotelExtract;
    }
    DesktopFixture::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_EQ(orvtest::importAndInstallPorto(storage_, dir_.path()), "");
    ASSERT_EQ(orvtest::answerUsageQuestionBeforehand(storage_), "");
    makeResources();
    makeOpener();
    // The partner's photos of the hotel: red, green and blue fronts.
    ASSERT_TRUE(photos_.isRunning());
    photos_.serveFile("/hotel-1.jpg", orvtest::TestHttpServer::File(hotelFrontPhoto(190, 60, 50)));
    photos_.serveFile("/hotel-2.jpg", orvtest::TestHttpServer::File(hotelFrontPhoto(60, 150, 70)));
    photos_.serveFile("/hotel-3.jpg", orvtest::TestHttpServer::File(hotelFrontPhoto(60, 80, 190)));
    // Porto's top photo a light one (a sunlit wall), where white text reads
    // worst; the hotels' photos in the search results.
    photos_.serveFile("/porto-top.jpg",
                      orvtest::TestHttpServer::File(orvtest::colourPhoto(800, 600, 240, 235, 225)));
    const std::vector<std::pair<std::string, std::vector<int>>> fronts = {
        {"900102022", {190, 60, 50}}, {"900101584", {200, 170, 60}}, {"900100554", {120, 70, 160}},
        {"900101965", {60, 150, 70}}, {"900102128", {60, 80, 190}},  {"900102132", {200, 120, 60}}};
    for (const auto& [id, c] : fronts) {
      photos_.serveFile("/hotels/" + id + ".jpg",
                        orvtest::TestHttpServer::File(hotelFrontPhoto(
                            static_cast<std::uint8_t>(c[0]), static_cast<std::uint8_t>(c[1]),
                            static_cast<std::uint8_t>(c[2]))));
    }
  }

  // The Hub's script `name` with the photos at this test's server.
  std::string table(const std::string& name) {
    auto table = base::files::readFile(kHotelSource + "/tests/data/hub/" + name);
    EXPECT_TRUE(table) << name;
    if (!table) return {};
    const std::string at = "http://PHOTOS";
    const std::string photoServer = photos_.url("");
    for (auto i = table->find(at); i != std::string::npos; i = table->find(at, i)) {
      table->replace(i, at.size(), photoServer);
      i += photoServer.size();
    }
    const std::string path = dir_.file(name);
    EXPECT_TRUE(base::files::writeFileAtomically(path, *table));
    return path;
  }

  // This build's package with the booking partner's settings in its
  // information file.
  void makeResources() {
    resources_ = dir_.file("resources");
    ASSERT_TRUE(base::files::createDirectories(resources_));
    const std::filesystem::path package = orvtest::packageResources();
    for (const auto& entry : std::filesystem::directory_iterator(package)) {
      if (entry.path().filename() == "Info.json") continue;
      std::error_code error;
      std::filesystem::create_symlink(entry.path(), resources_ / entry.path().filename(), error);
      ASSERT_FALSE(error) << error.message();
    }
    const auto info = base::files::readFile((package / "Info.json").string());
    ASSERT_TRUE(info);
    auto json = nlohmann::json::parse(*info);
    json["BOOKING_PARTNER_DESKTOP_URL"] = kPartnerDesktop;
    json["BOOKING_PARTNER_MOBILE_URL"] = kPartnerMobile;
    json["BOOKING_PARTNER_AFFILIATE_ID"] = kPartnerAffiliate;
    json["BOOKING_PARTNER_NAME"] = "Partner";
    ASSERT_TRUE(base::files::writeFileAtomically(resources_ + "/Info.json", json.dump(2)));
  }

  // "xdg-open" that appends its one argument to opened.txt.
  void makeOpener() {
    const auto opener = orvtest::makeRecordingOpener(dir_.path());
    ASSERT_TRUE(opener);
    opened_ = opener->record;
    path_ = opener->path;
  }

  // orvane online against `peer` at the position by the river, with the
  // partner's settings and the recording opener; `more` for the device.
  std::unique_ptr<orvtest::DesktopProgram> startOnline(orvtest::HubPeerProgram& peer,
                                                       const std::string& logName,
                                                       const std::vector<std::string>& more) {
    network_ = "wifi";
    std::vector<std::string> options{"--location", kHotelPosition, "--hub-url", peer.url()};
    options.insert(options.end(), more.begin(), more.end());
    return startProgram(logName, options, {{"PATH", path_}});
  }

  // "Hotel da Bolsa" typed, the hotel picked and its callout tapped: the
  // place screen with the partner's photos, once the Hub's script is done.
  void openHotel(orvtest::DesktopProgram& program, orvtest::HubPeerProgram& peer,
                 const std::string& prefix) {
    auto& control = program.control();
    ASSERT_TRUE(control.type("map.search", "Hotel da Bolsa")) << control.error();
    ASSERT_TRUE(control.waitForView("search.result.0")) << control.error();
    screenshot(program, prefix + "results");
    ASSERT_TRUE(control.tap("search.result.0")) << control.error();
    ASSERT_TRUE(control.waitForView("map.callout")) << control.error();
    screenshot(program, prefix + "picked");
    // The map takes the clicks on its callouts itself: the user clicks the
    // callout's body, its upper half (the pointer hangs below it).
    const auto callout = control.frame("map.callout");
    ASSERT_TRUE(callout) << control.error();
    program.click(callout->x + callout->width / 2, callout->y + callout->height / 4);
    ASSERT_TRUE(control.waitForView("place.booking")) << control.error() << "\n"
                                                      << ::testing::PrintToString(control.texts());
    EXPECT_TRUE(peer.waitUntilAllAnswered(120))
        << peer.answered() << " of " << peer.rowCount() << " rows answered:\n"
        << peer.output() << program.log();
    ASSERT_TRUE(control.waitForIdle()) << control.error();
    EXPECT_TRUE(control.showsText("Hotel da Bolsa")) << ::testing::PrintToString(control.texts());
    const auto booking = control.texts("place.booking");
    EXPECT_TRUE(!booking.empty() && booking.front().starts_with("Rooms from"))
        << ::testing::PrintToString(booking);
  }

  // The page the opener was handed, once it was; empty when none came.
  std::string openedLink(orvtest::DesktopProgram& program) {
    EXPECT_TRUE(orvtest::pollUntil(60, [&] { return !orvtest::fileLines(opened_).empty(); }))
        << program.log();
    const auto opened = orvtest::fileLines(opened_);
    EXPECT_EQ(opened.size(), 1u) << program.log();
    return opened.empty() ? std::string() : opened[0];
  }

  orvtest::TestHttpServer photos_;
  std::string opened_;
  std::string path_;
};

TEST_F(HotelDesktopTest, AHotelsBookingRowHandsThePartnersPageWithTheStayToTheOpener) {
  auto peer = orvtest::HubPeerProgram::start(table("hotels-desktop.json"));
  ASSERT_TRUE(peer) << peer.error();
  auto program = startOnline(**peer, "orvane.log", {});
  ASSERT_TRUE(program);
  auto& control = program->control();
  EXPECT_TRUE(orvtest::pollUntil(120, [&] { return (*peer)->answered() >= kHotelStartRows; }))
      << (*peer)->output() << program->log();
  screenshot(*program, "phone-1-map");

  // The star's Top Places, its Hotels row, the hotel search for a stay.
  ASSERT_TRUE(control.tap("map.topPlaces")) << control.error();
  EXPECT_TRUE(orvtest::pollUntil(120, [&] { return (*peer)->answered() >= kHotelStartRows + 1; }))
      << (*peer)->output() << program->log();
  ASSERT_TRUE(control.waitForView("discovery.hotels")) << control.error();
  const gfx::Image top = screenshot(*program, "phone-2-top-places");
  // Over the city's photo the bar lets it show through: its white title and
  // Done read on the shade at the photo's top (4.5:1, as text must).
  ASSERT_FALSE(top.isNull());
  for (const char* id : {"nav.title", "discovery.done"}) {
    const auto shown = control.frame(id);
    ASSERT_TRUE(shown) << control.error();
    EXPECT_GE(orvtest::inkContrast(top, *shown), 4.5) << id << " is hard to read over the photo";
  }
  ASSERT_TRUE(control.tap("discovery.hotels")) << control.error();
  ASSERT_TRUE(control.waitForView("hotelSearch.check")) << control.error();
  const gfx::Image hotels = screenshot(*program, "phone-3-hotel-search");
  // Its title and its buttons (back to Top Places, Done), on the red bar of
  // the Top Places it opens from, read there (4.5:1, as WCAG AA asks of
  // text).
  const auto title = control.frame("nav.title");
  ASSERT_TRUE(title && !hotels.isNull()) << control.error();
  EXPECT_EQ(control.texts("nav.title"), std::vector<std::string>{"Hotels"});
  EXPECT_GE(orvtest::inkContrast(hotels, *title), 4.5) << "the title is hard to read on its bar";
  EXPECT_THAT(control.texts("nav.back"), ::testing::AllOf(::testing::Not(::testing::IsEmpty()),
                                                          ::testing::Each("Top Places")));
  for (const char* id : {"nav.back", "hotels.done"}) {
    const auto button = control.frame(id);
    ASSERT_TRUE(button) << control.error();
    EXPECT_GE(orvtest::inkContrast(hotels, *button), 4.5) << id << " is hard to read on its bar";
  }
  const std::chrono::sys_days searchDay = hotelToday();
  ASSERT_TRUE(control.tap("hotelSearch.check")) << control.error();
  EXPECT_TRUE(orvtest::pollUntil(120, [&] { return (*peer)->answered() >= kHotelStartRows + 2; }))
      << (*peer)->output() << program->log();
  ASSERT_TRUE(control.waitForIdle()) << control.error();
  screenshot(*program, "phone-4-hotel-results");
  ASSERT_TRUE(control.tap("nav.back")) << control.error();
  ASSERT_TRUE(control.waitForView("discovery.done")) << control.error();
  screenshot(*program, "phone-5-back");
  // Scrolled past the photo, Top Places' bar turns solid red: its title and
  // Done read there as well.
  ASSERT_TRUE(control.scroll("discovery.hotels", 0, 400)) << control.error();
  ASSERT_TRUE(control.waitForIdle()) << control.error();
  const gfx::Image solid = screenshot(*program, "phone-5a-top-places-solid");
  ASSERT_FALSE(solid.isNull());
  for (const char* id : {"nav.title", "discovery.done"}) {
    const auto shown = control.frame(id);
    ASSERT_TRUE(shown) << control.error();
    EXPECT_GE(orvtest::inkContrast(solid, *shown), 4.5) << id << " is hard to read on its bar";
  }
  // Done on the hotel search closes Top Places with it: the map shows.
  ASSERT_TRUE(control.scroll("discovery.list", 0, -400)) << control.error();
  ASSERT_TRUE(control.waitForIdle()) << control.error();
  ASSERT_TRUE(control.tap("discovery.hotels")) << control.error();
  ASSERT_TRUE(control.waitForView("hotels.done")) << control.error();
  ASSERT_TRUE(control.tap("hotels.done")) << control.error();
  ASSERT_TRUE(control.waitForView("map.search")) << control.error();
  EXPECT_FALSE(control.frame("hotels.done")) << "the hotel search stayed";
  screenshot(*program, "phone-6-map");

  ASSERT_NO_FATAL_FAILURE(openHotel(*program, **peer, "phone-7-"));
  // The gallery shows the partner's first photo: the red front.
  const auto gallery = control.frame("place.hotelGallery");
  ASSERT_TRUE(gallery) << control.error();
  EXPECT_TRUE(showsRedFront(screenshot(*program, "phone-10-hotel"), *gallery))
      << "the gallery does not show the red front";

  // The page opens outside: the screen stays as it was.
  ASSERT_TRUE(control.tap("place.booking")) << control.error();
  const std::string link = openedLink(*program);
  ASSERT_FALSE(link.empty());
  screenshot(*program, "phone-11-after-booking-tap");
  EXPECT_TRUE(control.frame("place.booking")) << "the place screen went";
  EXPECT_EQ(link.rfind(std::string(kPartnerMobile) + "/hotel/", 0), 0u) << link;
  EXPECT_NE(link.find(std::string("?aid=") + kPartnerAffiliate + "&label="), std::string::npos)
      << link;
  // The row's source after a search, then the stay the search was made for:
  // one night from the day of the search.
  const std::string stay =
      "-uniq900102022-show_prices_availability_checked&checkin_monthday=" + dayOfMonth(searchDay) +
      "&checkin_year_month=" + yearMonth(searchDay) +
      "&checkout_monthday=" + dayOfMonth(searchDay + std::chrono::days(1)) +
      "&checkout_year_month=" + yearMonth(searchDay + std::chrono::days(1));
  EXPECT_TRUE(link.ends_with(stay)) << link << "\nexpected to end with " << stay;

  stopProgram(*program);
  (*peer)->stop();
  for (const std::string& failure : (*peer)->failures()) {
    EXPECT_EQ(failure.find("FAILED: row"), std::string::npos) << (*peer)->output();
  }
}

// On a tablet the place opens in a popover and the link is the partner's
// desktop address; without a hotel search it carries no stay dates.
TEST_F(HotelDesktopTest, OnATabletTheBookingRowHandsThePartnersDesktopPage) {
  auto peer = orvtest::HubPeerProgram::start(table("hotels-desktop-place.json"));
  ASSERT_TRUE(peer) << peer.error();
  auto program = startOnline(**peer, "orvane-tablet.log", kHotelTablet);
  ASSERT_TRUE(program);
  auto& control = program->control();
  EXPECT_TRUE(orvtest::pollUntil(120, [&] { return (*peer)->answered() >= kHotelStartRows; }))
      << (*peer)->output() << program->log();
  screenshot(*program, "tablet-1-map");
  ASSERT_NO_FATAL_FAILURE(openHotel(*program, **peer, "tablet-2-"));
  const auto gallery = control.frame("place.hotelGallery");
  ASSERT_TRUE(gallery) << control.error();
  EXPECT_TRUE(showsRedFront(screenshot(*program, "tablet-4-hotel"), *gallery))
      << "the gallery does not show the red front";

  ASSERT_TRUE(control.tap("place.booking")) << control.error();
  const std::string link = openedLink(*program);
  ASSERT_FALSE(link.empty());
  screenshot(*program, "tablet-5-after-booking-tap");
  EXPECT_EQ(link.rfind(std::string(kPartnerDesktop) + "/hotel/", 0), 0u) << link;
  EXPECT_TRUE(link.ends_with("-uniq900102022-show_prices_availability_not_checked")) << link;

  stopProgram(*program);
  (*peer)->stop();
  for (const std::string& failure : (*peer)->failures()) {
    EXPECT_EQ(failure.find("FAILED: row"), std::string::npos) << (*peer)->output();
  }
}

}  // namespace
