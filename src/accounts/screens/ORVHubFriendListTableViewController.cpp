/*
 * Runs a friend search when the list appears and shows the users found, or a "No Results" label.
 * The friend finder type picks the request, and the answer comes back through userFFRetrieved().
 * Meanwhile an overlay blocks user interaction; the answer, a timeout, leaving the navigation
 * stack or destruction gives interaction back.
 */
#include "accounts/screens/ORVHubFriendListTableViewController.h"

#include <cstdint>
#include <utility>

#include "accounts/screens/ORVAccountScreenSupport.h"
#include "accounts/screens/ORVFriendFinderLayouts.h"
#include "hub/ORVHubObjectController.h"
#include "platform/base/RunLoop.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "shell/ui/ORVUIActivityIndicatorView.h"

namespace {

constexpr double kNoResultsTop = 155;

}  // namespace

ORVHubFriendListTableViewController::ORVHubFriendListTableViewController(std::string nibName)
    : ORVUserListViewController(std::move(nibName)) {
  ORVFriendFinderLayouts::registerLayoutsOnce();
}

ORVHubFriendListTableViewController::~ORVHubFriendListTableViewController() {
  base::RunLoop::main().cancelPerforms(removeActivityKey());
  if (const auto& overlay = activityIndicatorView()) overlay->enableUserInteraction();
}

// The object's address is part of the key, so cancelling one list's timeout leaves that of another
// list alone.
std::string ORVHubFriendListTableViewController::removeActivityKey() const {
  return "ORVHubFriendList.removeActivityView." +
         std::to_string(reinterpret_cast<std::uintptr_t>(this));
}

void ORVHubFriendListTableViewController::viewWillAppear(bool animated) {
  ORVUserListViewController::viewWillAppear(animated);
  startHubFriendSearch();
}

void ORVHubFriendListTableViewController::viewWillDisappear(bool animated) {
  ORVUserListViewController::viewWillDisappear(animated);
  // A list merely covered by another screen is still in the stack and keeps its overlay and
  // timeout.
  if (accountscreens::inNavigationStack(*this)) return;
  // The list goes: no overlay removal may run for it later, and its
  // overlay must not keep the windows locked.
  base::RunLoop::main().cancelPerforms(removeActivityKey());
  removeActivityView();
}

void ORVHubFriendListTableViewController::showActivityView() {
  // overlayShown_ stays set after the overlay is removed, so a search on a later appearance runs
  // without one.
  if (!activityIndicatorView() && !overlayShown_) {
    overlayShown_ = true;
    setActivityIndicatorView(
        ORVUIActivityIndicatorView::initActivityIndicatorWithFrameAddToViewUserInteraction(
            {}, *tableView(), false));
  }
  if (const auto& overlay = activityIndicatorView()) {
    if (const auto& label = overlay->progressText()) {
      label->setText(accountscreens::tr("Searching..."));
    }
  }
}

void ORVHubFriendListTableViewController::removeActivityView() {
  // The local copy keeps the overlay alive past the reset, for the call that unlocks interaction.
  // A second call finds null and does nothing, so answer and timeout may come in either order.
  if (const auto overlay = activityIndicatorView()) {
    setActivityIndicatorView(nullptr);
    overlay->enableUserInteraction();
  }
}

void ORVHubFriendListTableViewController::startHubFriendSearch() {
  showActivityView();
  auto facade = ORVHubObjectController::sharedInstance();
  auto me = self<ORVHubFriendListTableViewController>();
  switch (friendFinderType_) {
    case kContacts:
      if (contactEmailsArray_.empty()) {
        // With no addresses there is nothing to ask the hub: an empty successful answer leads
        // straight to the label.
        userFFRetrieved(std::vector<std::shared_ptr<ORVHubUser>>{}, true, 0);
      } else {
        facade->friendFinderEmailByAsync(contactEmailsArray_, me);
      }
      break;
    case kFacebook:
      facade->friendFinderFBByAsync(fbUserToken_.value_or(""), me);
      break;
    case kTwitter:
      facade->friendFinderTWByAsync(twitterScreenName_.value_or(""), me);
      break;
    default:
      break;
  }
  std::weak_ptr<ORVHubFriendListTableViewController> weak =
      weakSelf<ORVHubFriendListTableViewController>();
  // The weak pointer keeps a pending timeout from prolonging the list's life.
  base::RunLoop::main().performAfter(removeActivityKey(), kOverlayTimeout, [weak] {
    if (auto list = weak.lock()) list->removeActivityView();
  });
}

// A null list with success counts as no results. A failure leaves the rows as they are and only
// lifts the overlay.
void ORVHubFriendListTableViewController::userFFRetrieved(const ORVHubUsers& users, bool success,
                                                          std::int32_t) {
  if (success && users && !users->empty()) {
    mutableUsers() = *users;
    tableView()->reloadData();
  } else if (success) {
    auto table = tableView();
    if (!noResultsLabel_) {
      noResultsLabel_ = std::make_shared<ui::Label>(ui::Rect{0, 0, 320, 25});
      noResultsLabel_->setFont(ui::Font::boldSystem(20));
      noResultsLabel_->setBackgroundColor(ui::Color::clear());
      noResultsLabel_->setTextColor(ui::Color::white(0.8));
      noResultsLabel_->setTextAlignment(ui::TextAlignment::Center);
      noResultsLabel_->setText(accountscreens::tr("No Results"));
    }
    // The integer division gives a whole x: width 375 yields 187, not 187.5. It is worked out on
    // each empty answer, as the label is reused.
    noResultsLabel_->setCenter(
        {static_cast<double>(static_cast<long>(table->bounds().width) / 2), kNoResultsTop});
    table->addSubview(noResultsLabel_);
  }
  removeActivityView();
}
