/*
 * Answers each question by asking ORVAppType for the running edition and the beta flag and picking
 * one of the constants from the result. Nothing is stored here, so an edition that cannot be
 * determined surfaces as the exception from ORVAppType on each call.
 */
#include "shell/ORVAppConfigurationFactory.h"

#include "shell/ORVAppType.h"

namespace {

// Analytics identifiers of the builds. They are write-only project ids of the
// two analytics services, not secrets.
constexpr const char* kWebAnalyticsBetaMultiCity = "UA-48213907-3";
constexpr const char* kWebAnalyticsBetaGuide = "UA-48213907-4";
constexpr const char* kWebAnalyticsEdition0 = "UA-48213907-1";
constexpr const char* kWebAnalyticsEdition1 = "UA-48213907-2";
constexpr const char* kWebAnalyticsGuide = "UA-48213907-5";

constexpr const char* kEventAnalyticsBeta = "5d0b2c8e4f6a41b39e07c2d1a8f3b6e4";
constexpr const char* kEventAnalyticsMultiCity = "a3f19c0e7b2d4e58961c3f0a2b7d8e15";
constexpr const char* kEventAnalyticsGuide = "e81c6d2f09a4473bb5d0f2c19e8a7b36";

}  // namespace

std::string ORVAppConfigurationFactory::mapListDownloadFile() {
  return ORVAppType::isGuideApp() ? kGuideCatalogueFile : kMultiCityCatalogueFile;
}

std::string ORVAppConfigurationFactory::webAnalyticsTrackingID() {
  std::int32_t edition = ORVAppType::appType();
  bool guide = ORVAppType::isGuideApp();
  if (ORVAppType::isBetaVersion())
    return guide ? kWebAnalyticsBetaGuide : kWebAnalyticsBetaMultiCity;
  if (guide) return kWebAnalyticsGuide;
  // Only editions 0 and 1 reach this line, since guide covers every other number.
  return edition == 1 ? kWebAnalyticsEdition1 : kWebAnalyticsEdition0;
}

std::string ORVAppConfigurationFactory::eventAnalyticsTrackingID() {
  // Tested before the edition, so a beta guide build reports to the shared beta project, not to
  // the guide one.
  if (ORVAppType::isBetaVersion()) return kEventAnalyticsBeta;
  return ORVAppType::isGuideApp() ? kEventAnalyticsGuide : kEventAnalyticsMultiCity;
}
