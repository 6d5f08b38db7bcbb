/*
 * Builds the notification list, passes it the spinner flag and the delegate, and returns it as the
 * root of a navigation controller.
 */
#include "social/screens/ORVUIViewControllerFactory.h"

#include "shell/ui/ORVUINavigationController.h"
#include "social/screens/ORVNotificationTableViewController.h"

std::shared_ptr<ui::ViewController>
ORVUIViewControllerFactory::notifcationNavControllerShowActivityIndicatorView(
    std::weak_ptr<ORVMapViewPresentationDelegate> delegate, bool showActivityIndicatorView) {
  auto list = std::make_shared<ORVNotificationTableViewController>();
  // Set before the navigation controller gets the list, because the flag must be in place when the
  // view loads.
  list->setShowActivityIndicatorView(showActivityIndicatorView);
  list->setMapViewPresentationDelegate(std::move(delegate));
  auto nav = std::make_shared<ORVUINavigationController>(list);
  nav->setToolbarHidden(true);
  return nav;
}
