/*
 * Carries the shared life of a credential screen, from its page views to its text fields and its
 * one slow request. A derived screen calls initTextField when it hands out a cell and sendRequest
 * once its input is accepted. sendRequest puts up the overlay, runs the request on the worker, and
 * passes the number it returns to the derived screen's handler on the main run loop. The handler
 * has to call releaseOverlay itself, since the overlay is otherwise lifted here just for a screen
 * that is gone.
 */
#include "accounts/own/ORVCredentialTableViewController.h"

#include <utility>

#include "accounts/own/ORVCredentialLayouts.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"
#include "shell/ui/ORVUIActivityIndicatorView.h"

// The screen name is kept as a bare pointer, so it must outlive the screen, as a string constant
// does; the page path is stored as an own string.
ORVCredentialTableViewController::ORVCredentialTableViewController(const char* nibName,
                                                                   const char* screenName,
                                                                   std::string pagePath)
    : ORVUITableViewController(ui::TableViewStyle::Grouped, nibName),
      screenName_(screenName),
      pagePath_(std::move(pagePath)) {
  ORVCredentialLayouts::registerLayoutsOnce();
}

ORVCredentialTableViewController::~ORVCredentialTableViewController() = default;

void ORVCredentialTableViewController::viewWillAppear(bool animated) {
  ORVUITableViewController::viewWillAppear(animated);
  accountscreens::trackPageView(pagePath_);
}

void ORVCredentialTableViewController::viewWillDisappear(bool animated) {
  ORVUITableViewController::viewWillDisappear(animated);
  // Being covered by a pushed screen also makes this one disappear, but it then remains in the
  // stack, so the "/back" page is counted just when it has left.
  if (!accountscreens::inNavigationStack(*this)) accountscreens::trackPageView(pagePath_ + "/back");
}

unsigned ORVCredentialTableViewController::supportedInterfaceOrientations() const {
  return ui::kInterfaceOrientationMaskPortrait;
}

bool ORVCredentialTableViewController::shouldAutorotateToInterfaceOrientation(
    ui::InterfaceOrientation orientation) const {
  return orientation == ui::InterfaceOrientation::Portrait;
}

std::optional<std::string> ORVCredentialTableViewController::orv_nameForScreenTracking() const {
  return std::string(screenName_);
}

std::optional<ui::IndexPath> ORVCredentialTableViewController::tableViewWillSelectRowAtIndexPath(
    ui::TableView&, const ui::IndexPath&) {
  // No index path means that the row is not selected.
  return std::nullopt;
}

void ORVCredentialTableViewController::initTextField(ui::TextField& field) {
  field.setFrame({10, 2, 300, 44});
  field.setFont(ui::Font::system(17));
  field.setBorderStyle(ui::TextBorderStyle::None);
  // As delegate, this screen gets the return key in textFieldShouldReturn.
  field.setDelegate(weakSelf<ORVCredentialTableViewController>());
}

bool ORVCredentialTableViewController::textFieldShouldReturn(ui::TextField& field) {
  field.resignFirstResponder();
  return true;
}

void ORVCredentialTableViewController::sendRequest(std::function<std::int64_t()> request,
                                                   ResultHandler handle) {
  // The overlay holds every window's touches while the Hub is asked on the
  // worker; the request may first wait for a running sync to end.
  auto* nav = navigationController();
  // Inside a navigation controller the overlay goes on that controller's view, otherwise on the
  // screen's own.
  std::shared_ptr<ui::View> host = nav ? nav->view() : view();
  // The overlay of an earlier request is shown again instead of a second one being made.
  if (activityView_) {
    activityView_->showActivityViewUserInteraction(*host, false);
  } else {
    activityView_ =
        ORVUIActivityIndicatorView::initActivityIndicatorWithFrameAddToViewUserInteraction(
            ui::Rect{}, *host, false);
  }
  if (activityView_ && activityView_->progressText()) {
    activityView_->progressText()->setText(accountscreens::tr("Please wait..."));
  }
  std::weak_ptr<ORVCredentialTableViewController> weak =
      weakSelf<ORVCredentialTableViewController>();
  // The job shares ownership of the overlay, so it can still be lifted after the screen is
  // destroyed.
  auto overlay = activityView_;
  worker_.start([weak, overlay, request = std::move(request), handle = std::move(handle)] {
    const std::int64_t result = request();
    // The worker runs the outer function; the one returned here runs on the main run loop, where
    // the screen may be used.
    return std::function<void()>([weak, overlay, handle, result] {
      if (auto screen = weak.lock()) {
        handle(*screen, result);
      } else if (overlay) {
        // The screen went meanwhile: the windows take touches again.
        overlay->enableUserInteraction();
      }
    });
  });
}

void ORVCredentialTableViewController::releaseOverlay() {
  if (activityView_) activityView_->enableUserInteraction();
}
