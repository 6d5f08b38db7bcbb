#include "social/notifications/ORVArventoWebBrowserViewController.h"

ORVArventoWebBrowserViewController::~ORVArventoWebBrowserViewController() = default;

std::optional<std::string> ORVArventoWebBrowserViewController::orv_nameForScreenTracking() const {
  return "Arvento opt-in screen";
}

bool ORVArventoWebBrowserViewController::webViewShouldStartLoadWithRequestNavigationType(
    ui::WebView& webView, const ui::URLRequest& request, ui::WebViewNavigationType type) {
  return ORVWebBrowserViewController::webViewShouldStartLoadWithRequestNavigationType(
      webView, request, type);
}
