#pragma once

#include "accounts/screens/ORVUserProfileTableViewController.h"

// The device user's own profile, the home of the account features: the
// header and statistics, log-in or sign-up, the e-mail verification, the
// profile editor, the settings (tablet), finding friends, users recommended
// for the active map, and log-out. Always shows the data facade's active
// user. From the layout "ORVOwnUserProfileTableViewController". Main thread.
class ORVOwnUserProfileTableViewController : public ORVUserProfileTableViewController {
 public:
  static constexpr const char* kOwnNibName = "ORVOwnUserProfileTableViewController";

  ORVOwnUserProfileTableViewController();
  ~ORVOwnUserProfileTableViewController() override;
};
