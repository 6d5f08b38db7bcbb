/*
 * Puts the process into a known state for the booking link tests and restores it afterwards. Much
 * of what the links depend on is global: ICU's locale and time zone, the C library's number
 * format, the clock, the shared application and the shared link objects. `SetUp` saves the three
 * locale and zone settings before replacing them, and `TearDown` puts them back before the base
 * fixture ends. The remaining helpers change one input each, such as the settings, the device
 * kind, the time or the active map.
 */
#include "booking/BookingLinksFixture.h"

#include <clocale>
#include <filesystem>

#include "booking/ORVHotelBookingLinkBuilder.h"
#include "booking/ORVHotelBookingSearchManager.h"
#include "catalogue/lists/ORVMapDatabasePool.h"
#include "catalogue/model/ORVMap.h"
#include "citygen/MapDatabaseWriter.h"
#include "platform/base/Dates.h"
#include "platform/base/Files.h"
#include "platform/ui/Application.h"
#include "support/BuildPaths.h"

namespace bookingtest {

namespace {

// Members without the enclosing braces, so that `writeSettings` can append more of them.
constexpr const char* kPartnerSettings =
    "\"BOOKING_PARTNER_DESKTOP_URL\": \"http://www.booking.example/\", "
    "\"BOOKING_PARTNER_MOBILE_URL\": \"http://m.booking.example\", "
    "\"BOOKING_PARTNER_AFFILIATE_ID\": \"304142\", "
    "\"BOOKING_PARTNER_NAME\": \"Booking Example\", "
    "\"TOURS_PARTNER_HOST_STEM\": \"www.tours.example\", "
    "\"TOURS_PARTNER_ID\": \"PX7Q\"";

}  // namespace

BookingLinksTest::BookingLinksTest() {
  machine_ = "iPhone5,2";
}

void BookingLinksTest::SetUp() {
  FacadeTest::SetUp();
  writeSettings("");
  std::error_code error;
  std::filesystem::copy_file(std::string(ORV_SOURCE_DIR) + "/resources/tours_partner_places.json",
                             resourcesDirectory() + "/tours_partner_places.json", error);
  ASSERT_FALSE(error) << error.message();
  previousLocale_ = icu::Locale::getDefault();
  UErrorCode status = U_ZERO_ERROR;
  icu::Locale::setDefault(icu::Locale("de_DE"), status);
  ASSERT_TRUE(U_SUCCESS(status));
  previousZone_ = icu::TimeZone::createDefault();
  icu::TimeZone::adoptDefault(icu::TimeZone::createTimeZone("Europe/Lisbon"));
  // A null locale only queries the current one. The returned text may be overwritten by the next
  // `setlocale`, so it is copied into a string first.
  const char* numbers = std::setlocale(LC_NUMERIC, nullptr);
  previousNumbers_ = numbers ? numbers : "C";
  std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
  clockOverride_.emplace(clock_);
  resetSharedLinks();
  ui::Application::sharedApplication().resetForTesting();
  setTablet(false);
}

void BookingLinksTest::TearDown() {
  resetSharedLinks();
  ORVMapDatabasePool::sharedInstance()->setActiveMap(nullptr);
  setTablet(false);
  ui::Application::sharedApplication().resetForTesting();
  clockOverride_.reset();
  std::setlocale(LC_NUMERIC, previousNumbers_.c_str());
  // The pointer is null if `SetUp` stopped before saving the zone. ICU owns the zone once it is
  // adopted, so the member is cleared and must not be deleted here.
  if (previousZone_) icu::TimeZone::adoptDefault(previousZone_);
  previousZone_ = nullptr;
  UErrorCode status = U_ZERO_ERROR;
  icu::Locale::setDefault(previousLocale_, status);
  FacadeTest::TearDown();
}

void BookingLinksTest::resetSharedLinks() {
  ORVHotelBookingSearchManager::sharedInstance()->resetSearchParameters();
  const auto builder = ORVHotelBookingLinkBuilder::sharedInstance();
  builder->setBookingUrlOpeningSource(ORVHotelBookingLinkBuilder::kNoOpeningSource);
  builder->setSearchParametersSource(ORVHotelBookingLinkBuilder::searchManagerStayDates);
}

void BookingLinksTest::writeSettings(const std::string& extraKeys) {
  writeInfo("com.orvane.citymaps",
            std::string(kPartnerSettings) + (extraKeys.empty() ? "" : ", " + extraKeys));
}

void BookingLinksTest::setTablet(bool tablet) {
  ui::Application::sharedApplication().setUserInterfaceIdiom(
      tablet ? ui::UserInterfaceIdiom::Pad : ui::UserInterfaceIdiom::Phone);
}

void BookingLinksTest::setNow(const std::string& iso8601) {
  const auto seconds = base::dates::parseIso8601(iso8601);
  // A failed assertion leaves only this helper; the calling test goes on with the clock unchanged.
  ASSERT_TRUE(seconds) << iso8601;
  clock_.setNow(*seconds);
}

std::shared_ptr<ORVMap> BookingLinksTest::activateViennaMap() {
  citygen::MapConfig config;
  config.center = {48.2085, 16.3731};
  config.northWest = {48.33, 16.18};
  config.southEast = {48.12, 16.58};
  config.minZoom = 10;
  config.maxZoom = 18;
  config.stylesheetName = "orvane";
  config.stylesheetCreatedAt = 0;
  base::files::createDirectories(ORVMap::mapsDirectoryPath());
  const auto written = citygen::MapDatabaseWriter::write(
      base::files::join(ORVMap::mapsDirectoryPath(), "vienna.orvdb"), config);
  // `EXPECT` is needed because the fatal `ASSERT` macros can't be used in a function that returns
  // a value.
  EXPECT_TRUE(written.ok()) << written.error();
  auto map = std::make_shared<ORVMap>();
  map->setMapId(7);
  map->setFileName(std::string("vienna.orvdb"));
  ORVMapDatabasePool::sharedInstance()->setActiveMap(map);
  return map;
}

std::optional<std::string> BookingLinksTest::lastOpenedURL() {
  const auto& urls = ui::Application::sharedApplication().openedURLs();
  if (urls.empty()) return std::nullopt;
  return urls.back();
}

}  // namespace bookingtest
