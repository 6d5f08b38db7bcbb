/*
 * Answers what the partner-application promotion shows and opens, choosing by the promotion type
 * held in the Hub's shared record. The type is read afresh for each question, so a record that
 * changes between two calls can change the answers. Only type 1 has a banner, a message, an action
 * and a link; the window test and the cancel text ignore the type.
 */
#include "booking/ORVThirdPartyPromoManager.h"

#include "hub/ORVHubPromoWindow.h"
#include "platform/base/Log.h"
#include "platform/ui/Application.h"
#include "platform/ui/ImageNamed.h"
#include "shell/ORVApplicationBundle.h"
#include "shell/ORVDeviceInformationSingleton.h"

namespace {

constexpr const char* kThirdPartyPromoLog = "booking.promo";

std::int32_t promotionType() {
  return ORVHubThirdPartyPromo::sharedInstance()->values().promotype;
}

bool isPartnerStorePromotion() {
  return promotionType() == ORVThirdPartyPromoManager::kPartnerStorePromotion;
}

// A setting of the information file; nothing (and a logged line) when unset.
std::optional<std::string> promoSetting(const char* key) {
  auto value = ORVApplicationBundle::stringForInfoDictionaryKey(key);
  // An empty setting counts as unset, so callers that get a value can use it without testing its
  // length.
  if (!value || value->empty()) {
    base::logInfo(kThirdPartyPromoLog) << key << " is not set: the partner promotion skips it";
    return std::nullopt;
  }
  return value;
}

}  // namespace

bool ORVThirdPartyPromoManager::checkIfPromoTime() {
  return ORVHubThirdPartyPromo::sharedInstance()->isPromoTime();
}

bool ORVThirdPartyPromoManager::checkIfAppIsInstalled() {
  // The type is tested before the setting, so other kinds don't log a line about an unset scheme.
  if (!isPartnerStorePromotion()) return false;
  auto scheme = promoSetting(kPromotedAppSchemeKey);
  if (!scheme) return false;
  // The setting may name the scheme alone ("partner") or its address.
  if (scheme->find(':') == std::string::npos) *scheme += "://";
  return ui::Application::sharedApplication().canOpenURL(*scheme);
}

void ORVThirdPartyPromoManager::openDownloadLink() {
  if (!isPartnerStorePromotion()) return;
  if (const auto link = promoSetting(kPromotedAppDownloadLinkKey)) {
    ui::Application::sharedApplication().openURL(*link);
  }
}

ui::Image ORVThirdPartyPromoManager::bannerImageForLanguage() {
  const auto name =
      bannerImageNameForLanguage(ORVDeviceInformationSingleton::currentUserLanguageString());
  // Without a name, as for types other than 1, the result is an empty image.
  return name ? ui::imageNamed(*name) : ui::Image();
}

std::optional<std::string> ORVThirdPartyPromoManager::bannerImageNameForLanguage(
    const std::string&) {
  if (!isPartnerStorePromotion()) return std::nullopt;
  return "appfire_banner";
}

std::optional<std::string> ORVThirdPartyPromoManager::titleTextForLanguage(const std::string&) {
  return std::nullopt;
}

std::optional<std::string> ORVThirdPartyPromoManager::messageTextForLanguage(const std::string&) {
  if (!isPartnerStorePromotion()) return std::nullopt;
  return "Want great paid apps for Free? Download Appsfire now!";
}

std::optional<std::string> ORVThirdPartyPromoManager::actionButtonTextForLanguage(
    const std::string&) {
  if (!isPartnerStorePromotion()) return std::nullopt;
  return "Download";
}

// Codes are compared whole: "de" gives the German text, but "de-AT" falls through to the English
// one.
std::string ORVThirdPartyPromoManager::cancelButtonTextForLanguage(const std::string& language) {
  if (language == "de") return "Nein danke";
  if (language == "fr") return "Non merci";
  if (language == "it") return "No, grazie";
  if (language == "es") return "No, gracias";
  if (language == "pt" || language == "pt-PT") return "Não, obrigado.";
  if (language == "ja") return "いらない";
  return "No thanks";
}

ui::Image ORVThirdPartyPromoManager::thirdPartyAppIcon() {
  return ui::Image();
}
