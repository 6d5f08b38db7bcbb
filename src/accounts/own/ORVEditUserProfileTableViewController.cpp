#include "accounts/own/ORVEditUserProfileTableViewController.h"

ORVEditUserProfileTableViewController::ORVEditUserProfileTableViewController() = default;
ORVEditUserProfileTableViewController::~ORVEditUserProfileTableViewController() = default;
