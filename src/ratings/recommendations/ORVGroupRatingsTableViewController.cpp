#include "ratings/recommendations/ORVGroupRatingsTableViewController.h"

ORVGroupRatingsTableViewController::ORVGroupRatingsTableViewController()
    : ORVMapsPOITableViewController(nullptr, nullptr) {}
ORVGroupRatingsTableViewController::~ORVGroupRatingsTableViewController() = default;
