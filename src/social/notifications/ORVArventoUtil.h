#pragma once

#include <optional>
#include <string>

// The opt-in programme ("Arvento"): whether the active Hub user is offered
// the maker's opt-in page (steered by the user's features that the Hub
// sends), and the page itself, opened in a modal browser with the user's
// Hub token in its address. The token goes only to an https address (or a
// loopback http one) whose host is the Hub's own or listed in the
// information file's "OPT_IN_HOSTS"; any other address is not opened.
// Main thread.
class ORVArventoUtil {
 public:
  ORVArventoUtil() = delete;

  // Where a page is asked for; sent in the page address as "source".
  static constexpr int kSourceAppStart = 1;
  static constexpr int kSourceNotification = 2;
  static constexpr int kSourceNotificationList = 3;
  static constexpr int kSourceSideMenu = 4;

  static constexpr const char* kFeatureArvento = "ARVENTO";
  static constexpr const char* kFeatureShowOptIn = "ARVENTO_SHOW_OPT_IN";
  static constexpr const char* kFeatureShowSecondOptIn = "ARVENTO_SHOW_2ND_OPT_IN";
  static constexpr const char* kFeatureOptInShown = "ARVENTO_OPT_IN_SHOWN";
  static constexpr const char* kFeatureShowOptInDrawer = "ARVENTO_SHOW_OPT_IN_DRAWER";
  static constexpr const char* kAppStartsKey = "noappstarts";
  static constexpr const char* kFirstAppearanceStartKey = "numberofappstartsfirstarventoappearance";
  static constexpr const char* kOptInHostsKey = "OPT_IN_HOSTS";

  // Opens the page when the source's rule allows it; true when a page was
  // opened. `customURL` is the address of sources 2 and 3.
  static bool showOptInScreenIfRequiredFromSourceWithCustomURLString(
      int source, const std::optional<std::string>& customURL);
  static bool isUserQualifiedForPopup();
  static bool shouldShowFirstArventoPopup();
  static bool shouldShowSecondArventoPopup();
  // A start popup is due and the network is reachable (the side menu holds
  // back the location search meanwhile).
  static bool willArventoOptInPopopAppear();
  static bool isUserQualifiedForDrawerOptIn();
  static bool isCurrentDeviceLanguageSupported();
  // The first of the preferred languages ("AppleLanguages").
  static std::string currentDeviceLanguage();
  // The page address completed with the token, language, application,
  // installed maps and source; nothing when the address may not carry the
  // token.
  static std::optional<std::string> buildOptInURLWithParametersWithURLStringWithTrigger(
      const std::string& url, int trigger);
  // Presents the browser for `url` modally from the key window's root.
  static void showArventoOptInScreenActionWithURLSyncAfterClose(const std::string& url,
                                                                bool syncAfterClose);
};
