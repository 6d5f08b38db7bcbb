#include "accounts/own/ORVChangePasswordTableViewController.h"

ORVChangePasswordTableViewController::ORVChangePasswordTableViewController() = default;
ORVChangePasswordTableViewController::~ORVChangePasswordTableViewController() = default;
