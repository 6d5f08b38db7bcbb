#include "ratings/discovery/ORVDiscoveryModeTopPlacesTableViewController.h"

ORVDiscoveryModeTopPlacesTableViewController::ORVDiscoveryModeTopPlacesTableViewController() =
    default;
ORVDiscoveryModeTopPlacesTableViewController::~ORVDiscoveryModeTopPlacesTableViewController() =
    default;
