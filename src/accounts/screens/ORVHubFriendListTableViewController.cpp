#include "accounts/screens/ORVHubFriendListTableViewController.h"

ORVHubFriendListTableViewController::ORVHubFriendListTableViewController(std::string nibName)
    : ORVUserListViewController(std::move(nibName)) {}
ORVHubFriendListTableViewController::~ORVHubFriendListTableViewController() = default;
