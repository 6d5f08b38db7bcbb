#include "ratings/discovery/ORVDiscoveryModeTopPlacesLayouts.h"
