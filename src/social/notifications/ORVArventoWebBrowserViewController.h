#pragma once

#include <optional>
#include <string>

#include "shell/ui/ORVWebBrowserViewController.h"

// The browser of the opt-in programme's page: the page closes it by loading
// "arvento://close_opt_in_screen" (in any letter case). Tracked as "Arvento
// opt-in screen". Main thread.
class ORVArventoWebBrowserViewController : public ORVWebBrowserViewController {
 public:
  using ORVWebBrowserViewController::ORVWebBrowserViewController;
  ~ORVArventoWebBrowserViewController() override;

  std::optional<std::string> orv_nameForScreenTracking() const override;
  bool webViewShouldStartLoadWithRequestNavigationType(ui::WebView& webView,
                                                       const ui::URLRequest& request,
                                                       ui::WebViewNavigationType type) override;
};
