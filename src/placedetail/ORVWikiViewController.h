#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "placedetail/ORVTOCObject.h"
#include "placedetail/ORVTOCTableViewController.h"
#include "placedetail/ORVWikiViewScreens.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/WebView.h"
#include "shell/ui/ORVUIViewController.h"

class ORVAnalytics;
class ORVGenericMapObject;
class ORVMap;
class ORVMapObject;
class ORVMapViewPresentationDelegate;
class ORVWikiArticle;
namespace ui {
class Button;
class NavigationController;
class View;
}  // namespace ui

// The offline article viewer: one article of a city map's article set in a
// web view, with contents, infobox, back and forward, and the actions on the
// page's place (show on map, save, lists, rate). Made from the layout
// "ORVWikiViewController" (web view, top bar, gradient view and the buttons
// below). A phone pushes it (bottom bar hidden), a tablet presents it; it
// closes itself the same way. Tracked as "Wiki Article".
//
// Every finished page is read again from its file and shown from that text
// with "srcset" made "sauceset"; each finished load (the file and its copy)
// starts two background jobs: the contents and infobox reader, and the
// lookup of the place whose article the page is (its title from the page's
// URL). Their results reach the screen on the main thread and only while
// their load is the last one (each load has a generation number). The
// infobox page is written into the article set, and `infoBoxUrl` set, only
// once it was written.
//
// Loads stay in the article directory (its pages and fragments of them) and
// "myapp://" opens the infobox; http and https open outside (the system's
// browser), other addresses are refused. A contents entry moves the page to
// its fragment without script. Main thread.
class ORVWikiViewController : public ORVUIViewController,
                              public ui::WebViewDelegate,
                              public ui::ActionSheetDelegate,
                              public TOCViewControllerDelegate,
                              public ORVWriteRecommendationFromWikiDelegate {
 public:
  static constexpr const char* kLayout = "ORVWikiViewController";
  // The Save / Saved sheet.
  static constexpr int kSaveSheetTag = 11;
  // How long the loading indicator stays at most.
  static constexpr double kIndicatorTimeout = 10;

  ORVWikiViewController();
  ~ORVWikiViewController() override;

  // The style sheets and the info button image of the package, linked into
  // the article directory ("article.css", "ipad.css", "iphone.css",
  // "generic.css", "retina.css", "infobox.css", "infoboxShowHideButton.png"):
  // once per run, at the first viewer. Whatever was there is replaced; where
  // the file system refuses a link the file is copied. Failures are logged.
  static void initialize();
  static void resetStyleSheetLinksForTesting();

  // Installed once; see ORVWikiViewScreens.
  static void setScreens(std::shared_ptr<ORVWikiViewScreens> screens);

  // --- Set by the opener -----------------------------------------------------------------
  const std::shared_ptr<ORVWikiArticle>& currentArticle() const { return currentArticle_; }
  void setCurrentArticle(std::shared_ptr<ORVWikiArticle> article) {
    currentArticle_ = std::move(article);
  }
  const std::shared_ptr<ORVGenericMapObject>& currentMapEntry() const { return currentMapEntry_; }
  void setCurrentMapEntry(std::shared_ptr<ORVGenericMapObject> place) {
    currentMapEntry_ = std::move(place);
  }
  const std::shared_ptr<ORVMap>& map() const { return map_; }
  void setMap(std::shared_ptr<ORVMap> map) { map_ = std::move(map); }
  std::weak_ptr<ORVMapViewPresentationDelegate> mapViewPresentationDelegate() const {
    return mapViewPresentationDelegate_;
  }
  void setMapViewPresentationDelegate(std::weak_ptr<ORVMapViewPresentationDelegate> delegate) {
    mapViewPresentationDelegate_ = std::move(delegate);
  }
  bool openedFromWikiPlusScreen() const { return openedFromWikiPlusScreen_; }
  void setOpenedFromWikiPlusScreen(bool on) { openedFromWikiPlusScreen_ = on; }
  // The facade events and page views go to; the shared one when not set.
  void setAnalytics(std::shared_ptr<ORVAnalytics> analytics) { analytics_ = std::move(analytics); }
  // Finds the article of the place whose article title is given, on a
  // background thread; by default the map's query engine and the place's
  // article record.
  using PlaceLookup = std::function<std::shared_ptr<ORVWikiArticle>(
      const std::string& title, const std::shared_ptr<ORVMap>& map)>;
  void setPlaceLookup(PlaceLookup lookup) { placeLookup_ = std::move(lookup); }

  // --- State -------------------------------------------------------------------------
  const std::optional<std::string>& startUrl() const { return startUrl_; }
  const std::optional<std::vector<ORVTOCObject>>& tocArray() const { return tocArray_; }
  const std::optional<std::string>& infoBoxUrl() const { return infoBoxUrl_; }
  bool isReloadingImageFixedHTML() const { return isReloadingImageFixedHTML_; }
  const std::shared_ptr<ui::View>& activityView() const { return activityView_; }
  // The generation of the last load started or finished.
  std::uint64_t loadGeneration() const { return loadGeneration_; }

  // --- Outlets (the layout connects them) ------------------------------------------------
  const std::shared_ptr<ui::WebView>& webView() const { return webView_; }
  void setWebView(std::shared_ptr<ui::WebView> view) { webView_ = std::move(view); }
  const std::shared_ptr<ui::View>& topBarView() const { return topBarView_; }
  void setTopBarView(std::shared_ptr<ui::View> view) { topBarView_ = std::move(view); }
  const std::shared_ptr<ui::View>& gradientView() const { return gradientView_; }
  void setGradientView(std::shared_ptr<ui::View> view) { gradientView_ = std::move(view); }
  struct Buttons {
    std::shared_ptr<ui::Button> done, toc, back, forward, pinToMap, bookmark, lists, rate;
  };
  const Buttons& buttons() const { return buttons_; }
  void setButtons(Buttons buttons) { buttons_ = std::move(buttons); }

  // --- Actions ------------------------------------------------------------------------
  void closeWikiView();
  // Escape closes the viewer as its Done button does.
  bool accessibilityPerformEscape() override;
  void toggleTOCView(ui::Button& sender);
  void goBack();
  void goForward();
  void showArticleOnMap();
  void articleActionButtonPressed();
  void openListManagement(ui::Button& sender);
  void writeRecommendation(ui::Button& sender);

  // --- Contents and infobox (main thread) --------------------------------------------------
  void finishedTOCParsing(std::vector<ORVTOCObject> toc);
  void finishedWikipediaInfoboxParsing(const std::string& infobox);

  // TOCViewControllerDelegate
  void jumpToTOC(const std::string& tocUri) override;
  void dismissActivePopover() override;
  std::shared_ptr<ui::PopoverController> popoverController() const override { return nullptr; }
  void setPopoverController(std::shared_ptr<ui::PopoverController>) override {}
  // ORVWriteRecommendationFromWikiDelegate
  void closePopover() override { dismissActivePopover(); }

  // Lifecycle
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  unsigned supportedInterfaceOrientations() const override;
  std::optional<std::string> orv_nameForScreenTracking() const override;

  // ui::WebViewDelegate
  bool webViewShouldStartLoadWithRequestNavigationType(ui::WebView& webView,
                                                       const ui::URLRequest& request,
                                                       ui::WebViewNavigationType type) override;
  void webViewDidStartLoad(ui::WebView& webView) override;
  void webViewDidFinishLoad(ui::WebView& webView) override;
  // ui::ActionSheetDelegate
  void actionSheetClickedButtonAtIndex(ui::ActionSheet& sheet, int buttonIndex) override;

  // Bar styles: dark grey items on white (and a dark grey title with
  // `titleColour`); the program's red bar with white items.
  static void setNavigationBarStyleForWikiAndTitleTextAttributes(ui::NavigationController& nav,
                                                                 bool titleColour);
  void resetNavigationBarStyle();

 private:
  void loadWebView();
  void loadImageFixedHTMLInWebView();
  void startPageJobs();
  void showActivityView();
  void dismissActivityView();
  void presentPopoverWithNavigationControllerFromRect(
      const std::shared_ptr<ui::NavigationController>& nav, const ui::Rect& rect);
  void showViewControllerPresentPopoverFromButton(const std::shared_ptr<ui::ViewController>& screen,
                                                  ui::Button& button);
  void trackPageView(const std::string& page);
  void trackArticleEvent();
  std::shared_ptr<ORVAnalytics> analytics() const;
  std::string articleSetDirectory() const;
  std::string indicatorTimerKey() const;
  // The place of the current article, when it has a location inside a map.
  std::shared_ptr<ORVMapObject> placeOnMap() const;

  std::shared_ptr<ORVWikiArticle> currentArticle_;
  std::shared_ptr<ORVGenericMapObject> currentMapEntry_;
  std::shared_ptr<ORVMap> map_;
  std::weak_ptr<ORVMapViewPresentationDelegate> mapViewPresentationDelegate_;
  bool openedFromWikiPlusScreen_ = false;
  std::shared_ptr<ORVAnalytics> analytics_;
  PlaceLookup placeLookup_;

  std::optional<std::string> startUrl_;
  std::optional<std::vector<ORVTOCObject>> tocArray_;
  std::optional<std::string> infoBoxUrl_;
  bool isReloadingImageFixedHTML_ = false;
  bool blockActivityIndicatorStartup_ = false;
  std::shared_ptr<ui::View> activityView_;
  std::uint64_t loadGeneration_ = 0;

  std::shared_ptr<ui::WebView> webView_;
  std::shared_ptr<ui::View> topBarView_;
  std::shared_ptr<ui::View> gradientView_;
  Buttons buttons_;
  std::shared_ptr<ui::ActionSheet> saveSheet_;
};
