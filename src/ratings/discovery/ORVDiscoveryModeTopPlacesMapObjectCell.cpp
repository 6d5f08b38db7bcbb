#include "ratings/discovery/ORVDiscoveryModeTopPlacesMapObjectCell.h"
