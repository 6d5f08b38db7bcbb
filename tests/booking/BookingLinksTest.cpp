// The hotel-booking partner's links: a hotel's page by device and id, the
// label's parts and their escaping, the opening source consumed once, the
// stay dates of the current search against today in the device's time zone,
// the search around a map or the index page, missing settings, and the
// outside pages opened (partner search, rating page).
#include <cstdint>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "booking/BookingLinksFixture.h"
#include "booking/ORVBookingLinkText.h"
#include "booking/ORVHotelBookingLinkBuilder.h"
#include "booking/ORVHotelBookingSearchManager.h"
#include "booking/ORVLaunchOtherAppUtil.h"
#include "hub/ORVHubObjectController.h"
#include "hub/ORVHubUser.h"
#include "platform/base/Dates.h"
#include "platform/base/UserDefaults.h"
#include "platform/ui/Application.h"
#include "shell/ORVGuideConfigurationFactory.h"

namespace {

using bookingtest::BookingLinksTest;
using Builder = ORVHotelBookingLinkBuilder;

// The label joins the user's Hub id, the machine, the app name, the version and the hotel id with
// dashes. Without a Hub id the first part is empty but its dash stays, hence "label=-iPhone5%2C2".
// A unique id is written as "uniq123", a catalogue id as "orv456", and a missing id drops the last
// part together with its dash.
TEST_F(BookingLinksTest, HotelLinkByDeviceIdAndUser) {
  struct Case {
    const char* name;
    bool tablet;
    bool hubUser;
    std::optional<std::int64_t> id;
    bool unique;
    const char* expected;
  };
  const Case cases[] = {
      // Without a Hub id first: the later cases make the active user Hub user 500.
      {"no Hub id", false, false, 123, true,
       "http://m.booking.example/hotel/pt/porto-inn.html?aid=304142"
       "&label=-iPhone5%2C2-Orvane-1.0-uniq123"},
      {"tablet, unique id", true, true, 123, true,
       "http://www.booking.example/hotel/pt/porto-inn.html?aid=304142"
       "&label=500-iPhone5%2C2-Orvane-1.0-uniq123"},
      {"phone, catalogue id", false, true, 456, false,
       "http://m.booking.example/hotel/pt/porto-inn.html?aid=304142"
       "&label=500-iPhone5%2C2-Orvane-1.0-orv456"},
      {"no id", false, true, std::nullopt, true,
       "http://m.booking.example/hotel/pt/porto-inn.html?aid=304142"
       "&label=500-iPhone5%2C2-Orvane-1.0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.hubUser) {
      syncedActiveUser(0);
    } else {
      // Stops the test if a Hub user is already active, because the expected label with an empty
      // first part would then fail for a misleading reason.
      ASSERT_FALSE(facade()->activeUser() && facade()->activeUser()->hubID());
    }
    setTablet(c.tablet);
    Builder builder;
    EXPECT_EQ(builder.buildBookingUrlWithDataFromDBWithHotelIDIsUniqueID(
                  std::string("pt/porto-inn.html"), c.id, c.unique),
              c.expected);
  }
}

// Separates two kinds of failure. Without a hotel path only the hotel link fails and the nearby
// link still works; without an affiliate id or the address for the current device neither can be
// made. The address of a single space shows that blank text counts as missing.
TEST_F(BookingLinksTest, NoLinkWithoutPathOrSettings) {
  struct Case {
    const char* name;
    const char* extraKeys;
    bool tablet;
    std::optional<std::string> path;
    bool nearbyLink;  // the partner's search page can still be made
  };
  const Case cases[] = {
      {"no partner path", "", false, std::nullopt, true},
      {"empty partner path", "", false, std::string(), true},
      {"no affiliate id", "\"BOOKING_PARTNER_AFFILIATE_ID\": \"\"", false, std::string("h.html"),
       false},
      {"no mobile address on a phone", "\"BOOKING_PARTNER_MOBILE_URL\": \" \"", false,
       std::string("h.html"), false},
      {"no desktop address on a tablet", "\"BOOKING_PARTNER_DESKTOP_URL\": \"\"", true,
       std::string("h.html"), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    writeSettings(c.extraKeys);
    setTablet(c.tablet);
    Builder builder;
    builder.setBookingUrlOpeningSource(Builder::kBookHotels);
    // The hotel link is tried first and fails in each case, so the source is still set when the
    // nearby link is built. Swapping the two calls would no longer show that a failed hotel link
    // leaves it alone.
    EXPECT_EQ(builder.buildBookingUrlWithDataFromDBWithHotelIDIsUniqueID(c.path, 1, true),
              std::nullopt);
    EXPECT_EQ(
        builder.buildBookingUrlForNearbyHotelWithRadiusLatitudeLongitude(-1, -1, -1).has_value(),
        c.nearbyLink);
    // `hasPartner` is static and takes no builder, so it has to reach the same answer from the
    // settings and the device kind alone.
    EXPECT_EQ(Builder::hasPartner(), c.nearbyLink) << "rows to the partner show when it can open";
    // A link not made leaves the source for the next one.
    EXPECT_EQ(builder.bookingUrlOpeningSource(), c.nearbyLink ? 0 : Builder::kBookHotels);
  }
}

TEST_F(BookingLinksTest, OpeningSourceIsConsumedByTheNextLinkOnly) {
  setNow("2027-05-01T12:00:00Z");
  Builder builder;
  // Fixed dates replace any search, so the expected link depends only on the clock and these two
  // strings.
  builder.setSearchParametersSource([] {
    return ORVHotelStayDates{std::string("2027-05-05"), std::string("2027-05-06")};
  });
  builder.setBookingUrlOpeningSource(Builder::kBookHotels);
  EXPECT_EQ(builder.bookingUrlOpeningSource(), 1);
  // Passing -1 for all three values asks for the partner's index page instead of a search around a
  // point.
  const auto first = builder.buildBookingUrlForNearbyHotelWithRadiusLatitudeLongitude(-1, -1, -1);
  EXPECT_EQ(first,
            "http://m.booking.example/index.html?aid=304142&label=-iPhone5%2C2-Orvane-1.0"
            "-book_hotels&checkin_monthday=05&checkin_year_month=2027-05"
            "&checkout_monthday=06&checkout_year_month=2027-05");
  EXPECT_EQ(builder.bookingUrlOpeningSource(), 0);
  // The source was used up by the link above, so "-book_hotels" is gone. The stay dates are absent
  // for another reason: this method builds only the affiliate id and the label.
  EXPECT_EQ(builder.urlPartWithLabelAndAIDWithOptionalHotelIDString(std::nullopt),
            "aid=304142&label=-iPhone5%2C2-Orvane-1.0");

  builder.setBookingUrlOpeningSource(Builder::kShowPricesAvailabilityChecked);
  // The hotel part is passed with its own dash and comes after the source text, so the order is
  // version, source, hotel id.
  EXPECT_EQ(builder.urlPartWithLabelAndAIDWithOptionalHotelIDString(std::string("-uniq9")),
            "aid=304142&label=-iPhone5%2C2-Orvane-1.0-show_prices_availability_checked-uniq9");
  EXPECT_EQ(builder.bookingUrlOpeningSource(), 0);
}

// Six threads build 40 links each from one builder, 240 in all, and exactly one of them may carry
// the source. Reading and clearing it therefore has to be a single step; if they were separate,
// two threads could both read it before either cleared it.
TEST_F(BookingLinksTest, OpeningSourceGoesToOneLinkAmongThreads) {
  Builder builder;
  builder.setBookingUrlOpeningSource(Builder::kBookHotels);
  constexpr int kThreads = 6;
  constexpr int kLinksEach = 40;
  // Sized before the threads start, so each thread appends to its own inner vector and the outer
  // one never reallocates; the results need no lock.
  std::vector<std::vector<std::string>> links(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&builder, &links, t] {
      for (int i = 0; i < kLinksEach; ++i) {
        links[static_cast<std::size_t>(t)].push_back(
            builder
                .buildBookingUrlWithDataFromDBWithHotelIDIsUniqueID(std::string("h.html"), i, true)
                .value_or("none"));
      }
    });
  }
  // All threads are joined before anything is checked, so the counting below reads finished
  // vectors.
  for (auto& thread : threads) thread.join();
  int withSource = 0;
  for (const auto& each : links) {
    for (const auto& link : each) {
      // `rfind` with position 0 tests for a prefix. A link that couldn't be made was stored as
      // "none" and fails here.
      EXPECT_EQ(link.rfind("http://m.booking.example/hotel/h.html?aid=304142&label=-", 0), 0u);
      // Looking for "-uniq" right after the source also checks that the two parts are in the right
      // order.
      if (link.find("-book_hotels-uniq") != std::string::npos) ++withSource;
    }
  }
  EXPECT_EQ(withSource, 1);
  EXPECT_EQ(builder.bookingUrlOpeningSource(), 0);
}

// The position in the list is the code, so inserting a text in the middle would shift the codes
// after it. Codes outside 0 to 6 give the same text as 0.
TEST_F(BookingLinksTest, OpeningSourceTexts) {
  const std::vector<std::string> expected = {"no_url_opening_source",
                                             "book_hotels",
                                             "support_us",
                                             "url_cell_availability_not_checked",
                                             "show_prices_availability_not_checked",
                                             "url_cell_availability_checked",
                                             "show_prices_availability_checked"};
  for (std::int32_t code = 0; code < 7; ++code) {
    EXPECT_EQ(Builder::openingTypeEnumToString(code), expected[static_cast<std::size_t>(code)]);
  }
  EXPECT_EQ(Builder::openingTypeEnumToString(7), "no_url_opening_source");
  EXPECT_EQ(Builder::openingTypeEnumToString(-1), "no_url_opening_source");
}

// Dates are added only if both are present, the check-in can be read as a date and it isn't before
// today, where today is taken in the device's zone. At 22:30 UTC on 5 May it is 23:30 in Lisbon,
// still the 5th, so a check-in on the 5th counts; an hour later it is already the 6th there and
// the link stays as it was.
TEST_F(BookingLinksTest, StayDatesAgainstTodayInTheDeviceTimeZone) {
  struct Case {
    const char* name;
    const char* now;
    std::optional<std::string> checkIn;
    std::optional<std::string> checkOut;
    const char* added;  // "" when the link stays unchanged
  };
  // Day and month are sent separately, the day with two digits and the month together with its
  // year: 2027-05-05 becomes "05" and "2027-05".
  const char* const kMay5To6 =
      "&checkin_monthday=05&checkin_year_month=2027-05&checkout_monthday=06"
      "&checkout_year_month=2027-05";
  const Case cases[] = {
      {"a coming stay, the month equal to the day", "2027-05-01T12:00:00Z", "2027-05-05",
       "2027-05-06", kMay5To6},
      {"check-in today", "2027-05-05T22:30:00Z", "2027-05-05", "2027-05-06", kMay5To6},
      {"check-in yesterday", "2027-05-06T09:00:00Z", "2027-05-05", "2027-05-06", ""},
      // 23:30 UTC is already the next day in Lisbon (summer time, UTC+1).
      {"yesterday in Lisbon, today in UTC", "2027-05-05T23:30:00Z", "2027-05-05", "2027-05-06", ""},
      {"across a month", "2027-01-01T00:00:00Z", "2027-01-31", "2027-02-01",
       "&checkin_monthday=31&checkin_year_month=2027-01&checkout_monthday=01"
       "&checkout_year_month=2027-02"},
      {"no search", "2027-05-01T12:00:00Z", std::nullopt, std::nullopt, ""},
      {"no check-out", "2027-05-01T12:00:00Z", "2027-05-05", std::nullopt, ""},
      {"a check-in that is no date", "2027-05-01T12:00:00Z", "05.05.2027", "2027-05-06", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    setNow(c.now);
    Builder builder;
    builder.setSearchParametersSource([&c] { return ORVHotelStayDates{c.checkIn, c.checkOut}; });
    // The input is compared in full with the addition behind it, so a case that adds nothing also
    // proves that the link wasn't altered.
    EXPECT_EQ(
        builder.updateBookingURL("http://m.booking.example/hotel/h.html?aid=1&label=-x", true),
        std::string("http://m.booking.example/hotel/h.html?aid=1&label=-x") + c.added);
  }
  // A builder that was never given a source of stay dates has nothing to add and returns the link
  // unchanged.
  Builder withoutSearch;
  EXPECT_EQ(withoutSearch.updateBookingURL("http://a.example/?x", true), "http://a.example/?x");
}

// Unlike the builders made in the other tests, the shared one reads the shared search manager, as
// the fixture connects them in `resetSharedLinks`. The number of persons and the map id are part
// of the search but don't appear in the link.
TEST_F(BookingLinksTest, SharedLinksTakeTheStayOfTheSharedSearch) {
  setNow("2027-05-01T12:00:00Z");
  auto search = ORVHotelBookingSearchManager::sharedInstance();
  search->setSearchParameters(nlohmann::json{
      {"startDate", "2027-05-05"}, {"endDate", "2027-05-06"}, {"max_persons", 2}, {"mapId", 7}});
  EXPECT_EQ(Builder::sharedInstance()->updateBookingURL("http://a.example/?x", true),
            "http://a.example/?x&checkin_monthday=05&checkin_year_month=2027-05"
            "&checkout_monthday=06&checkout_year_month=2027-05");
  search->resetSearchParameters();
  // The same builder now adds nothing, so the search is read again for each link and not
  // remembered from the first.
  EXPECT_EQ(Builder::sharedInstance()->updateBookingURL("http://a.example/?x", true),
            "http://a.example/?x");
}

// The fixture's German number format, where the system has it, would turn 41.1496 into "41,149600"
// if the link were printed through the C locale. The expected text has a point and six decimals.
TEST_F(BookingLinksTest, NearbyLinkWritesCoordinatesWithAPointInAnyLocale) {
  setNow("2027-05-01T12:00:00Z");
  setTablet(true);
  Builder builder;
  EXPECT_EQ(builder.buildBookingUrlForNearbyHotelWithRadiusLatitudeLongitude(26, 41.1496, -8.6109),
            "http://www.booking.example/searchresults.html?aid=304142"
            "&label=-iPhone5%2C2-Orvane-1.0&latitude=41.149600&longitude=-8.610900&radius=26");
  // One value of -1 in any of the three places is enough to fall back to the index page, and then
  // the other two are left out as well. Longitude -1 counts as not given even beside a real
  // latitude.
  for (const auto& [radius, latitude, longitude] :
       std::vector<std::tuple<std::int64_t, double, double>>{
           {-1, 41.1, -8.6}, {25, -1, -8.6}, {25, 41.1, -1}}) {
    EXPECT_EQ(builder.buildBookingUrlForNearbyHotelWithRadiusLatitudeLongitude(radius, latitude,
                                                                               longitude),
              "http://www.booking.example/index.html?aid=304142&label=-iPhone5%2C2-Orvane-1.0");
  }
}

// Sizes are in metres and the result in whole kilometres. 30000 by 40000 has a diagonal of 50000,
// half of which is exactly 25 km. With 40002 the half is about 25.0008 km and becomes 26, where
// rounding to the nearest would give 25; even half a metre, from 1 by 0, becomes 1.
TEST_F(BookingLinksTest, RadiusIsHalfTheMercatorDiagonalRoundedUp) {
  struct Case {
    double width;
    double height;
    std::int64_t radius;
  };
  for (const Case& c : {Case{30000, 40000, 25}, Case{30000, 41000, 26}, Case{30000, 40002, 26},
                        Case{0, 0, 0}, Case{1, 0, 1}}) {
    EXPECT_EQ(ORVBookingLinkText::radiusKilometresForMercatorSize(c.width, c.height), c.radius)
        << c.width << " x " << c.height;
  }
}

TEST_F(BookingLinksTest, EscapeString) {
  struct Case {
    const char* text;
    const char* escaped;
  };
  // Escaping works on the bytes of the UTF-8 text, so the curly apostrophe turns into three
  // escapes and the accented e into two. The plain apostrophe, the star, the dash, the point, the
  // underscore and the tilde pass unchanged.
  const Case cases[] = {
      {"Orvane Porto", "Orvane%20Porto"},
      {"!\"();:@&=+$,/?%#[]", "%21%22%28%29%3B%3A%40%26%3D%2B%24%2C%2F%3F%25%23%5B%5D"},
      {"it\xE2\x80\x99s", "it%E2%80%99s"},
      {"a'b*c-d.e_f~g", "a'b*c-d.e_f~g"},
      {"Lisboa\xC3\xA9<>", "Lisboa%C3%A9%3C%3E"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(Builder::escapeString(c.text), c.escaped) << c.text;
}

TEST_F(BookingLinksTest, LabelEscapesNameDeviceAndVersion) {
  // Changed after `SetUp` and still expected in the label, so the machine name must not be fixed
  // before this point.
  machine_ = "Desk Top&1";
  writeSettings(
      "\"CFBundleDisplayName\": \"Orvane Porto\", \"CFBundleShortVersionString\": \"2.4 beta#1\"");
  Builder builder;
  // The parts are escaped one by one, while the dashes between them are written as they are.
  EXPECT_EQ(builder.urlPartWithLabelAndAIDWithOptionalHotelIDString(std::nullopt),
            "aid=304142&label=-Desk%20Top%261-Orvane%20Porto-2.4%20beta%231");
}

TEST_F(BookingLinksTest, PartnerSearchNearTheActiveMapWithoutMap) {
  setNow("2027-05-01T12:00:00Z");
  // The shared builder is used because the launch below takes its opening source and stay dates
  // from there; a local builder's source would never reach the link.
  auto builder = Builder::sharedInstance();
  ORVHotelBookingSearchManager::sharedInstance()->setSearchParameters(
      nlohmann::json{{"startDate", "2027-05-05"}, {"endDate", "2027-05-06"}});
  builder->setBookingUrlOpeningSource(Builder::kSupportUs);
  EXPECT_TRUE(ORVLaunchOtherAppUtil::launchHotelPartnerInSafari());
  EXPECT_EQ(lastOpenedURL(),
            "http://m.booking.example/index.html?aid=304142&label=-iPhone5%2C2-Orvane-1.0"
            "-support_us&checkin_monthday=05&checkin_year_month=2027-05"
            "&checkout_monthday=06&checkout_year_month=2027-05");
  EXPECT_EQ(builder->bookingUrlOpeningSource(), 0);

  writeSettings("\"BOOKING_PARTNER_AFFILIATE_ID\": \"\"");
  // Clears the URL opened above, so that the empty result below proves that the failed launch
  // opened nothing.
  ui::Application::sharedApplication().resetForTesting();
  EXPECT_FALSE(ORVLaunchOtherAppUtil::launchHotelPartnerInSafari());
  EXPECT_EQ(lastOpenedURL(), std::nullopt);
}

TEST_F(BookingLinksTest, PartnerSearchAroundTheActiveMap) {
  // Once a map is active, the link goes to the search page with the map's centre and a radius from
  // its size, instead of the index page used without a map. The 28.3 km are rounded up to 29, and
  // no dates follow because the fixture left the search empty.
  activateViennaMap();
  setTablet(true);
  Builder::sharedInstance()->setBookingUrlOpeningSource(Builder::kBookHotels);
  EXPECT_TRUE(ORVLaunchOtherAppUtil::launchHotelPartnerInSafari());
  // Vienna's mercator rectangle is about 44.5 km by 35 km: half its diagonal
  // is 28.3 km.
  EXPECT_EQ(lastOpenedURL(),
            "http://www.booking.example/searchresults.html?aid=304142"
            "&label=-iPhone5%2C2-Orvane-1.0-book_hotels&latitude=48.208500&longitude=16.373100"
            "&radius=29");
}

TEST_F(BookingLinksTest, RatingPageRecordsTheReview) {
  writeSettings("\"CFBundleShortVersionString\": \"2.4.1\"");
  setNow("2027-05-01T12:00:00Z");
  EXPECT_TRUE(ORVLaunchOtherAppUtil::launchAppStoreToRateApp("Rate-settings"));
  const std::string address = ORVGuideConfigurationFactory::ratingURI("Rate-settings");
  // Checked separately, since the comparison below would also hold if both addresses were empty or
  // malformed in the same way.
  EXPECT_EQ(address.rfind("https://", 0), 0u) << address;
  EXPECT_EQ(lastOpenedURL(), address);
  auto& defaults = base::UserDefaults::standard();
  EXPECT_EQ(defaults.doubleForKey("lastratingmsgdisplay"), 63113904000.0);
  EXPECT_EQ(defaults.doubleForKey("dateoflastappreview"),
            base::dates::toReferenceDate(*base::dates::parseIso8601("2027-05-01T12:00:00Z")));
  // The version "2.4.1" is kept as the number 2.4 in single precision. Widened to double, 2.4f
  // isn't equal to 2.4, so the expected value has to take the same route through float.
  EXPECT_EQ(defaults.doubleForKey("versionoflastappreview"), static_cast<double>(2.4f));
}

}  // namespace
