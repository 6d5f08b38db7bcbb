#include "accounts/own/ORVOwnUserProfileTableViewController.h"

ORVOwnUserProfileTableViewController::ORVOwnUserProfileTableViewController()
    : ORVUserProfileTableViewController(kOwnNibName) {}
ORVOwnUserProfileTableViewController::~ORVOwnUserProfileTableViewController() = default;
