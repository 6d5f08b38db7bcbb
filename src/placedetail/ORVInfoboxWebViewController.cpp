/*
 * Loads one page into a web view and rules on each link followed from it. The web view and the
 * address have to be set before viewDidLoad(), which connects the delegate and starts the load; an
 * address set later is only stored. Link decisions come back through the delegate method, which
 * judges them against the same article directory that was opened for reading.
 */
#include "placedetail/ORVInfoboxWebViewController.h"

#include "catalogue/model/ORVMap.h"
#include "placedetail/ORVArticleLinks.h"
#include "platform/base/Log.h"
#include "platform/ui/Application.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Screen.h"
#include "shell/ORVLocalization.h"

ORVInfoboxWebViewController::ORVInfoboxWebViewController() : ORVUIViewController(kLayout) {}

ORVInfoboxWebViewController::~ORVInfoboxWebViewController() = default;

void ORVInfoboxWebViewController::viewDidLoad() {
  ORVUIViewController::viewDidLoad();
  ui::Application::sharedApplication().setStatusBarHiddenWithAnimation(false, false);
  if (infoboxWebView_) {
    // Delegate and readable directory come before loadRequest(), so the first request already
    // finds both in place.
    infoboxWebView_->setDelegate(weakSelf<ORVInfoboxWebViewController>());
    infoboxWebView_->addReadableDirectory(ORVMap::wikiDirectoryPath());
    infoboxWebView_->setBackgroundColor(ui::Color::white(1));
    if (infoboxURL_) infoboxWebView_->loadRequest(ui::URLRequest::withURL(*infoboxURL_));
  }
  if (auto nav = navigationController()) nav->setNavigationBarHiddenAnimated(false, true);
  // The button hangs on this screen's own navigation item, so an owning capture would keep the
  // screen alive in a cycle.
  std::weak_ptr<ORVInfoboxWebViewController> weak = weakSelf<ORVInfoboxWebViewController>();
  navigationItem()->setRightBarButtonItem(ui::BarButtonItem::withSystemItem(
      ui::BarButtonSystemItem::Done,
      ui::makeAction("toggleBetweenInfoboxAndMainView", [weak](ui::Object*) {
        if (auto screen = weak.lock()) screen->toggleBetweenInfoboxAndMainView();
      })));
  navigationItem()->rightBarButtonItem()->setAccessibilityIdentifier("infobox.done");
  navigationItem()->setHidesBackButton(true);
  setTitle(ORVLocalization::localizedString("Info"));
}

unsigned ORVInfoboxWebViewController::supportedInterfaceOrientations() const {
  return ui::kInterfaceOrientationMaskAll;
}

std::optional<std::string> ORVInfoboxWebViewController::orv_nameForScreenTracking() const {
  return "Wiki Infobox";
}

bool ORVInfoboxWebViewController::webViewShouldStartLoadWithRequestNavigationType(
    ui::WebView&, const ui::URLRequest& request, ui::WebViewNavigationType) {
  switch (orvarticle::kindOfLink(request.url, ORVMap::wikiDirectoryPath())) {
    case orvarticle::LinkKind::InApp:
      return true;
    case orvarticle::LinkKind::Outside:
      // The address is handed to the system, and false keeps the web view from loading it as well.
      ui::Application::sharedApplication().openURL(request.url);
      return false;
    case orvarticle::LinkKind::Refused:
      base::logInfo("placedetail") << "infobox link refused";
      return false;
  }
  return false;
}

void ORVInfoboxWebViewController::toggleBetweenInfoboxAndMainView() {
  // Without a navigation controller, Done does nothing on a phone.
  if (ui::isPad()) {
    dismissViewControllerAnimatedCompletion(true);
  } else if (auto nav = navigationController()) {
    nav->popViewControllerAnimated(true);
  }
}
