#pragma once

#include "shell/ui/ORVUITableViewController.h"

// "Change Password": the old and the new password of the logged-in Hub
// account; Save asks the Hub and, once it agrees, confirms and closes. From
// the layout "ORVChangePasswordTableViewController". Main thread.
class ORVChangePasswordTableViewController : public ORVUITableViewController {
 public:
  static constexpr const char* kNibName = "ORVChangePasswordTableViewController";
  static constexpr const char* kScreenName = "Change Password";

  ORVChangePasswordTableViewController();
  ~ORVChangePasswordTableViewController() override;
};
