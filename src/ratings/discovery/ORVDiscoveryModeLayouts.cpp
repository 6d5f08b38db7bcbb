#include "ratings/discovery/ORVDiscoveryModeLayouts.h"
