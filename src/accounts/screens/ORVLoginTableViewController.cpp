// Placeholder; E3 replaces this file.
#include "accounts/screens/ORVLoginTableViewController.h"

ORVLoginTableViewController::ORVLoginTableViewController() = default;
ORVLoginTableViewController::~ORVLoginTableViewController() = default;
