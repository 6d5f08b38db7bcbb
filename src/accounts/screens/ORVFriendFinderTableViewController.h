#pragma once

#include <string>

#include "accounts/screens/ORVUserListViewController.h"

// "Add Friends": a search of Hub users by name above the ways of finding
// friends among the contacts, Facebook friends and Twitter friends. Its
// search results are a user list of type 0. Main thread.
class ORVFriendFinderTableViewController : public ORVUserListViewController {
 public:
  static constexpr const char* kNibName = "ORVFriendFinderTableViewController";

  explicit ORVFriendFinderTableViewController(std::string nibName = kNibName);
  ~ORVFriendFinderTableViewController() override;
};
