#include "ratings/recommendations/ORVWriteRecommendationLayouts.h"
