#include "accounts/screens/ORVFriendFinderTableViewController.h"

ORVFriendFinderTableViewController::ORVFriendFinderTableViewController(std::string nibName)
    : ORVUserListViewController(std::move(nibName)) {}
ORVFriendFinderTableViewController::~ORVFriendFinderTableViewController() = default;
