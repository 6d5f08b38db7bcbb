#pragma once

#include <string>

// Per-edition constants of the build: the catalogue file name and the
// identifiers of the two analytics services. Class operations only; each reads
// ORVAppType::appType() (and so throws ORVConfigurationError where it does).
// Any thread; nothing of its own is cached (the edition is cached by ORVAppType).
class ORVAppConfigurationFactory {
 public:
  ORVAppConfigurationFactory() = delete;

  // File name of the downloadable-maps catalogue: "LumivoDownloadList_60.sqlite"
  // in editions 0 and 1, "RevedEzoraderOdir_60.irizuz" in the guide editions.
  // The file ships in the application package and is copied to the storage
  // directory at start-up.
  static std::string mapListDownloadFile();
  // The web-analytics property id ("UA-" eight digits "-" one digit): one for
  // beta builds of editions 0/1, one for beta guide builds, and in release
  // builds one each for edition 0, edition 1 and the guide editions.
  static std::string webAnalyticsTrackingID();
  // The event-analytics project token (32 lower-case hex characters): one for
  // every beta build, one for release editions 0 and 1, one for release guides.
  static std::string eventAnalyticsTrackingID();

  // The constants themselves, for tests and tools.
  static constexpr const char* kMultiCityCatalogueFile = "LumivoDownloadList_60.sqlite";
  static constexpr const char* kGuideCatalogueFile = "RevedEzoraderOdir_60.irizuz";
};
