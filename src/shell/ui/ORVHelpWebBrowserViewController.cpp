/*
 * Catches taps on the support link in a web page and turns them into a mail composer, leaving
 * other links to the base browser. The composers sit in one process-wide slot, which the static
 * accessors and the link check share. A matching link leads to openSupportMailComposeView(), which
 * makes a composer, fills it in and keeps it in mailController_.
 */
#include "shell/ui/ORVHelpWebBrowserViewController.h"

#include <cctype>

#include "platform/base/InstalledService.h"
#include "platform/ui/Application.h"
#include "shell/ORVApplicationBundle.h"

namespace {

// A local static is built on first use, so installing does not depend on the order in which
// globals are initialised.
base::InstalledService<ORVSupportMailComposers>& composersSlot() {
  static base::InstalledService<ORVSupportMailComposers> composers;
  return composers;
}

std::string lowerCase(std::string s) {
  // The cast to unsigned char matters: std::tolower is undefined for negative values, which a
  // plain char can hold for non-ASCII bytes.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

ORVHelpWebBrowserViewController::~ORVHelpWebBrowserViewController() = default;

void ORVHelpWebBrowserViewController::setMailComposers(
    std::shared_ptr<ORVSupportMailComposers> composers) {
  composersSlot().install(std::move(composers));
}

std::shared_ptr<ORVSupportMailComposers> ORVHelpWebBrowserViewController::mailComposers() {
  return composersSlot().get();
}

std::string ORVHelpWebBrowserViewController::supportEmailAddress() {
  return ORVApplicationBundle::stringForInfoDictionaryKey("SUPPORT_EMAIL").value_or("");
}

std::optional<std::string> ORVHelpWebBrowserViewController::orv_nameForScreenTracking() const {
  return "Help Browser";
}

bool ORVHelpWebBrowserViewController::webViewShouldStartLoadWithRequestNavigationType(
    ui::WebView& webView, const ui::URLRequest& request, ui::WebViewNavigationType type) {
  // Both sides are lowered before comparing. The rfind at position 0 is a prefix test, so a link
  // with a subject or other query after the address still matches.
  const std::string address = lowerCase(supportEmailAddress());
  // Without an address no link is the support link.
  if (!address.empty() && composersSlot().get() &&
      lowerCase(request.url).rfind("mailto:" + address, 0) == 0) {
    openSupportMailComposeView();
    return false;
  }
  return ORVWebBrowserViewController::webViewShouldStartLoadWithRequestNavigationType(
      webView, request, type);
}

void ORVHelpWebBrowserViewController::openSupportMailComposeView() {
  // Recorded before the composer is made, so the page view counts even when none can be shown.
  if (const auto analytics = ORVWebBrowserViewController::analytics()) {
    analytics->trackPageView("/settings/help/contactmail");
  }
  const auto composers = composersSlot().get();
  if (!composers) return;
  mailController_ = composers->makeComposer();
  if (!mailController_) return;
  // Passed weakly because this screen owns the composer; a strong reference back could keep both
  // alive for ever.
  mailController_->setCurrentController(weakSelf<ui::ViewController>());
  mailController_->setToRecipients({supportEmailAddress()});
  mailController_->setMessage(composers->deviceAndAppInfoBody());
  mailController_->setMessageIsHTML(false);
  mailController_->showComposeSupportEmail();
}

void ORVHelpWebBrowserViewController::doneButtonPressed() {
  ui::Application::sharedApplication().setStatusBarHiddenWithAnimation(false, false);
  ORVWebBrowserViewController::doneButtonPressed();
}
