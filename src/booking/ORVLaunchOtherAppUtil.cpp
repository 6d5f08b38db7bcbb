/*
 * Opens pages outside the app: the hotel partner's, the tours partner's and the store page for
 * rating. The two partner launches take the active map, have a link builder make an address from
 * it and pass that through one helper, which logs a missing address and reports false. The rating
 * launch also records in the user defaults when and for which app version it was called.
 */
#include "booking/ORVLaunchOtherAppUtil.h"

#include <charconv>
#include <optional>

#include "booking/ORVBookingLinkText.h"
#include "booking/ORVGetYourGuideLinks.h"
#include "booking/ORVHotelBookingLinkBuilder.h"
#include "catalogue/lists/ORVMapDatabasePool.h"
#include "catalogue/model/ORVMap.h"
#include "platform/base/Dates.h"
#include "platform/base/Log.h"
#include "platform/base/UserDefaults.h"
#include "platform/ui/Application.h"
#include "shell/ORVApplicationBundle.h"
#include "shell/ORVGuideConfigurationFactory.h"

namespace {

constexpr const char* kLaunchLog = "booking.launch";

bool launchOpen(const std::optional<std::string>& url, const char* what) {
  if (!url) {
    base::logInfo(kLaunchLog) << "no " << what << ": the partner's settings are not set";
    return false;
  }
  return ui::Application::sharedApplication().openURL(*url);
}

// The leading number of a version text ("2.4.1" -> 2.4), 0 without one.
double launchLeadingNumber(const std::string& text) {
  // Blanks are skipped by hand because from_chars accepts none. The scan then takes a sign,
  // digits, one point and more digits, so "2.4.1" stops at the second point and leaves "2.4".
  std::size_t start = text.find_first_not_of(" \t");
  if (start == std::string::npos) return 0;
  std::size_t end = start;
  if (end < text.size() && (text[end] == '-' || text[end] == '+')) ++end;
  while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
  if (end < text.size() && text[end] == '.') {
    ++end;
    while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
  }
  // from_chars takes a leading minus but rejects a plus, so the plus is dropped before parsing.
  if (text[start] == '+') ++start;
  // On failure from_chars leaves this untouched, so a text such as "beta" or a lone "-" gives 0.
  double value = 0;
  std::from_chars(text.data() + start, text.data() + end, value);
  return value;
}

}  // namespace

bool ORVLaunchOtherAppUtil::launchHotelPartnerInSafari() {
  const auto map = ORVMapDatabasePool::sharedInstance()->activeMap();
  // Without an active map these -1 values go to the link builder as they are; the launch goes on,
  // unlike that of the tours page, which stops.
  std::int64_t radius = -1;
  double latitude = -1;
  double longitude = -1;
  if (map) {
    // The centre first: reading it brings in the bounds of a map that has
    // none yet.
    const auto center = map->center();
    latitude = center.latitude;
    longitude = center.longitude;
    const auto rect = map->mercatorRect();
    radius = ORVBookingLinkText::radiusKilometresForMercatorSize(rect.size.width, rect.size.height);
  }
  return launchOpen(
      ORVHotelBookingLinkBuilder::sharedInstance()
          ->buildBookingUrlForNearbyHotelWithRadiusLatitudeLongitude(radius, latitude, longitude),
      "hotel partner page");
}

bool ORVLaunchOtherAppUtil::launchAppStoreToRateApp(const std::string& screen) {
  const std::string address = ORVGuideConfigurationFactory::ratingURI(screen);
  auto& defaults = base::UserDefaults::standard();
  defaults.setDouble(kLastRatingShownKey, kDistantFuture);
  auto& application = ui::Application::sharedApplication();
  // An empty address or one the system cannot open ends the chain early, and the result is false.
  const bool opened =
      !address.empty() && application.canOpenURL(address) && application.openURL(address);
  // The date and version are stored whether or not the page opened; `opened` only affects the
  // return value.
  defaults.setDouble(kLastAppReviewDateKey, base::dates::toReferenceDate(base::dates::now()));
  const std::string version =
      ORVApplicationBundle::stringForInfoDictionaryKey("CFBundleShortVersionString").value_or("");
  // The value is narrowed to float precision before it is stored: 2.4 comes back as about
  // 2.4000001, so code comparing against it must narrow its own number the same way.
  defaults.setDouble(kLastReviewVersionKey,
                     static_cast<double>(static_cast<float>(launchLeadingNumber(version))));
  return opened;
}

bool ORVLaunchOtherAppUtil::launchGetYourGuideInSafari() {
  const auto map = ORVMapDatabasePool::sharedInstance()->activeMap();
  if (!map) {
    base::logInfo(kLaunchLog) << "no tours partner page: there is no active map";
    return false;
  }
  return launchOpen(ORVGetYourGuideLinks::gygURLForMapWithReferringViewIdent(*map, std::nullopt),
                    "tours partner page");
}
