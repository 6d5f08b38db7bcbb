#include "ratings/discovery/ORVDiscoveryModeContainerViewController.h"

ORVDiscoveryModeContainerViewController::ORVDiscoveryModeContainerViewController() = default;
ORVDiscoveryModeContainerViewController::~ORVDiscoveryModeContainerViewController() = default;
