#include "ratings/discovery/ORVDiscoveryModeCell.h"
