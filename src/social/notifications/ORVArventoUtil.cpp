/*
 * Decides whether the active user is offered the opt-in page, then builds its address and presents
 * it. The request enters at showOptInScreenIfRequiredFromSourceWithCustomURLString, which takes
 * the page from a user feature or from the caller, passes it through the host check and the
 * address builder, and hands the result to the browser. The class holds no state of its own: the
 * popup rules read the user's features afresh and compare two start counters kept in the user
 * defaults. The first popup stores the counter from which the second one is measured.
 */
#include "social/notifications/ORVArventoUtil.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <map>
#include <memory>
#include <string_view>

#include "catalogue/lists/ORVMapManager.h"
#include "catalogue/model/ORVMap.h"
#include "hub/ORVHubObjectController.h"
#include "hub/ORVHubSyncPolicyController.h"
#include "hub/ORVHubUser.h"
#include "hub/OrvHubCommunicationModel.h"
#include "platform/base/Log.h"
#include "platform/base/UserDefaults.h"
#include "platform/ui/Application.h"
#include "platform/ui/Window.h"
#include "shell/ORVApplicationBundle.h"
#include "shell/ORVDeviceInformationSingleton.h"
#include "shell/ui/ORVUINavigationController.h"
#include "social/notifications/ORVArventoWebBrowserViewController.h"

namespace {

constexpr const char* kArventoLog = "social.optin";

std::string arventoLowerCase(std::string text) {
  // The cast to unsigned char matters: std::tolower is undefined for a negative char, which a byte
  // above 0x7F can be.
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

bool arventoIsTablet() {
  return ui::Application::sharedApplication().userInterfaceIdiom() == ui::UserInterfaceIdiom::Pad;
}

// The active user's flags; none while there is no active user.
std::map<std::string, ORVHubUserFeature> arventoFeatures() {
  const auto user = ORVHubObjectController::sharedInstance()->activeUser();
  // With an empty map each lookup by key fails, so a missing user needs no special case in the
  // callers.
  if (!user) return {};
  return user->features();
}

bool arventoHas(const std::map<std::string, ORVHubUserFeature>& features, const char* key) {
  return features.count(key) > 0;
}

std::optional<std::int64_t> arventoNumber(const std::map<std::string, ORVHubUserFeature>& features,
                                          const char* key) {
  // Nothing comes back both for a missing flag and for a flag without a number; callers that must
  // tell the two apart also ask arventoHas.
  const auto found = features.find(key);
  return found == features.end() ? std::nullopt : found->second.numberValue;
}

std::optional<std::string> arventoText(const std::map<std::string, ORVHubUserFeature>& features,
                                       const char* key) {
  const auto found = features.find(key);
  return found == features.end() ? std::nullopt : found->second.stringValue;
}

bool arventoIsHex(char c) {
  return std::isxdigit(static_cast<unsigned char>(c)) != 0;
}

}  // namespace

bool ORVArventoUtil::showOptInScreenIfRequiredFromSourceWithCustomURLString(
    int source, const std::optional<std::string>& customURL) {
  if (arventoIsTablet()) return false;
  std::optional<std::string> page;
  switch (source) {
    case kSourceAppStart:
      if (isUserQualifiedForPopup()) {
        // The two popups exclude each other: the first needs the shown flag to be absent, the
        // second needs its number to be 1.
        if (shouldShowFirstArventoPopup()) {
          page = arventoText(arventoFeatures(), kFeatureShowOptIn);
          // The second popup counts its starts from this one.
          auto& defaults = base::UserDefaults::standard();
          defaults.setInteger(kFirstAppearanceStartKey, defaults.integerForKey(kAppStartsKey));
        } else if (shouldShowSecondArventoPopup()) {
          // This one flag carries both parts of the second offer: its text is the page and its
          // number is the count of starts to wait.
          page = arventoText(arventoFeatures(), kFeatureShowSecondOptIn);
        }
      }
      break;
    case kSourceNotification:
    case kSourceNotificationList:
      // The notification sources have no feature rule here. The caller's address still has to pass
      // the host check in the builder below.
      page = customURL;
      break;
    case kSourceSideMenu:
      if (isUserQualifiedForDrawerOptIn()) {
        page = arventoText(arventoFeatures(), kFeatureShowOptInDrawer);
      }
      break;
    default:
      return false;
  }
  if (!page || page->empty()) return false;
  const auto url = buildOptInURLWithParametersWithURLStringWithTrigger(*page, source);
  if (!url) return false;
  return showArventoOptInScreenActionWithURLSyncAfterClose(*url, true);
}

bool ORVArventoUtil::isUserQualifiedForPopup() {
  const auto features = arventoFeatures();
  const auto shown = arventoNumber(features, kFeatureOptInShown);
  // One showing leaves room for the second popup; from two on the user is not asked again. A flag
  // without a number does not count as shown twice.
  const bool shownTwice = arventoHas(features, kFeatureOptInShown) && shown && *shown > 1;
  return arventoHas(features, kFeatureShowOptIn) && !shownTwice &&
         !arventoHas(features, kFeatureArvento) && !arventoIsTablet();
}

bool ORVArventoUtil::shouldShowFirstArventoPopup() {
  // This is also true without an active user, so it is asked after isUserQualifiedForPopup, which
  // requires the opt-in flag.
  return !arventoHas(arventoFeatures(), kFeatureOptInShown);
}

bool ORVArventoUtil::shouldShowSecondArventoPopup() {
  const auto features = arventoFeatures();
  // A shown flag without a number gives 0 and stops here. As its presence also rules out the first
  // popup, neither is then due.
  if (arventoNumber(features, kFeatureOptInShown).value_or(0) != 1) return false;
  if (!arventoHas(features, kFeatureShowSecondOptIn)) return false;
  const auto& defaults = base::UserDefaults::standard();
  // With the first popup at start 5 and a flag number of 3, start 7 gives 2 and is too early,
  // while start 8 gives 3 and is due. A flag without a number counts as 0.
  const std::int64_t startsSince =
      defaults.integerForKey(kAppStartsKey) - defaults.integerForKey(kFirstAppearanceStartKey);
  return startsSince >= arventoNumber(features, kFeatureShowSecondOptIn).value_or(0);
}

bool ORVArventoUtil::willArventoOptInPopopAppear() {
  // Only predicts: it opens nothing and leaves the start counters alone, so it can be asked before
  // the popup is requested.
  return isUserQualifiedForPopup() &&
         ORVHubSyncPolicyController::sharedInstance()->netStatus() !=
             ORVHubSyncPolicyController::kNetNotReachable &&
         (shouldShowFirstArventoPopup() || shouldShowSecondArventoPopup());
}

bool ORVArventoUtil::isUserQualifiedForDrawerOptIn() {
  if (!isCurrentDeviceLanguageSupported()) return false;
  const auto features = arventoFeatures();
  return !arventoHas(features, kFeatureArvento) && arventoHas(features, kFeatureShowOptInDrawer);
}

bool ORVArventoUtil::isCurrentDeviceLanguageSupported() {
  static const std::vector<std::string> kSupported = {"en", "de"};
  // An empty language, returned when the device lists none, is not in the list and counts as
  // unsupported.
  const std::string language = currentDeviceLanguage();
  return std::find(kSupported.begin(), kSupported.end(), language) != kSupported.end();
}

std::string ORVArventoUtil::currentDeviceLanguage() {
  const auto languages = ORVDeviceInformationSingleton::preferredLanguages();
  return languages.empty() ? std::string() : languages.front();
}

std::optional<std::string> ORVArventoUtil::buildOptInURLWithParametersWithURLStringWithTrigger(
    const std::string& url, int trigger) {
  // This check must stay ahead of the lines that append the token, so that a refused address never
  // receives it.
  if (!isAllowedOptInAddress(url)) {
    base::logError(kArventoLog) << "the opt-in page " << addressWithoutQuery(url)
                                << " is not opened: the Hub token goes only to https addresses "
                                   "of the Hub's host or of "
                                << kOptInHostsKey;
    return std::nullopt;
  }
  std::string text = url;
  // An address ending in "page?a=1" is continued with "&", one ending in "page" with "?". The
  // token text follows directly, without a parameter name written here.
  text += url.find('?') != std::string::npos ? "&" : "?";
  text += OrvHubCommunicationModel::sharedInstance()->getTokenString();
  text += "&language=" + currentDeviceLanguage();
  text += "&appName=" +
          ORVApplicationBundle::stringForInfoDictionaryKey("CFBundleDisplayName").value_or("");
  text +=
      "&appVersion=" +
      ORVApplicationBundle::stringForInfoDictionaryKey("CFBundleShortVersionString").value_or("");
  ORVMapManager maps;
  // The new manager is loaded from the database before its maps are read. Maps 3 and 7 give "3,7";
  // without maps the parameter is sent empty.
  maps.reloadDLMapsDataFromDB();
  std::string mapIds;
  for (const auto& map : maps.mapsArray()) {
    if (!mapIds.empty()) mapIds += ",";
    mapIds += std::to_string(map->mapId());
  }
  text += "&mapId=" + mapIds;
  text += "&source=" + std::to_string(trigger);
  // Escaping comes last and covers the whole text, so a blank in the application's name becomes
  // "%20".
  return percentEscapedURLText(text);
}

bool ORVArventoUtil::showArventoOptInScreenActionWithURLSyncAfterClose(const std::string& url,
                                                                       bool syncAfterClose) {
  auto browser = ORVWebBrowserViewController::webBrowserForURITitleSyncAfterClose<
      ORVArventoWebBrowserViewController>(url, "", syncAfterClose);
  browser->setIsToolBarHidden(true);
  browser->setModalPresentationStyle(ui::ModalPresentationStyle::FormSheet);
  auto navigation = std::make_shared<ORVUINavigationController>(browser);
  navigation->setToolbarHidden(true);
  ui::Window* window = ui::Application::sharedApplication().keyWindow();
  const auto root = window ? window->rootViewController() : nullptr;
  if (!root) {
    base::logError(kArventoLog)
        << "the opt-in page is not opened: there is no screen to show it on";
    return false;
  }
  root->presentViewControllerAnimatedCompletion(navigation, true, nullptr);
  // The call above returns no result, so the presented controller is compared to learn whether the
  // page really came up. The event is sent after this test and so counts only pages that were
  // shown.
  if (root->presentedViewController() != navigation) {
    base::logError(kArventoLog) << "the opt-in page is not opened: another screen is shown";
    return false;
  }
  if (const auto analytics = ORVWebBrowserViewController::analytics()) {
    analytics->trackEvent(kOptInScreenEvent);
  }
  return true;
}

bool ORVArventoUtil::isAllowedOptInAddress(const std::string& url) {
  if (!OrvHubCommunicationModel::isAllowedServerAddress(url)) return false;
  const std::string host = OrvHubCommunicationModel::hostOfAddress(url);
  // An address without a host is refused before the comparison, so it cannot match a Hub address
  // that has no host either.
  if (host.empty()) return false;
  if (const auto hub = OrvHubCommunicationModel::getServerString()) {
    if (OrvHubCommunicationModel::hostOfAddress(*hub) == host) return true;
  }
  const auto listed = listedOptInHosts();
  // The whole host is compared, so a listed host does not admit its subdomains.
  return std::find(listed.begin(), listed.end(), host) != listed.end();
}

std::vector<std::string> ORVArventoUtil::listedOptInHosts() {
  std::vector<std::string> hosts;
  const std::string list =
      ORVApplicationBundle::stringForInfoDictionaryKey(kOptInHostsKey).value_or("");
  std::string host;
  // The added comma closes the last name. In "One, two" the comma stores "one", the blank finds
  // nothing collected, and the added comma stores "two".
  for (const char c : list + ",") {
    if (c == ',' || std::isspace(static_cast<unsigned char>(c))) {
      if (!host.empty()) hosts.push_back(arventoLowerCase(host));
      host.clear();
    } else {
      host += c;
    }
  }
  return hosts;
}

std::string ORVArventoUtil::percentEscapedURLText(const std::string& text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  static constexpr std::string_view kKept = "-._~:/?#[]@!$&'()*+,;=";
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const auto byte = static_cast<unsigned char>(c);
    // std::isalnum depends on the locale, so the bound of 0x80 makes sure that bytes of multi-byte
    // UTF-8 characters are escaped.
    const bool kept = std::isalnum(byte) != 0 && byte < 0x80;
    // The length test comes first, so the two digits are read only if they exist. "%2F" is kept,
    // while the sign in "%zz" or at the end of the text becomes "%25".
    const bool escape =
        c == '%' && i + 2 < text.size() && arventoIsHex(text[i + 1]) && arventoIsHex(text[i + 2]);
    if (kept || kKept.find(c) != std::string_view::npos || escape) {
      out += c;
    } else {
      out += '%';
      // The high four bits give the first digit and the low four the second: byte 0xC3 becomes
      // "%C3".
      out += kHex[byte >> 4];
      out += kHex[byte & 0x0f];
    }
  }
  return out;
}

std::string ORVArventoUtil::addressWithoutQuery(const std::string& url) {
  // Without a query or fragment the search gives npos, and substr then returns the whole address.
  return url.substr(0, url.find_first_of("?#"));
}
