/*
 * Runs the in-app web page screen from set-up to exit. viewDidLoad builds the bars, the sheet and
 * the hidden failure notice, then hands over to startLoading, which makes the browser the web
 * view's delegate and requests webpageURL_. From there the delegate callbacks drive the screen: a
 * start shows the indicator, and a finish or a failure goes through removeLoadingIndicator, which
 * also brings the back and forward buttons up to date. viewWillDisappear gives the navigation
 * controller's toolbar back and may ask for a sync. Analytics and sync are process-wide slots
 * shared by all browsers, and calls to them are skipped while they are empty.
 */
#include "shell/ui/ORVWebBrowserViewController.h"

#include <algorithm>
#include <cctype>

#include "platform/base/Log.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Application.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ImageNamed.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Toolbar.h"
#include "shell/ORVLocalization.h"
#include "shell/ui/ORVNavigationControllerWithSpecialToolbar.h"
#include "shell/ui/ORVPlatformExtensions.h"

namespace {

constexpr const char* kWebBrowserViewControllerLog = "shell.browser";
constexpr const char* kPushQuestionURL = "arvento://push_notification_question";
// Toolbar items are found again by tag, because on phones removeLoadingIndicator gets them from
// toolbarItems() and no field keeps them.
constexpr int kBackItemTag = 1;
constexpr int kForwardItemTag = 2;
// The first item with this tag is taken out of the tablet toolbar when a load ends.
constexpr int kVanishingItemTag = 3;
// With all four margins flexible, a centred view keeps its size and stays centred when its parent
// is resized.
constexpr unsigned kFlexibleMargins =
    ui::kAutoresizingFlexibleLeftMargin | ui::kAutoresizingFlexibleRightMargin |
    ui::kAutoresizingFlexibleTopMargin | ui::kAutoresizingFlexibleBottomMargin;

// A function-local static is built on first use, so the slot is ready however early it is asked
// for. It is returned by reference so that setAnalytics can replace the content.
std::shared_ptr<ORVWebBrowserAnalytics>& analyticsSlot() {
  static std::shared_ptr<ORVWebBrowserAnalytics> analytics;
  return analytics;
}

std::shared_ptr<ORVWebBrowserHubSync>& hubSyncSlot() {
  static std::shared_ptr<ORVWebBrowserHubSync> hubSync;
  return hubSync;
}

// Events sent while no analytics is installed are dropped, not queued.
void track(const std::string& eventName) {
  if (const auto& analytics = analyticsSlot()) analytics->trackEvent(eventName);
}

std::string lowerCase(std::string s) {
  // The cast to unsigned char is required: std::tolower is undefined for negative values, which
  // bytes above 0x7F have where char is signed.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

// Replaces the instance for every browser, open ones included; null turns reporting off.
void ORVWebBrowserViewController::setAnalytics(std::shared_ptr<ORVWebBrowserAnalytics> analytics) {
  analyticsSlot() = std::move(analytics);
}

void ORVWebBrowserViewController::setHubSync(std::shared_ptr<ORVWebBrowserHubSync> hubSync) {
  hubSyncSlot() = std::move(hubSync);
}

std::shared_ptr<ORVWebBrowserAnalytics> ORVWebBrowserViewController::analytics() {
  return analyticsSlot();
}

// Static because the factory templates need the layout's name before a browser exists. The test
// must stay the same as in isTablet(), since the layout decides which outlets the tablet branches
// find connected.
std::string ORVWebBrowserViewController::layoutForIdiom() {
  return ui::Application::sharedApplication().userInterfaceIdiom() == ui::UserInterfaceIdiom::Pad
             ? kTabletLayout
             : kPhoneLayout;
}

ORVWebBrowserViewController::ORVWebBrowserViewController(std::string nibName, std::string url,
                                                         const std::string& title,
                                                         bool syncAfterClose)
    : ORVUIViewController(std::move(nibName)),
      webpageURL_(std::move(url)),
      syncAfterClose_(syncAfterClose) {
  setTitle(title);
  if (isTablet()) setModalPresentationStyle(ui::ModalPresentationStyle::PageSheet);
}

ORVWebBrowserViewController::~ORVWebBrowserViewController() {
  // The web view is shared and may outlive the browser, so it is detached from its delegate here.
  if (webView_) webView_->setDelegate({});
}

bool ORVWebBrowserViewController::isTablet() const {
  return ui::Application::sharedApplication().userInterfaceIdiom() == ui::UserInterfaceIdiom::Pad;
}

std::optional<std::string> ORVWebBrowserViewController::orv_nameForScreenTracking() const {
  return "InApp web browser";
}

unsigned ORVWebBrowserViewController::supportedInterfaceOrientations() const {
  return ui::kInterfaceOrientationMaskAll;
}

// Both idioms end in startLoading(). Tablets leave early because their buttons are outlets of the
// layout, while phones get their toolbar items built here.
void ORVWebBrowserViewController::viewDidLoad() {
  ORVUIViewController::viewDidLoad();
  ui::NavigationController* nav = navigationController();
  if (nav && nav->interactivePopGestureRecognizer()) {
    // A swipe from the edge would leave the page.
    nav->interactivePopGestureRecognizer()->setEnabled(false);
  }
  // Only a browser that is the sole controller of its stack gets a Done button; with another
  // controller beneath it, no such button is added.
  if (nav && nav->viewControllers().size() == 1 && nav->viewControllers().front().get() == this) {
    // The action holds a weak pointer because the browser owns the item through its navigation
    // item; a strong one would form a cycle and keep the browser alive.
    std::weak_ptr<ORVWebBrowserViewController> weak = self<ORVWebBrowserViewController>();
    navigationItem()->setRightBarButtonItem(ui::BarButtonItem::withSystemItem(
        ui::BarButtonSystemItem::Done, ui::makeAction("doneButtonPressed", [weak](ui::Object*) {
          if (auto browser = weak.lock()) browser->doneButtonPressed();
        })));
    navigationItem()->rightBarButtonItem()->setAccessibilityIdentifier("browser.done");
  }
  if (barTitle_) barTitle_->setText(title());
  // There is no history before the first load; removeLoadingIndicator sets the real state when a
  // load ends.
  if (goBackButton_) goBackButton_->setEnabled(false);
  if (goForwardButton_) goForwardButton_->setEnabled(false);

  // Built once and reused by each openInSafari() call. "Open in Safari" is the one button besides
  // Cancel, and actionSheetClickedButtonAtIndex knows it as index 0.
  openInSafariActionSheet_ = std::make_shared<ui::ActionSheet>(
      "", weakSelf<ORVWebBrowserViewController>(), ORVLocalization::localizedString("Cancel"),
      ORVLocalization::localizedString("Open in Safari"));
  openInSafariActionSheet_->setActionSheetStyle(ui::ActionSheetStyle::BlackOpaque);

  // The notice, hidden until the first page fails.
  const ui::Rect bounds = view()->bounds();
  const double w = bounds.width, h = bounds.height;
  // A missing or hidden toolbar counts as 0, so the notice then sits around the true middle of the
  // view.
  const double toolbarHeight =
      nav && !nav->isToolbarHidden() && nav->toolbar() ? nav->toolbar()->frame().height : 0;
  // In a 320 by 480 view with a 44 point toolbar the label starts at x = 160 - 150 = 10 and y =
  // 240 + 30 - 44 = 226.
  noConnectionLabel_ =
      std::make_shared<ui::Label>(ui::Rect(w / 2 - 150, h / 2 + 30 - toolbarHeight, 300, 20));
  noConnectionLabel_->setText(ORVLocalization::localizedString("No Internet Connection"));
  noConnectionLabel_->setTextAlignment(ui::TextAlignment::Center);
  noConnectionLabel_->setTextColor(ui::Color::white(1.0 / 3));
  noConnectionLabel_->setFont(ui::Font::boldSystem(15));
  noConnectionLabel_->setBackgroundColor(std::nullopt);
  noConnectionLabel_->setAutoresizingMask(kFlexibleMargins);
  noConnectionLabel_->setHidden(true);
  const ui::Image smiley = ui::imageNamed("smiley_bad");
  noConnectionImageView_ = std::make_shared<ui::ImageView>(smiley);
  const ui::Size s = smiley.size();
  // Centred on the same shifted middle as the label. In the 320 by 480 example a 40 by 40 image
  // spans y 176 to 216, 10 points above the label; an image taller than 60 points would run into
  // it.
  noConnectionImageView_->setFrame(
      {w / 2 - s.width / 2, h / 2 - s.height / 2 - toolbarHeight, s.width, s.height});
  noConnectionImageView_->setAutoresizingMask(kFlexibleMargins);
  noConnectionImageView_->setHidden(true);
  view()->addSubview(noConnectionLabel_);
  view()->addSubview(noConnectionImageView_);

  if (isTablet()) {
    startLoading();
    return;
  }
  std::weak_ptr<ORVWebBrowserViewController> weak = self<ORVWebBrowserViewController>();
  // Wraps a member function as a bar button action. The weak pointer avoids the same ownership
  // cycle as for Done, and a tap after the browser is gone does nothing.
  const auto call = [weak](const char* selector, void (ORVWebBrowserViewController::*method)()) {
    return ui::makeAction(selector, [weak, method](ui::Object*) {
      if (auto browser = weak.lock()) ((*browser).*method)();
    });
  };
  auto back = ui::BarButtonItem::withImage(ui::imageNamed("ToolBarLeftArrowIconBrown"),
                                           ui::BarButtonItemStyle::Plain,
                                           call("goBack", &ORVWebBrowserViewController::goBack));
  back->setTag(kBackItemTag);
  back->setAccessibilityIdentifier("browser.back");
  back->setEnabled(false);
  // Opposite insets of equal size shift the arrow by 2 points without changing its size.
  back->setImageInsets({2, 0, -2, 0});
  auto forward = ui::BarButtonItem::withImage(
      ui::imageNamed("ToolBarRightArrowIconBrown"), ui::BarButtonItemStyle::Plain,
      call("goForward", &ORVWebBrowserViewController::goForward));
  forward->setTag(kForwardItemTag);
  forward->setAccessibilityIdentifier("browser.forward");
  forward->setEnabled(false);
  forward->setImageInsets({2, 0, -2, 0});
  // The flexible space takes up the spare width and so pushes the action item to the far end of
  // the bar.
  setToolbarItemsAnimated(
      {ui::BarButtonItem::fixedSpace(10), back, ui::BarButtonItem::fixedSpace(30), forward,
       ui::BarButtonItem::flexibleSpace(), ui::BarButtonItem::fixedSpace(25),
       ui::BarButtonItem::withSystemItem(
           ui::BarButtonSystemItem::Action,
           call("openInSafari", &ORVWebBrowserViewController::openInSafari)),
       ui::BarButtonItem::fixedSpace(10)},
      true);
  // The cast gives null for a null or ordinary navigation controller. viewWillDisappear undoes
  // this with hideToolbarOverlay(false), so the two calls must stay paired.
  if (auto* special = dynamic_cast<ORVNavigationControllerWithSpecialToolbar*>(nav)) {
    special->hideToolbarOverlay(true);
  }
  startLoading();
}

void ORVWebBrowserViewController::startLoading() {
  // Without the outlet no load starts and no callback follows; the screen stays up, empty.
  if (!webView_) {
    base::logError(kWebBrowserViewControllerLog) << "the browser's layout has no web view";
    return;
  }
  // Set before loadRequest so that the callbacks of the first load already reach the browser.
  webView_->setDelegate(weakSelf<ORVWebBrowserViewController>());
  webView_->setScalesPageToFit(true);
  ui::URLRequest request;
  request.url = webpageURL_;
  request.cachePolicy = ui::URLRequestCachePolicy::ReloadRevalidatingCacheData;
  request.timeoutInterval = kLoadTimeout;
  webView_->loadRequest(request);
}

// Returning false cancels the navigation and leaves the current page in place.
bool ORVWebBrowserViewController::webViewShouldStartLoadWithRequestNavigationType(
    ui::WebView& webView, const ui::URLRequest& request, ui::WebViewNavigationType type) {
  (void)webView;
  (void)type;
  if (lowerCase(request.url).rfind(kPushQuestionURL, 0) == 0 &&
      !ORVPlatformExtensions::pushNotificationsEnabled()) {
    ORVPlatformExtensions::registerForPushNotifications();
    return false;
  }
  return true;
}

void ORVWebBrowserViewController::webViewDidStartLoad(ui::WebView& webView) {
  // Takes back the block that a failure of the first page puts on the web view.
  webView.setUserInteractionEnabled(true);
  // Another start while the indicator is showing keeps the one already there, so there is never a
  // second to remove.
  if (activityIndicatorView_) return;
  const ui::Rect bounds = view()->bounds();
  // Half of 44 is 22, so in a 320 by 480 view the box starts at (138, 218).
  activityIndicatorView_ =
      std::make_shared<ui::View>(ui::Rect(bounds.width / 2 - 22, bounds.height / 2 - 22, 44, 44));
  auto spinner = std::make_shared<ui::ActivityIndicatorView>(ui::ActivityIndicatorViewStyle::Gray);
  spinner->setFrame({0, 0, 44, 44});
  spinner->setTransform(ui::AffineTransform::scaling(1.25, 1.25));
  spinner->startAnimating();
  activityIndicatorView_->addSubview(spinner);
  view()->addSubview(activityIndicatorView_);
}

void ORVWebBrowserViewController::webViewDidFinishLoad(ui::WebView& webView) {
  (void)webView;
  // The notice may still be up from an earlier failure of the first page.
  if (noConnectionLabel_) noConnectionLabel_->setHidden(true);
  if (noConnectionImageView_) noConnectionImageView_->setHidden(true);
  removeLoadingIndicator();
  track("on_screen: url finished loading");
}

void ORVWebBrowserViewController::webViewDidFailLoadWithError(ui::WebView& webView,
                                                              const ui::WebViewError& error) {
  // Only a failure of the opening address brings up the notice. When a followed link fails, the
  // page on screen stays visible and usable.
  if (error.failingURL == webpageURL_) {
    // The first page itself failed: nothing to show but the notice.
    if (noConnectionLabel_) noConnectionLabel_->setHidden(false);
    if (noConnectionImageView_) noConnectionImageView_->setHidden(false);
    webView.setUserInteractionEnabled(false);
  }
  removeLoadingIndicator();
  track("on_screen: url failed to load");
}

// Called at the end of every load, failed or not, because that is when the history may have
// changed. It does nothing to the indicator if none is showing.
void ORVWebBrowserViewController::removeLoadingIndicator() {
  if (activityIndicatorView_) {
    activityIndicatorView_->removeFromSuperview();
    activityIndicatorView_.reset();
  }
  const bool tablet = isTablet();
  // The vector is a local copy, but its items are shared: enabling one changes the real button,
  // while erasing one changes the copy alone, hence the setItems call on tablets.
  std::vector<std::shared_ptr<ui::BarButtonItem>> items =
      tablet ? (iPadToolbar_ ? iPadToolbar_->items()
                             : std::vector<std::shared_ptr<ui::BarButtonItem>>())
             : toolbarItems();
  const bool canGoBack = webView_ && webView_->canGoBack();
  const bool canGoForward = webView_ && webView_->canGoForward();
  for (auto it = items.begin(); it != items.end(); ++it) {
    const auto& item = *it;
    if (tablet) {
      if (goBackButton_) goBackButton_->setEnabled(canGoBack);
      if (goForwardButton_) goForwardButton_->setEnabled(canGoForward);
    } else if (item->tag() == kBackItemTag) {
      item->setEnabled(canGoBack);
    } else if (item->tag() == kForwardItemTag) {
      item->setEnabled(canGoForward);
    }
    if (item->tag() == kVanishingItemTag) {
      // Erasing invalidates both the iterator and the item reference, so the loop must not go on
      // after this.
      items.erase(it);
      if (tablet && iPadToolbar_) iPadToolbar_->setItems(items);
      break;
    }
  }
}

void ORVWebBrowserViewController::goBack() {
  // Checked again at the tap, since the button's state dates from the end of the last load.
  if (webView_ && webView_->canGoBack()) webView_->goBack();
}

void ORVWebBrowserViewController::goForward() {
  if (webView_ && webView_->canGoForward()) webView_->goForward();
}

void ORVWebBrowserViewController::openInSafari() {
  // The sheet does not exist until viewDidLoad has run.
  if (!openInSafariActionSheet_) return;
  if (isTablet()) {
    // A sheet can be anchored to the button only if the layout connected it; otherwise it falls
    // back to the view.
    if (openInSafariButton_) {
      openInSafariActionSheet_->showFromBarButtonItemAnimated(*openInSafariButton_, true);
    } else {
      openInSafariActionSheet_->showInView(*view());
    }
    return;
  }
  ui::NavigationController* nav = navigationController();
  if (nav && nav->toolbar()) {
    openInSafariActionSheet_->showFromToolbar(*nav->toolbar());
  } else {
    openInSafariActionSheet_->showInView(*view());
  }
}

void ORVWebBrowserViewController::actionSheetClickedButtonAtIndex(ui::ActionSheet& sheet,
                                                                  int buttonIndex) {
  (void)sheet;
  // The page the browser was opened with, whatever was followed since.
  if (buttonIndex == 0) ui::Application::sharedApplication().openURL(webpageURL_);
}

void ORVWebBrowserViewController::doneButtonPressed() {
  // An open sheet is closed first, without animation, so that it is gone before the browser's own
  // dismissal starts.
  if (openInSafariActionSheet_ && openInSafariActionSheet_->isVisible()) {
    openInSafariActionSheet_->dismissWithClickedButtonIndexAnimated(
        openInSafariActionSheet_->cancelButtonIndex(), false);
  }
  dismissViewControllerAnimatedCompletion(true, nullptr);
}

void ORVWebBrowserViewController::viewWillAppear(bool animated) {
  ORVUIViewController::viewWillAppear(animated);
  if (ui::NavigationController* nav = navigationController()) {
    // The toolbar belongs to the navigation controller and is shared with its other screens, so
    // this browser's choice is applied at each appearance.
    nav->setToolbarHidden(isToolBarHidden_);
  }
}

void ORVWebBrowserViewController::viewWillDisappear(bool animated) {
  ORVUIViewController::viewWillDisappear(animated);
  ui::NavigationController* nav = navigationController();
  if (nav) {
    const auto stack = nav->viewControllers();
    const bool inStack = std::any_of(stack.begin(), stack.end(),
                                     [this](const auto& vc) { return vc.get() == this; });
    // Tells leaving from being covered. If another controller is pushed on top, the browser is
    // still in the stack and not moving out, so the toolbar and overlay are left alone.
    if (!inStack || isMovingFromParentViewController()) {
      if (auto* special = dynamic_cast<ORVNavigationControllerWithSpecialToolbar*>(nav);
          special && !isTablet()) {
        special->hideToolbarOverlay(false);
      }
      // showToolBarAfterExit_ is for a screen beneath that wants the toolbar kept.
      if (!showToolBarAfterExit_) nav->setToolbarHidden(true);
    }
  }
  // Outside the stack test above, so a browser with this flag asks for a sync at each
  // disappearance, even when it is merely covered.
  if (syncAfterClose_) {
    if (const auto& hub = hubSyncSlot()) hub->manualAsyncWithHubImmediate();
  }
}
