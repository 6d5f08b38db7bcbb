#include "accounts/screens/ORVOtherUserProfileTableViewController.h"

ORVOtherUserProfileTableViewController::ORVOtherUserProfileTableViewController(std::string nibName)
    : ORVUserProfileTableViewController(std::move(nibName)) {}
ORVOtherUserProfileTableViewController::~ORVOtherUserProfileTableViewController() = default;
