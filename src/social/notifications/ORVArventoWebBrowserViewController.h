#pragma once

#include <optional>
#include <string>

#include "shell/ui/ORVWebBrowserViewController.h"

// The browser of the opt-in programme's page: the page closes it by loading
// "arvento://close_opt_in_screen" (in any letter case), which also starts
// the Hub sync of a browser opened with the sync flag. The page's question
// for push notifications ("arvento://push_notification_question") is
// answered only while the page shown is on a host that may carry the Hub
// token (ORVArventoUtil::isAllowedOptInAddress); from any other page it is
// refused. Tracked as "Arvento opt-in screen". Main thread.
class ORVArventoWebBrowserViewController : public ORVWebBrowserViewController {
 public:
  static constexpr const char* kCloseURL = "arvento://close_opt_in_screen";
  static constexpr const char* kPushQuestionURL = "arvento://push_notification_question";

  using ORVWebBrowserViewController::ORVWebBrowserViewController;
  ~ORVArventoWebBrowserViewController() override;

  std::optional<std::string> orv_nameForScreenTracking() const override;
  bool webViewShouldStartLoadWithRequestNavigationType(ui::WebView& webView,
                                                       const ui::URLRequest& request,
                                                       ui::WebViewNavigationType type) override;
};
