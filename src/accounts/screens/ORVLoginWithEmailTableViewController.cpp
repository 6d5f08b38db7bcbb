// Placeholder; E3 replaces this file.
#include "accounts/screens/ORVLoginWithEmailTableViewController.h"

ORVLoginWithEmailTableViewController::ORVLoginWithEmailTableViewController() = default;
ORVLoginWithEmailTableViewController::~ORVLoginWithEmailTableViewController() = default;
