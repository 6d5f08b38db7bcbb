/*
 * Filters the page loads of the opt-in browser. Two address prefixes act as commands from the
 * page: one closes the browser, the other asks the push question and is stopped here unless the
 * current page's host is allowed. Remaining loads go to the base class.
 */
#include "social/notifications/ORVArventoWebBrowserViewController.h"

#include <algorithm>
#include <cctype>

#include "platform/base/Log.h"
#include "social/notifications/ORVArventoUtil.h"

namespace {

constexpr const char* kArventoBrowserLog = "social.optin";

// Only the text is lower-cased, so the prefix must be given in lower case.
bool arventoBrowserStartsWith(std::string text, const char* prefix) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text.rfind(prefix, 0) == 0;
}

}  // namespace

ORVArventoWebBrowserViewController::~ORVArventoWebBrowserViewController() = default;

std::optional<std::string> ORVArventoWebBrowserViewController::orv_nameForScreenTracking() const {
  return "Arvento opt-in screen";
}

bool ORVArventoWebBrowserViewController::webViewShouldStartLoadWithRequestNavigationType(
    ui::WebView& webView, const ui::URLRequest& request, ui::WebViewNavigationType type) {
  if (arventoBrowserStartsWith(request.url, kCloseURL)) {
    doneButtonPressed();
    // The address is a command and not a page, so the load is cancelled.
    return false;
  }
  // The test looks at the page now shown, not at the requested address, which is the command
  // itself. An accepted question falls through to the base class.
  if (arventoBrowserStartsWith(request.url, kPushQuestionURL) &&
      !ORVArventoUtil::isAllowedOptInAddress(webView.currentURL())) {
    // A page the programme did not serve may not raise the permission prompt.
    base::logError(kArventoBrowserLog)
        << "the push question of " << ORVArventoUtil::addressWithoutQuery(webView.currentURL())
        << " is refused: the page is not on an opt-in host";
    return false;
  }
  return ORVWebBrowserViewController::webViewShouldStartLoadWithRequestNavigationType(
      webView, request, type);
}
