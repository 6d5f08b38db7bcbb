#include "accounts/own/ORVOwnUserProfileTableViewController.h"
