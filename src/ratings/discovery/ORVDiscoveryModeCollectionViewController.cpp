#include "ratings/discovery/ORVDiscoveryModeCollectionViewController.h"
