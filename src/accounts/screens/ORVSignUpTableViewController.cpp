// Placeholder; E3 replaces this file.
#include "accounts/screens/ORVSignUpTableViewController.h"

ORVSignUpTableViewController::ORVSignUpTableViewController() = default;
ORVSignUpTableViewController::~ORVSignUpTableViewController() = default;
