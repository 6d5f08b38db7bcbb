#pragma once

#include <optional>
#include <string>
#include <vector>

// The opt-in programme ("Arvento"): whether the active Hub user is offered
// the maker's opt-in page (steered by the user's features that the Hub
// sends), and the page itself, opened in a modal browser with the user's
// Hub token in its address. The token goes only to an https address (or a
// loopback http one) whose host is the Hub's own or listed in the
// information file's "OPT_IN_HOSTS" (host names separated by commas or
// blanks); any other address is not opened and is logged without its query.
// Nothing is offered on a tablet. Main thread.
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
  static constexpr const char* kOptInScreenEvent = "on_screen: arvento opt in screen";

  // Opens the page when the source's rule allows it; true when a page was
  // opened. `customURL` is the address of sources 2 and 3. On a tablet,
  // without an address, for an unknown source or an address that may not
  // carry the token: false, and nothing is opened.
  static bool showOptInScreenIfRequiredFromSourceWithCustomURLString(
      int source, const std::optional<std::string>& customURL);
  static bool isUserQualifiedForPopup();
  static bool shouldShowFirstArventoPopup();
  static bool shouldShowSecondArventoPopup();
  // A start popup is due and the network is reachable (the side menu holds
  // back the location search meanwhile).
  static bool willArventoOptInPopopAppear();
  static bool isUserQualifiedForDrawerOptIn();
  // The whole device language is "en" or "de" ("de-AT" is not).
  static bool isCurrentDeviceLanguageSupported();
  // The first of the preferred languages ("AppleLanguages").
  static std::string currentDeviceLanguage();
  // The page address completed with the token, language, application,
  // installed maps and source, percent-escaped as a URL text; nothing (with
  // a logged line) when the address may not carry the token.
  static std::optional<std::string> buildOptInURLWithParametersWithURLStringWithTrigger(
      const std::string& url, int trigger);
  // Presents the browser for `url` modally from the key window's root and
  // sends the screen's event; false (logged) when there is no root to
  // present from or it already presents a screen.
  static bool showArventoOptInScreenActionWithURLSyncAfterClose(const std::string& url,
                                                                bool syncAfterClose);

  // Whether `url` may carry the Hub token: https, or http of a loopback
  // host, to the Hub's own host or one of "OPT_IN_HOSTS" (letter case aside).
  static bool isAllowedOptInAddress(const std::string& url);
  // The hosts of "OPT_IN_HOSTS", lower-cased.
  static std::vector<std::string> listedOptInHosts();
  // `text` escaped as a URL text, UTF-8 byte by byte: unreserved and
  // separator characters (":/?#[]@!$&'()*+,;=") stay, and so does a "%" that
  // begins an escape already ("%2F"); everything else becomes "%XX".
  static std::string percentEscapedURLText(const std::string& text);
  // `url` without its query and fragment, for the log.
  static std::string addressWithoutQuery(const std::string& url);
};
