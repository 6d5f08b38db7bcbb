#include "accounts/own/ORVChangeEmailTableViewController.h"

ORVChangeEmailTableViewController::ORVChangeEmailTableViewController() = default;
ORVChangeEmailTableViewController::~ORVChangeEmailTableViewController() = default;
