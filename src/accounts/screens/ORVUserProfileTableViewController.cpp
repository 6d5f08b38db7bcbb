#include "accounts/screens/ORVUserProfileTableViewController.h"

ORVUserProfileTableViewController::ORVUserProfileTableViewController(std::string nibName)
    : ORVPullDownRefreshTableViewController(std::move(nibName)) {}
ORVUserProfileTableViewController::~ORVUserProfileTableViewController() = default;
