#pragma once

#include <optional>
#include <string>

#include "platform/ui/Types.h"

// The partner-application promotion: whether its window is open, the banner,
// the popup's texts and the partner application's download link, by the
// kind of promotion the Hub sent (type 1: the partner's application store;
// other kinds have no content). The partner application's address scheme and
// its download link are the settings "PROMOTED_APP_SCHEME" and
// "PROMOTED_APP_DOWNLOAD_LINK"; without them nothing is opened or tested, and
// a line is logged. Main thread (the window test: any thread but the Hub
// queue before the record's first use).
class ORVThirdPartyPromoManager {
 public:
  ORVThirdPartyPromoManager() = delete;

  static constexpr const char* kPromotedAppSchemeKey = "PROMOTED_APP_SCHEME";
  static constexpr const char* kPromotedAppDownloadLinkKey = "PROMOTED_APP_DOWNLOAD_LINK";
  static constexpr int kPartnerStorePromotion = 1;

  // Whether the stored window is open now (the free-app promotion's rule).
  static bool checkIfPromoTime();
  // Type 1: whether the partner application can be opened (is installed).
  static bool checkIfAppIsInstalled();
  // Type 1: opens the partner application's download link outside.
  static void openDownloadLink();

  // The banner of the user's first preferred language.
  static ui::Image bannerImageForLanguage();
  static std::optional<std::string> bannerImageNameForLanguage(const std::string& language);
  // The popup has no title.
  static std::optional<std::string> titleTextForLanguage(const std::string& language);
  static std::optional<std::string> messageTextForLanguage(const std::string& language);
  static std::optional<std::string> actionButtonTextForLanguage(const std::string& language);
  // By exact language code, for every kind.
  static std::string cancelButtonTextForLanguage(const std::string& language);
  // No kind has an icon.
  static ui::Image thirdPartyAppIcon();
};
