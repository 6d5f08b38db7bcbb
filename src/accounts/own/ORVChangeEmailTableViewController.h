#pragma once

#include "shell/ui/ORVUITableViewController.h"

// "Change Email": the current address, the new one and the account's
// password; Save asks the Hub and, once it agrees, confirms and closes. From
// the layout "ORVChangeEmailTableViewController". Main thread.
class ORVChangeEmailTableViewController : public ORVUITableViewController {
 public:
  static constexpr const char* kNibName = "ORVChangeEmailTableViewController";
  static constexpr const char* kScreenName = "Change Email";

  ORVChangeEmailTableViewController();
  ~ORVChangeEmailTableViewController() override;
};
