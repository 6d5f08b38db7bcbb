#pragma once

#include <string>

#include "accounts/screens/ORVUserProfileTableViewController.h"

// The profile of a Hub user other than the device's own: the common header
// and statistics, a row to follow or unfollow the user and a row to report
// the user. Main thread.
class ORVOtherUserProfileTableViewController : public ORVUserProfileTableViewController {
 public:
  static constexpr const char* kNibName = "ORVOtherUserProfileTableViewController";

  explicit ORVOtherUserProfileTableViewController(std::string nibName = kNibName);
  ~ORVOtherUserProfileTableViewController() override;
};
