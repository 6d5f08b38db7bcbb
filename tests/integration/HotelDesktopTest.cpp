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

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/base/Files.h"
#include "platform/gfx/BitmapContext.h"
#include "platform/gfx/Image.h"
#include "platform/gfx/ImageIO.h"
#include "platform/net/support/TestHttpServer.h"
#include "support/DesktopProgram.h"
#include "support/HubPeerProgram.h"
#include "support/TempDir.h"
#include "support/XvfbServer.h"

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

// Where the user taps, in window pixels of the phone window (640 x 1136).
constexpr int kStarX = 582, kBottomButtonsY = 1078;  // the star over the map's bottom right
constexpr int kHotelsRowX = 320, kHotelsRowY = 670;  // Top Places' Hotels row
constexpr int kCheckAvailabilityX = 420, kCheckAvailabilityY = 470;  // the search form's button
constexpr int kBackX = 70, kBackY = 84;                    // the navigation bar's back button
constexpr int kDoneX = 580;                                // Top Places\' Done
constexpr int kHotelSearchX = 320, kHotelSearchY = 84;     // the search field
constexpr int kHotelResultX = 250, kHotelResultY = 190;    // the first search result
constexpr int kHotelCalloutX = 150, kHotelCalloutY = 428;  // the result's callout on the map
constexpr int kGalleryX = 320, kGalleryY = 300;            // the gallery, between windows
constexpr int kBookingRowX = 320, kBookingRowY = 956;      // the booking row ("Rooms from")

// The tablet window at scale 1 (768 x 1024): the search field in the
// toolbar, the first result in its popover, the result's callout, and in the
// place's popover beside its pin (x 204 to 524) the gallery (between windows)
// and the booking row.
constexpr int kTabletSearchX = 224, kTabletSearchY = 42;
constexpr int kTabletResultX = 240, kTabletResultY = 145;
constexpr int kTabletCalloutX = 160, kTabletCalloutY = 430;
constexpr int kTabletGalleryX = 310, kTabletGalleryY = 140;
constexpr int kTabletBookingRowX = 364, kTabletBookingRowY = 478;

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

class HotelDesktopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!base::files::exists(kHotelExtract)) {
      GTEST_SKIP() << "no OpenStreetMap extract at " << kHotelExtract;
    }
    auto server = orvtest::XvfbServer::start(1400, 1400);
    ASSERT_TRUE(server) << "the test needs a virtual X server: " << server.error();
    server_ = std::move(*server);
    storage_ = dir_.file("storage");
    ASSERT_TRUE(base::files::createDirectories(storage_ + "/Documents"));
    ASSERT_EQ(orvtest::importAndInstallPorto(storage_, dir_.path()), "");
    ASSERT_EQ(orvtest::answerUsageQuestionBeforehand(storage_), "");
    makeResources();
    makeOpener();
    // The partner's photos of the hotel: red, green and blue fronts.
    ASSERT_TRUE(photos_.isRunning());
    photos_.serveFile("/hotel-1.jpg", orvtest::TestHttpServer::File(hotelFrontPhoto(190, 60, 50)));
    photos_.serveFile("/hotel-2.jpg", orvtest::TestHttpServer::File(hotelFrontPhoto(60, 150, 70)));
    photos_.serveFile("/hotel-3.jpg", orvtest::TestHttpServer::File(hotelFrontPhoto(60, 80, 190)));
    // Porto's top photo grey; the hotels' photos in the search results.
    photos_.serveFile("/porto-top.jpg",
                      orvtest::TestHttpServer::File(hotelFrontPhoto(128, 128, 128)));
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

  gfx::Image steady(orvtest::DesktopProgram& program, const std::string& name) {
    const gfx::Image shot = program.captureWhenSteady(30, 0.5, 3);
    EXPECT_FALSE(shot.isNull()) << "the picture did not settle: " << name;
    if (!shot.isNull()) orvtest::saveScreenshot(shot, "hotels/" + name);
    return shot;
  }

  orvtest::TempDir dir_;
  std::unique_ptr<orvtest::XvfbServer> server_;
  orvtest::TestHttpServer photos_;
  std::string storage_;
  std::string resources_;
  std::string opened_;
  std::string path_;
};

TEST_F(HotelDesktopTest, AHotelsBookingRowHandsThePartnersPageWithTheStayToTheOpener) {
  auto peer = orvtest::HubPeerProgram::start(table("hotels-desktop.json"));
  ASSERT_TRUE(peer) << peer.error();
  std::string problem;
  auto program = orvtest::DesktopProgram::start(
      *server_, "orvane",
      {"--storage", storage_, "--resources", resources_, "--location", kHotelPosition, "--network",
       "wifi", "--hub-url", (*peer)->url()},
      dir_.file("orvane.log"), &problem, {{"PATH", path_}});
  ASSERT_TRUE(program) << problem;
  ASSERT_TRUE(program->waitForWindow("Orvane", 60)) << program->log();
  EXPECT_TRUE(orvtest::pollUntil(60, [&] { return (*peer)->answered() >= kHotelStartRows; }))
      << (*peer)->output() << program->log();
  steady(*program, "phone-1-map");

  // The star's Top Places, its Hotels row, the hotel search for a stay.
  program->click(kStarX, kBottomButtonsY);
  EXPECT_TRUE(orvtest::pollUntil(30, [&] { return (*peer)->answered() >= kHotelStartRows + 1; }))
      << (*peer)->output() << program->log();
  steady(*program, "phone-2-top-places");
  program->click(kHotelsRowX, kHotelsRowY);
  steady(*program, "phone-3-hotel-search");
  const std::chrono::sys_days searchDay = hotelToday();
  program->click(kCheckAvailabilityX, kCheckAvailabilityY);
  EXPECT_TRUE(orvtest::pollUntil(30, [&] { return (*peer)->answered() >= kHotelStartRows + 2; }))
      << (*peer)->output() << program->log();
  steady(*program, "phone-4-hotel-results");
  program->click(kBackX, kBackY);
  steady(*program, "phone-5-back");
  program->click(kDoneX, kBackY);
  steady(*program, "phone-6-map");

  program->click(kHotelSearchX, kHotelSearchY);
  steady(*program, "phone-7-search");
  program->typeText("Hotel da Bolsa");
  steady(*program, "phone-8-results");
  ASSERT_TRUE(orvtest::clickAndWaitForChange(*program, kHotelResultX, kHotelResultY, 30))
      << program->log();
  steady(*program, "phone-9-picked");
  ASSERT_TRUE(orvtest::clickAndWaitForChange(*program, kHotelCalloutX, kHotelCalloutY, 30))
      << program->log();
  // The partner's photos of the hotel.
  EXPECT_TRUE((*peer)->waitUntilAllAnswered(30))
      << (*peer)->answered() << " of " << (*peer)->rowCount() << " rows answered:\n"
      << (*peer)->output() << program->log();
  const gfx::Image place = steady(*program, "phone-10-hotel");
  ASSERT_FALSE(place.isNull());
  // The gallery shows the partner's first photo: the red front.
  const gfx::Rgba8 front = place.pixel(kGalleryX, kGalleryY);
  EXPECT_TRUE(front.r > 150 && front.g < 100 && front.b < 100)
      << int(front.r) << "," << int(front.g) << "," << int(front.b);

  // The page opens outside: the screen stays as it was.
  program->click(kBookingRowX, kBookingRowY);
  EXPECT_TRUE(orvtest::pollUntil(30, [&] { return !orvtest::fileLines(opened_).empty(); }))
      << program->log();
  steady(*program, "phone-11-after-booking-tap");
  const auto opened = orvtest::fileLines(opened_);
  ASSERT_EQ(opened.size(), 1u) << program->log();
  const std::string& link = opened[0];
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

  program->close();
  EXPECT_EQ(program->waitForExit(60), 0) << program->log();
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
  std::string problem;
  auto program = orvtest::DesktopProgram::start(
      *server_, "orvane",
      {"--storage", storage_, "--resources", resources_, "--location", kHotelPosition, "--network",
       "wifi", "--hub-url", (*peer)->url(), "--idiom", "tablet", "--window-scale", "1"},
      dir_.file("orvane-tablet.log"), &problem, {{"PATH", path_}});
  ASSERT_TRUE(program) << problem;
  ASSERT_TRUE(program->waitForWindow("Orvane", 60)) << program->log();
  EXPECT_TRUE(orvtest::pollUntil(60, [&] { return (*peer)->answered() >= kHotelStartRows; }))
      << (*peer)->output() << program->log();
  steady(*program, "tablet-1-map");
  program->click(kTabletSearchX, kTabletSearchY);
  program->captureWhenSteady(20, 0.3);
  program->typeText("Hotel da Bolsa");
  steady(*program, "tablet-2-results");
  ASSERT_TRUE(orvtest::clickAndWaitForChange(*program, kTabletResultX, kTabletResultY, 30))
      << program->log();
  steady(*program, "tablet-3-picked");
  ASSERT_TRUE(orvtest::clickAndWaitForChange(*program, kTabletCalloutX, kTabletCalloutY, 30))
      << program->log();
  EXPECT_TRUE((*peer)->waitUntilAllAnswered(30))
      << (*peer)->answered() << " of " << (*peer)->rowCount() << " rows answered:\n"
      << (*peer)->output() << program->log();
  const gfx::Image place = steady(*program, "tablet-4-hotel");
  ASSERT_FALSE(place.isNull());
  const gfx::Rgba8 front = place.pixel(kTabletGalleryX, kTabletGalleryY);
  EXPECT_TRUE(front.r > 150 && front.g < 100 && front.b < 100)
      << int(front.r) << "," << int(front.g) << "," << int(front.b);

  program->click(kTabletBookingRowX, kTabletBookingRowY);
  EXPECT_TRUE(orvtest::pollUntil(30, [&] { return !orvtest::fileLines(opened_).empty(); }))
      << program->log();
  steady(*program, "tablet-5-after-booking-tap");
  const auto opened = orvtest::fileLines(opened_);
  ASSERT_EQ(opened.size(), 1u) << program->log();
  const std::string& link = opened[0];
  EXPECT_EQ(link.rfind(std::string(kPartnerDesktop) + "/hotel/", 0), 0u) << link;
  EXPECT_TRUE(link.ends_with("-uniq900102022-show_prices_availability_not_checked")) << link;

  program->close();
  EXPECT_EQ(program->waitForExit(60), 0) << program->log();
  (*peer)->stop();
  for (const std::string& failure : (*peer)->failures()) {
    EXPECT_EQ(failure.find("FAILED: row"), std::string::npos) << (*peer)->output();
  }
}

}  // namespace
