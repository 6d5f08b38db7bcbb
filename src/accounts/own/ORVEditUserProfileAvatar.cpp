#include "accounts/own/ORVEditUserProfileTableViewController.h"
