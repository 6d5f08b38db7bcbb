// The map screen's toolbar items and the phone's floating buttons over the
// map.
#include "hub/ORVHubObjectController.h"
#include "hub/ORVHubSyncPolicyController.h"
#include "mapview/screen/ORVLocationButton.h"
#include "mapview/screen/ORVMapViewController.h"
#include "mapview/view/ORVMapLegend.h"
#include "platform/base/SerialQueue.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageNamed.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "shell/ui/ORVUserInterfaceUtil.h"

// Fills the phone's toolbar and lays a row of 44-point buttons over the bottom edge of the map.
// setStandardToolbarItems does nothing on a tablet, while addFloatingButtons makes no such check
// itself and leaves it to its caller. The browse item and the top places button send the same
// tappedBrowseButton: action, so a change to that handler affects both. The floating buttons are
// placed from the view's frame at the time of the call, and their autoresizing masks keep them in
// place afterwards.
void ORVMapViewController::setStandardToolbarItems() {
  if (ui::isPad()) return;
  addIPhoneNavigationBarButtonItems();
  auto browse = ORVUserInterfaceUtil::createToolbarBarButtonItemWithImageTargetAction(
      "ToolbarBrowse",
      screenAction(&ORVViewControllerWithSearchBar::tappedBrowseButton, "tappedBrowseButton:"));
  browse->setAccessibilityIdentifier("map.browse");
  // The flexible space takes up the width left over, so a settings item appended after it lands at
  // the right-hand end.
  std::vector<std::shared_ptr<ui::BarButtonItem>> items{
      ui::BarButtonItem::fixedSpace(-4), ui::BarButtonItem::fixedSpace(23), browse,
      ui::BarButtonItem::fixedSpace(26), ui::BarButtonItem::flexibleSpace()};
  // The settings item is added only while the hub is disabled; otherwise the row ends with the
  // flexible space.
  if (!ORVHubSyncPolicyController::sharedInstance()->hubEnabled()) {
    if (navigationBarSearchBar()) navigationBarSearchBar()->setFrame({0, 0, 320, 44});
    auto settings = ORVUserInterfaceUtil::createToolbarBarButtonItemWithImageTargetAction(
        "ToolBarSettings",
        screenAction(&ORVViewControllerWithSearchBar::toggleBetweenMainAndConfigView,
                     "toggleBetweenMainAndConfigView:"));
    settings->setAccessibilityIdentifier("map.settings");
    items.push_back(settings);
  }
  setToolbarItemsAnimated(std::move(items), false);
}

// The view needs its final size or a later resize that applies the masks. In a 320 by 480 view the
// tops are at 429, with the locate button at x 7, ratings at 218 and top places at 269, which
// leaves 7 points between neighbours and at the edges.
void ORVMapViewController::addFloatingButtons() {
  const ui::Rect frame = view()->frame();
  const double w = frame.width, h = frame.height;
  if (locationButton()) {
    locateButton_ = locationButton()->customView();
    locateButton_->setFrame({7, h - 51, 44, 44});
    locateButton_->setAutoresizingMask(ui::kAutoresizingFlexibleTopMargin |
                                       ui::kAutoresizingFlexibleRightMargin);
    view()->addSubview(locateButton_);
  }
  topPlacesScreenButton_ = std::make_shared<ui::Button>(ui::Rect(w - 7 - 44, h - 51, 44, 44));
  topPlacesScreenButton_->setAutoresizingMask(ui::kAutoresizingFlexibleTopMargin |
                                              ui::kAutoresizingFlexibleLeftMargin);
  topPlacesScreenButton_->setAccessibilityIdentifier("map.topPlaces");
  topPlacesScreenButton_->setImageForState(ui::imageNamed("top_places_icon"),
                                           ui::kControlStateNormal);
  topPlacesScreenButton_->setBackgroundImageForState(ui::imageNamed("Locator_BG_grey"),
                                                     ui::kControlStateNormal);
  // The insets below leave 28 of the 44 points for a title, so a longer one shrinks, down to half
  // size.
  if (auto title = topPlacesScreenButton_->titleLabel()) {
    title->setAdjustsFontSizeToFitWidth(true);
    title->setMinimumScaleFactor(0.5);
  }
  topPlacesScreenButton_->setTitleEdgeInsets({0, 8, 0, 8});
  topPlacesScreenButton_->addTargetActionForControlEvents(
      screenAction(&ORVViewControllerWithSearchBar::tappedBrowseButton, "tappedBrowseButton:"),
      ui::kControlEventTouchUpInside);
  view()->addSubview(topPlacesScreenButton_);
  ratingsScreenButton_ = std::make_shared<ui::Button>(ui::Rect(w - 2 * (7 + 44), h - 51, 44, 44));
  ratingsScreenButton_->setAutoresizingMask(ui::kAutoresizingFlexibleTopMargin |
                                            ui::kAutoresizingFlexibleLeftMargin);
  ratingsScreenButton_->setImageForState(ui::imageNamed("ratings_icon"), ui::kControlStateNormal);
  ratingsScreenButton_->setBackgroundImageForState(ui::imageNamed("Locator_BG_grey"),
                                                   ui::kControlStateNormal);
  ratingsScreenButton_->addTargetActionForControlEvents(
      screenAction(&ORVViewControllerWithSearchBar::tappedRecommendedButton,
                   "tappedRecommendedButton:"),
      ui::kControlEventTouchUpInside);
  ratingsScreenButton_->setAccessibilityIdentifier("map.ratings");
  view()->addSubview(ratingsScreenButton_);
  // Raises the legend by a button's height plus its margin, 44 + 7, to clear the row. The shift is
  // relative, so the legend must already have its normal frame.
  if (mapLegend_) {
    ui::Rect legend = mapLegend_->frame();
    legend.y -= 51;
    mapLegend_->setFrame(legend);
  }
}

// Closing the notifications popover marks every notification read; the store
// is written off the main thread.
void ORVMapViewController::markAllNotificationsAsRead() {
  // The block captures nothing from the screen, so it can run after the screen is gone.
  base::dispatchGlobal(base::QueuePriority::Default,
                       [] { ORVHubObjectController::markAllNotificationsAsRed(); });
}
