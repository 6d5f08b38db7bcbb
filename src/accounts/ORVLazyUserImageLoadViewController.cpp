// Users' pictures loaded lazily in lists.
#include "accounts/ORVLazyUserImageLoadViewController.h"

#include <typeindex>
#include <typeinfo>
#include <utility>

#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "shell/ui/ORVUIActivityIndicatorView.h"
#include "shell/ui/ORVUserInterfaceUtil.h"

ORVLazyUserImageLoadViewController::ORVLazyUserImageLoadViewController(ui::TableViewStyle style,
                                                                       std::string nibName)
    : ORVUITableViewController(style, std::move(nibName)) {}

ORVLazyUserImageLoadViewController::~ORVLazyUserImageLoadViewController() = default;

void ORVLazyUserImageLoadViewController::viewDidLoad() {
  // The picture service is built from the table and from this screen as its delegate, so the base
  // class's loading runs first.
  ORVUITableViewController::viewDidLoad();
  imageDownloadService_ =
      ORVTableLazyLoadService::initService(tableView(), self<ORVLazyImageDownloadDelegate>());
  setClearsSelectionOnViewWillAppear(true);
}

void ORVLazyUserImageLoadViewController::didReceiveMemoryWarning() {
  ORVUITableViewController::didReceiveMemoryWarning();
  // The service is made in viewDidLoad, so a warning that comes earlier finds none and only the
  // base class reacts.
  if (imageDownloadService_) imageDownloadService_->didReceiveMemoryWarning();
}

void ORVLazyUserImageLoadViewController::scrollViewDidEndDraggingWillDecelerate(ui::ScrollView&,
                                                                                bool decelerate) {
  // With `decelerate` true the table still glides, and scrollViewDidEndDecelerating starts the
  // downloads once it stops.
  if (!decelerate) loadImagesForOnscreenRows();
}

void ORVLazyUserImageLoadViewController::scrollViewDidEndDecelerating(ui::ScrollView&) {
  loadImagesForOnscreenRows();
}

void ORVLazyUserImageLoadViewController::showCenteredActivityIndicatorOver(ui::View& host) {
  auto overlay = ORVUIActivityIndicatorView::initActivityIndicatorWithFrameAddToViewUserInteraction(
      ui::Rect{}, host, true);
  if (overlay) {
    if (auto text = overlay->progressText()) text->setText("");
    if (auto spinner = overlay->activityIndicator()) {
      // The centre is taken in the overlay's own coordinates: bounds of 320 by 480 put the spinner
      // at (160, 240).
      const auto bounds = overlay->view()->bounds();
      spinner->setCenter({bounds.width / 2, bounds.height / 2});
    }
  }
  // Stored even when no overlay was made, so an earlier one is replaced either way.
  setActivityIndicatorView(overlay);
  if (auto* nav = navigationController()) {
    // typeid on `*this` yields the most derived class, so a subclass's screen is compared by its
    // own type, not by this base. The match is exact: a screen derived further from that class
    // does not count. The lambda copies the type and so needs no pointer to this screen.
    const std::type_index ownClass(typeid(*this));
    ORVUserInterfaceUtil::
        disableUserInteractionOfViewControllersExceptBackButtonOfViewControllerClass(
            nav->viewControllers(), [ownClass](const ui::ViewController& controller) {
              return std::type_index(typeid(controller)) == ownClass;
            });
  }
}
