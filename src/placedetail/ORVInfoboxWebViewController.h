#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/ui/WebView.h"
#include "shell/ui/ORVUIViewController.h"

// Shows the infobox page the article viewer wrote for the article on screen.
// Its links stay in the article directory; http and https open outside, any
// other address is refused. Done closes it (dismissed on a tablet, popped on
// a phone). Made from the layout "ORVInfoboxViewController", which connects
// `infoboxWebView`; tracked as "Wiki Infobox". Main thread.
class ORVInfoboxWebViewController : public ORVUIViewController, public ui::WebViewDelegate {
 public:
  static constexpr const char* kLayout = "ORVInfoboxViewController";

  ORVInfoboxWebViewController();
  ~ORVInfoboxWebViewController() override;

  const std::shared_ptr<ui::WebView>& infoboxWebView() const { return infoboxWebView_; }
  void setInfoboxWebView(std::shared_ptr<ui::WebView> view) { infoboxWebView_ = std::move(view); }
  const std::optional<std::string>& infoboxURL() const { return infoboxURL_; }
  void setInfoboxURL(std::optional<std::string> url) { infoboxURL_ = std::move(url); }

  void toggleBetweenInfoboxAndMainView();

  void viewDidLoad() override;
  unsigned supportedInterfaceOrientations() const override;
  std::optional<std::string> orv_nameForScreenTracking() const override;
  bool webViewShouldStartLoadWithRequestNavigationType(ui::WebView& webView,
                                                       const ui::URLRequest& request,
                                                       ui::WebViewNavigationType type) override;

 private:
  std::shared_ptr<ui::WebView> infoboxWebView_;
  std::optional<std::string> infoboxURL_;
};
