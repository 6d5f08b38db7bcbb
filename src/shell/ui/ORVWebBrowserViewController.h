#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/ActionSheet.h"
#include "platform/ui/WebView.h"
#include "shell/ui/ORVUIViewController.h"

namespace ui {
class BarButtonItem;
class ImageView;
class Label;
class Toolbar;
class View;
}  // namespace ui

// What the browser reports to the analytics facade: events without location
// or properties, and page views. The analytics module installs it with
// ORVWebBrowserViewController::setAnalytics(). Main thread.
class ORVWebBrowserAnalytics {
 public:
  virtual ~ORVWebBrowserAnalytics() = default;
  virtual void trackEvent(const std::string& eventName) = 0;
  virtual void trackPageView(const std::string& pageName) = 0;
};

// The Hub's immediate manual sync (push and pull on a background thread,
// under the sync policy), asked for when a browser opened with the sync flag
// disappears. The Hub module installs it with
// ORVWebBrowserViewController::setHubSync(). Main thread.
class ORVWebBrowserHubSync {
 public:
  virtual ~ORVWebBrowserHubSync() = default;
  virtual void manualAsyncWithHubImmediate() = 0;
};

// The in-app web browser: a web view with back and forward, "Open in Safari"
// (the page the browser was opened with, in the system browser), a loading
// indicator and the "No Internet Connection" notice shown when the first page
// fails. Built from the layout "ORVWebBrowserViewController" on phones (and
// devices that do not tell their idiom) or "ORVWebBrowserViewController_iPad"
// on tablets; the layouts connect the outlets below. Sends "on_screen: url
// finished loading" and "on_screen: url failed to load". Tracked as "InApp
// web browser". Main thread.
class ORVWebBrowserViewController : public ORVUIViewController,
                                    public ui::WebViewDelegate,
                                    public ui::ActionSheetDelegate {
 public:
  static constexpr const char* kPhoneLayout = "ORVWebBrowserViewController";
  static constexpr const char* kTabletLayout = "ORVWebBrowserViewController_iPad";
  static constexpr double kLoadTimeout = 60;

  // A browser of class T (this class or one derived from it) from the layout
  // of the device's idiom.
  template <class T = ORVWebBrowserViewController>
  static std::shared_ptr<T> webBrowserForURITitleSyncAfterClose(const std::string& url,
                                                                const std::string& title,
                                                                bool syncAfterClose) {
    auto browser = std::make_shared<T>(layoutForIdiom(), url, title, syncAfterClose);
    return browser;
  }
  template <class T = ORVWebBrowserViewController>
  static std::shared_ptr<T> webBrowserForURITitle(const std::string& url,
                                                  const std::string& title) {
    return webBrowserForURITitleSyncAfterClose<T>(url, title, false);
  }
  static std::string layoutForIdiom();

  // Keeps the URL and the flag and sets the title; on tablets the browser is
  // presented as a page sheet.
  ORVWebBrowserViewController(std::string nibName, std::string url, const std::string& title,
                              bool syncAfterClose);
  ~ORVWebBrowserViewController() override;

  const std::string& webpageURL() const { return webpageURL_; }
  bool syncAfterClose() const { return syncAfterClose_; }
  bool isToolBarHidden() const { return isToolBarHidden_; }
  void setIsToolBarHidden(bool hidden) { isToolBarHidden_ = hidden; }
  bool showToolBarAfterExit() const { return showToolBarAfterExit_; }
  void setShowToolBarAfterExit(bool show) { showToolBarAfterExit_ = show; }

  // Outlets, connected by the layouts.
  const std::shared_ptr<ui::WebView>& webView() const { return webView_; }
  void setWebView(std::shared_ptr<ui::WebView> view) { webView_ = std::move(view); }
  const std::shared_ptr<ui::Label>& barTitle() const { return barTitle_; }
  void setBarTitle(std::shared_ptr<ui::Label> label) { barTitle_ = std::move(label); }
  const std::shared_ptr<ui::Toolbar>& iPadToolbar() const { return iPadToolbar_; }
  void setIPadToolbar(std::shared_ptr<ui::Toolbar> toolbar) { iPadToolbar_ = std::move(toolbar); }
  const std::shared_ptr<ui::BarButtonItem>& goBackButton() const { return goBackButton_; }
  void setGoBackButton(std::shared_ptr<ui::BarButtonItem> item) { goBackButton_ = std::move(item); }
  const std::shared_ptr<ui::BarButtonItem>& goForwardButton() const { return goForwardButton_; }
  void setGoForwardButton(std::shared_ptr<ui::BarButtonItem> item) {
    goForwardButton_ = std::move(item);
  }
  const std::shared_ptr<ui::BarButtonItem>& openInSafariButton() const {
    return openInSafariButton_;
  }
  void setOpenInSafariButton(std::shared_ptr<ui::BarButtonItem> item) {
    openInSafariButton_ = std::move(item);
  }

  const std::shared_ptr<ui::ActionSheet>& openInSafariActionSheet() const {
    return openInSafariActionSheet_;
  }
  const std::shared_ptr<ui::Label>& noConnectionLabel() const { return noConnectionLabel_; }
  const std::shared_ptr<ui::ImageView>& noConnectionImageView() const {
    return noConnectionImageView_;
  }
  // The loading indicator's container while a page loads, else null.
  const std::shared_ptr<ui::View>& activityIndicatorView() const { return activityIndicatorView_; }

  // Closes a presented browser (the open-outside sheet first, as cancelled).
  virtual void doneButtonPressed();
  void goBack();
  void goForward();
  // Shows the open-outside sheet: on phones from the navigation controller's
  // toolbar, on tablets from openInSafariButton().
  void openInSafari();
  void openInSafariButtonPressed() { openInSafari(); }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  unsigned supportedInterfaceOrientations() const override;
  std::optional<std::string> orv_nameForScreenTracking() const override;

  bool webViewShouldStartLoadWithRequestNavigationType(ui::WebView& webView,
                                                       const ui::URLRequest& request,
                                                       ui::WebViewNavigationType type) override;
  void webViewDidStartLoad(ui::WebView& webView) override;
  void webViewDidFinishLoad(ui::WebView& webView) override;
  void webViewDidFailLoadWithError(ui::WebView& webView, const ui::WebViewError& error) override;
  void actionSheetClickedButtonAtIndex(ui::ActionSheet& sheet, int buttonIndex) override;

  // Installed once at start-up; without them nothing is reported or synced.
  static void setAnalytics(std::shared_ptr<ORVWebBrowserAnalytics> analytics);
  static void setHubSync(std::shared_ptr<ORVWebBrowserHubSync> hubSync);
  static std::shared_ptr<ORVWebBrowserAnalytics> analytics();

 protected:
  void removeLoadingIndicator();
  void startLoading();

 private:
  bool isTablet() const;

  std::string webpageURL_;
  bool syncAfterClose_ = false;
  bool isToolBarHidden_ = false;
  bool showToolBarAfterExit_ = false;
  std::shared_ptr<ui::WebView> webView_;
  std::shared_ptr<ui::Label> barTitle_;
  std::shared_ptr<ui::Toolbar> iPadToolbar_;
  std::shared_ptr<ui::BarButtonItem> goBackButton_;
  std::shared_ptr<ui::BarButtonItem> goForwardButton_;
  std::shared_ptr<ui::BarButtonItem> openInSafariButton_;
  std::shared_ptr<ui::ActionSheet> openInSafariActionSheet_;
  std::shared_ptr<ui::Label> noConnectionLabel_;
  std::shared_ptr<ui::ImageView> noConnectionImageView_;
  std::shared_ptr<ui::View> activityIndicatorView_;
};
