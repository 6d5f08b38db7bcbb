#pragma once

#include <string>

#include "accounts/screens/ORVUserListViewController.h"

// The friends a source found (contacts, Facebook or Twitter), as rows of a
// user list. Main thread.
class ORVHubFriendListTableViewController : public ORVUserListViewController {
 public:
  explicit ORVHubFriendListTableViewController(std::string nibName = kNibName);
  ~ORVHubFriendListTableViewController() override;
};
