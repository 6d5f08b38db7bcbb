#pragma once

#include <string>

// Opens outside pages in the outside browser (through the application's URL
// opener): the hotel partner's search near the active map, the store's rating
// page of the running edition, and the tours partner's page of the active
// map. Each answers whether a page was handed to the opener (false while the
// partner's settings are unset or the opener refuses it). Class operations,
// main thread.
class ORVLaunchOtherAppUtil {
 public:
  ORVLaunchOtherAppUtil() = delete;

  static constexpr const char* kLastRatingShownKey = "lastratingmsgdisplay";
  static constexpr const char* kLastAppReviewDateKey = "dateoflastappreview";
  static constexpr const char* kLastReviewVersionKey = "versionoflastappreview";
  // The platform's distant future, in seconds since the reference date.
  static constexpr double kDistantFuture = 63113904000.0;

  // The partner's hotel search around the active map (radius: half its
  // mercator diagonal in whole km, rounded up), or its index page without
  // one; consumes the hotel links' opening source.
  static bool launchHotelPartnerInSafari();
  // The rating page for the screen `screen` ("Rate-settings"); records that
  // the user was sent to rate this version, so the rating prompt stays away.
  static bool launchAppStoreToRateApp(const std::string& screen);
  // The tours partner's page of the active map, without referring view.
  static bool launchGetYourGuideInSafari();
};
