#include "ratings/recommendations/ORVRecommendedLayouts.h"
