#include "social/screens/ORVNotificationTableViewController.h"

ORVNotificationTableViewController::ORVNotificationTableViewController()
    : ORVLazyUserImageLoadViewController(ui::TableViewStyle::Plain, kNibName) {}

ORVNotificationTableViewController::~ORVNotificationTableViewController() = default;

std::optional<std::string> ORVNotificationTableViewController::orv_nameForScreenTracking() const {
  return "Notifications";
}
