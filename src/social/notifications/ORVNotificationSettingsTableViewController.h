#pragma once

#include <memory>

#include "shell/ui/ORVUITableViewController.h"

// "Notification Settings": one row per kind of Hub notification with a
// phone switch and an e-mail switch. Main thread.
class ORVNotificationSettingsTableViewController : public ORVUITableViewController {
 public:
  static std::shared_ptr<ORVNotificationSettingsTableViewController> create();
};
