// The tours partner's links: the country site by locale, tours around a map
// on a phone and a search at its centre on a tablet, a place's page from the
// place table (the full 64-bit ids), the tracking value, and no links while
// the settings or the table are missing.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "booking/BookingLinksFixture.h"
#include "booking/ORVGetYourGuideLinks.h"
#include "booking/ORVLaunchOtherAppUtil.h"
#include "platform/ui/Application.h"

namespace {

using bookingtest::BookingLinksTest;
using Tours = ORVGetYourGuideLinks;
using ToursPartnerTest = BookingLinksTest;

// The links print a coordinate with six decimals, so these values show up as 41.149600 and
// -8.610900 in the expected strings.
constexpr device::Coordinate kPorto{41.1496, -8.6109};

// The whole locale picks the site, not its language alone: de_DE, de_AT and de_CH give three
// different domains, while a bare "de" falls back to .com just as en_US and pt_PT do.
TEST_F(ToursPartnerTest, DomainByLocale) {
  struct Case {
    const char* locale;
    const char* domain;
  };
  const Case cases[] = {{"de_DE", ".de"},    {"de_AT", ".at"},  {"de_CH", ".ch"},  {"es_ES", ".es"},
                        {"en_GB", ".co.uk"}, {"it_IT", ".it"},  {"nl_NL", ".nl"},  {"fr_FR", ".fr"},
                        {"de", ".com"},      {"en_US", ".com"}, {"pt_PT", ".com"}, {"", ".com"}};
  for (const Case& c : cases) EXPECT_EQ(Tours::gygDomainForLocale(c.locale), c.domain) << c.locale;
  EXPECT_EQ(Tours::gygDomainForCurrentLocale(), ".de");
}

// The phone radius is half the diagonal of the given extent, in kilometres and rounded up. 30000
// by 40000 has a diagonal of 50000, so the radius is 25; a height of 40002 makes the diagonal
// about 50001.6, half of it about 25.0008 km, and the radius 26. The tablet link carries no
// radius, so the size leaves no trace in it.
TEST_F(ToursPartnerTest, MapLinkOnPhoneAndTablet) {
  struct Case {
    const char* name;
    bool tablet;
    double width;
    double height;
    std::optional<std::string> referrer;
    const char* expected;
  };
  const Case cases[] = {
      {"phone", false, 30000, 40000, std::string("topplaces"),
       "https://www.tours.example.de/tours_around_me.php?lat=41.149600&lng=-8.610900&radius=25"
       "&partner_id=PX7Q&cmp=iPhone5%2C2-Orvane-1.0-topplaces"},
      {"phone, a diagonal just over 50 km", false, 30000, 40002, std::string("topplaces"),
       "https://www.tours.example.de/tours_around_me.php?lat=41.149600&lng=-8.610900&radius=26"
       "&partner_id=PX7Q&cmp=iPhone5%2C2-Orvane-1.0-topplaces"},
      {"phone, no referring view", false, 30000, 40000, std::nullopt,
       "https://www.tours.example.de/tours_around_me.php?lat=41.149600&lng=-8.610900&radius=25"
       "&partner_id=PX7Q&cmp=iPhone5%2C2-Orvane-1.0-"},
      {"tablet", true, 30000, 40000, std::string("topplaces"),
       "https://www.tours.example.de/?q=41.149600%2C-8.610900&partner_id=PX7Q"
       "&cmp=iPhone5%2C2-Orvane-1.0-topplaces"},
      {"tablet, no referring view", true, 30000, 40000, std::nullopt,
       "https://www.tours.example.de/?q=41.149600%2C-8.610900&partner_id=PX7Q"
       "&cmp=iPhone5%2C2-Orvane-1.0-"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Set on the phone rows as well, so that no row depends on the device the row before it chose.
    setTablet(c.tablet);
    EXPECT_EQ(
        Tours::gygURLForCenterMercatorSizeReferringViewIdent(kPorto, c.width, c.height, c.referrer),
        c.expected);
  }
}

// Centre and size come from the map here, not from arguments. The launch call takes no map at all
// and works on the active one, so the map has to be activated first.
TEST_F(ToursPartnerTest, ToursPageOfTheActiveMap) {
  auto map = activateViennaMap();
  EXPECT_EQ(Tours::gygURLForMapWithReferringViewIdent(*map, std::string("topplaces")),
            "https://www.tours.example.de/tours_around_me.php?lat=48.208500&lng=16.373100"
            "&radius=29&partner_id=PX7Q&cmp=iPhone5%2C2-Orvane-1.0-topplaces");
  setTablet(true);
  EXPECT_TRUE(ORVLaunchOtherAppUtil::launchGetYourGuideInSafari());
  // The launch names no referring view, so the tracking value ends in a bare hyphen.
  EXPECT_EQ(lastOpenedURL(),
            "https://www.tours.example.de/?q=48.208500%2C16.373100&partner_id=PX7Q"
            "&cmp=iPhone5%2C2-Orvane-1.0-");
}

TEST_F(ToursPartnerTest, PlaceLinksFromThePlaceTable) {
  struct Case {
    // Needs 64 bits: 4294794236 is above the signed 32-bit maximum of 2147483647, and cut to that
    // type it would turn into -173060, the id of the last row.
    std::int64_t id;
    std::optional<std::string> location;
  };
  const Case cases[] = {{54526, "2904"},
                        {84362, "2904"},
                        {158138, "2904"},
                        {4294794236, "2738"},
                        {12345, std::nullopt},
                        // The low 32 bits of the largest id must not match.
                        {4294794236 - 4294967296, std::nullopt}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(Tours::getYourGuideIDForPOIUniqueId(c.id), c.location);
    EXPECT_EQ(Tours::hasGYGURLForPOI(c.id), c.location.has_value());
    // The text form has to agree with the numeric one for known, unknown and negative ids alike.
    EXPECT_EQ(Tours::getYourGuideIDForPOIUniqueIdText(std::to_string(c.id)), c.location);
  }
  // The location number goes into both the path and the campaign name, while the place's own id
  // closes the tracking value.
  EXPECT_EQ(Tours::urlForPOI(54526),
            "https://www.tours.example.de/-l2904/?utm_source=orvane&utm_medium=partner"
            "&utm_campaign=zq_loc2904&partner_id=PX7Q&cmp=iPhone5%2C2-Orvane-1.0-uniq54526");
  EXPECT_EQ(Tours::urlForPOI(4294794236),
            "https://www.tours.example.de/-l2738/?utm_source=orvane&utm_medium=partner"
            "&utm_campaign=zq_loc2738&partner_id=PX7Q&cmp=iPhone5%2C2-Orvane-1.0-uniq4294794236");
  EXPECT_EQ(Tours::urlForPOI(std::nullopt), std::nullopt);
  // Text counts only if all of it is a number in range. A trailing letter or a leading space
  // refuses it, and twenty nines exceed the 64-bit maximum of 9223372036854775807, which must give
  // no id rather than a wrapped or clamped one.
  for (const char* text : {"", "54526x", " 54526", "abc", "99999999999999999999"}) {
    EXPECT_EQ(Tours::getYourGuideIDForPOIUniqueIdText(text), std::nullopt) << text;
  }
}

// The values come back already percent-encoded, with the comma of iPhone5,2 as %2C, and the links
// above hold them in just this form. Encoding them once more would turn %2C into %252C.
TEST_F(ToursPartnerTest, TrackingValues) {
  EXPECT_EQ(Tours::trackingParametersForGYGURLWithReferralIdent("topplaces"),
            "iPhone5%2C2-Orvane-1.0-topplaces");
  EXPECT_EQ(Tours::trackingParametersForGYGURLWithReferringViewIdent(""),
            "iPhone5%2C2-Orvane-1.0-");
  EXPECT_EQ(Tours::trackingParametersForGYGURLWithMapObjectUniqueID(4294794236),
            "iPhone5%2C2-Orvane-1.0-uniq4294794236");
  // The name is changed after earlier calls have used the old one, so a name kept from the first
  // call would fail here. Its space must come out as %20.
  writeSettings("\"CFBundleDisplayName\": \"Orvane Porto\"");
  EXPECT_EQ(Tours::trackingParametersForGYGURLWithMapObjectUniqueID(1),
            "iPhone5%2C2-Orvane%20Porto-1.0-uniq1");
}

TEST_F(ToursPartnerTest, NoLinksWithoutSettingsOrTable) {
  for (const char* keys : {"\"TOURS_PARTNER_HOST_STEM\": \"\"", "\"TOURS_PARTNER_ID\": \"\""}) {
    SCOPED_TRACE(keys);
    // One key is changed per pass, and either is enough to stop map links and place links, even
    // for 54526, which the table knows.
    writeSettings(keys);
    EXPECT_EQ(Tours::gygURLForCenterMercatorSizeReferringViewIdent(kPorto, 1, 1, std::nullopt),
              std::nullopt);
    EXPECT_EQ(Tours::urlForPOI(54526), std::nullopt);
    EXPECT_FALSE(Tours::hasGYGURLForPOI(54526));
    EXPECT_FALSE(Tours::hasPartner());
  }
  // Brings the partner back, so that the failed lookups below can only come from the removed
  // table.
  writeSettings("");
  EXPECT_TRUE(Tours::hasPartner());
  std::filesystem::remove(resourcesDirectory() + "/tours_partner_places.json");
  EXPECT_EQ(Tours::getYourGuideIDForPOIUniqueId(54526), std::nullopt);
  EXPECT_FALSE(Tours::hasGYGURLForPOI(54526));
  // Without an active map there is no tours page to open.
  EXPECT_FALSE(ORVLaunchOtherAppUtil::launchGetYourGuideInSafari());
  // Looks at the application's own record as well, since the launch could answer false and still
  // have opened something.
  EXPECT_TRUE(ui::Application::sharedApplication().openedURLs().empty());
}

}  // namespace
