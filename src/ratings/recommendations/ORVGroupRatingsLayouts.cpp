#include "ratings/recommendations/ORVGroupRatingsLayouts.h"
