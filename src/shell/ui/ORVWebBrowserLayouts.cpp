/*
 * Builds the in-app browser's views in code, one arrangement for phones and one for tablets, and
 * registers both builders with ui::Nib under the browser's layout names. Each builder sizes its
 * views from the main screen, then connects them to the owner if that is a browser controller, and
 * returns the objects it made. Toolbar items call back into the browser through weak references.
 */
#include "shell/ui/ORVWebBrowserLayouts.h"

#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Nib.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Toolbar.h"
#include "platform/ui/WebView.h"
#include "shell/ui/ORVWebBrowserViewController.h"

namespace {

constexpr unsigned kFlexibleSize = ui::kAutoresizingFlexibleWidth | ui::kAutoresizingFlexibleHeight;
constexpr double kToolbarHeight = 44;

// The label goes into the navigation bar as its title view; without a background and not opaque,
// it lets the bar show through.
std::shared_ptr<ui::Label> titleLabel(double width) {
  auto label = std::make_shared<ui::Label>(ui::Rect(0, 0, width, 30));
  label->setFont(ui::Font::boldSystem(17));
  label->setTextAlignment(ui::TextAlignment::Center);
  label->setBackgroundColor(std::nullopt);
  label->setOpaque(false);
  return label;
}

// An action that calls a method of the browser that owns the layout.
ui::Action callOnBrowser(ui::Object* owner, const char* selector,
                         void (ORVWebBrowserViewController::*method)()) {
  // With a null owner the reference stays empty, and the action then does nothing when sent. The
  // same holds once the browser has been destroyed.
  std::weak_ptr<ORVWebBrowserViewController> weak;
  if (owner) weak = owner->weakSelf<ORVWebBrowserViewController>();
  return ui::makeAction(selector, [weak, method](ui::Object*) {
    if (auto browser = weak.lock()) ((*browser).*method)();
  });
}

}  // namespace

ORVWebBrowserLayouts::Objects ORVWebBrowserLayouts::phoneLayout(ui::Object* owner) {
  const ui::Rect screen = ui::Screen::mainScreen().bounds();
  auto root = std::make_shared<ui::View>(screen);
  root->setBackgroundColor(ui::Color::white(1));
  root->setAutoresizingMask(kFlexibleSize);
  auto webView = std::make_shared<ui::WebView>(ui::Rect(0, 0, screen.width, screen.height));
  webView->setAutoresizingMask(kFlexibleSize);
  root->addSubview(webView);
  // Leaves 140 points of the bar's width free: a 320-point screen gives a 180-point title.
  auto title = titleLabel(screen.width - 140);
  // For any other owner the views are still built and returned, but no outlet is connected.
  if (auto* browser = dynamic_cast<ORVWebBrowserViewController*>(owner)) {
    browser->setWebView(webView);
    browser->setBarTitle(title);
    browser->navigationItem()->setTitleView(title);
    // The page starts below the navigation bar and ends above the toolbar.
    browser->setEdgesForExtendedLayout(ui::kRectEdgeNone);
  }
  return {root, webView, title};
}

ORVWebBrowserLayouts::Objects ORVWebBrowserLayouts::tabletLayout(ui::Object* owner) {
  const ui::Rect screen = ui::Screen::mainScreen().bounds();
  auto root = std::make_shared<ui::View>(screen);
  root->setBackgroundColor(ui::Color::white(1));
  root->setAutoresizingMask(kFlexibleSize);
  auto toolbar = std::make_shared<ui::Toolbar>(ui::Rect(0, 0, screen.width, kToolbarHeight));
  // Only the width is flexible, so the bar keeps its 44 points when the root view is resized.
  toolbar->setAutoresizingMask(ui::kAutoresizingFlexibleWidth);
  // The page takes what the toolbar leaves: on a 1024 by 768 screen it starts at 44 and is 724
  // high.
  auto webView = std::make_shared<ui::WebView>(
      ui::Rect(0, kToolbarHeight, screen.width, screen.height - kToolbarHeight));
  webView->setAutoresizingMask(kFlexibleSize);
  root->addSubview(webView);
  // Added after the web view, so the toolbar lies in front of it.
  root->addSubview(toolbar);

  auto title = titleLabel(screen.width / 2);
  // The done item of a browser presented on its own is also on the
  // navigation bar: the toolbar carries the page's controls.
  auto done = ui::BarButtonItem::withSystemItem(
      ui::BarButtonSystemItem::Done,
      callOnBrowser(owner, "doneButtonPressed", &ORVWebBrowserViewController::doneButtonPressed));
  auto back = ui::BarButtonItem::withSystemItem(
      ui::BarButtonSystemItem::Rewind,
      callOnBrowser(owner, "goBack", &ORVWebBrowserViewController::goBack));
  auto forward = ui::BarButtonItem::withSystemItem(
      ui::BarButtonSystemItem::FastForward,
      callOnBrowser(owner, "goForward", &ORVWebBrowserViewController::goForward));
  auto openOutside = ui::BarButtonItem::withSystemItem(
      ui::BarButtonSystemItem::Action,
      callOnBrowser(owner, "openInSafariButtonPressed",
                    &ORVWebBrowserViewController::openInSafariButtonPressed));
  done->setAccessibilityIdentifier("browser.done");
  back->setAccessibilityIdentifier("browser.back");
  forward->setAccessibilityIdentifier("browser.forward");
  openOutside->setAccessibilityIdentifier("browser.open");
  auto spinner = std::make_shared<ui::ActivityIndicatorView>(ui::ActivityIndicatorViewStyle::Gray);
  // The spinner turns from the moment the layout is built, before any page is requested here.
  spinner->startAnimating();
  auto loading = ui::BarButtonItem::withCustomView(spinner);
  loading->setTag(3);
  // The flexible space pushes everything after the done item to the right edge; the fixed spaces
  // keep the controls 10 points apart.
  toolbar->setItems({done, ui::BarButtonItem::flexibleSpace(), loading,
                     ui::BarButtonItem::fixedSpace(10), back, ui::BarButtonItem::fixedSpace(10),
                     forward, ui::BarButtonItem::fixedSpace(10), openOutside});
  if (auto* browser = dynamic_cast<ORVWebBrowserViewController*>(owner)) {
    browser->setWebView(webView);
    browser->setBarTitle(title);
    browser->navigationItem()->setTitleView(title);
    browser->setEdgesForExtendedLayout(ui::kRectEdgeNone);
    // The browser receives the toolbar as well as the three page controls. The done and loading
    // items get no outlet, so the loading item can be told apart only by its tag.
    browser->setIPadToolbar(toolbar);
    browser->setGoBackButton(back);
    browser->setGoForwardButton(forward);
    browser->setOpenInSafariButton(openOutside);
  }
  return {root, webView, toolbar, title};
}

void ORVWebBrowserLayouts::registerLayouts() {
  // Only the functions are registered, and no view is built yet. This has to happen before a
  // browser is loaded by either name.
  ui::Nib::registerNib(ORVWebBrowserViewController::kPhoneLayout, &phoneLayout);
  ui::Nib::registerNib(ORVWebBrowserViewController::kTabletLayout, &tabletLayout);
}
