#include "ratings/discovery/ORVDiscoveryModePages.h"
