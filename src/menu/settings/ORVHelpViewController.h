#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/ui/WebView.h"
#include "shell/ui/ORVUIViewController.h"

// Shows an HTML page of the application package ("TermsAndConditions",
// "PrivacyPolicy") in a web view and, once it has loaded, takes the page's
// title (its title element's text) as the screen's title, replacing the one
// the caller set. A page missing from the package shows an empty view and
// logs a line. Upright only on a phone, every orientation on a tablet.
// Tracked as "Help Browser". Main thread.
class ORVHelpViewController : public ORVUIViewController, public ui::WebViewDelegate {
 public:
  // The layout, the same on both device families: a web view as the view.
  static constexpr const char* kNibName = "ORVHelpViewController_iPhone";
  static constexpr const char* kScreenName = "Help Browser";

  ORVHelpViewController();
  ~ORVHelpViewController() override;

  // The page's file name in the package, without ".html"; set before the
  // screen is shown.
  const std::string& helpHTMLFile() const { return helpHTMLFile_; }
  void setHelpHTMLFile(std::string name) { helpHTMLFile_ = std::move(name); }

  // The web view (the screen's view), once loaded.
  const std::shared_ptr<ui::WebView>& webView() const { return webView_; }

  void viewDidLoad() override;
  void webViewDidFinishLoad(ui::WebView& webView) override;
  unsigned supportedInterfaceOrientations() const override;
  bool shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation orientation) const override;
  std::optional<std::string> orv_nameForScreenTracking() const override;

  // Registers the layout; the screen does it when made.
  static void registerLayoutsOnce();

 private:
  std::string helpHTMLFile_;
  std::shared_ptr<ui::WebView> webView_;
};
