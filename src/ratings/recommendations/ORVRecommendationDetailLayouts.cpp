#include "ratings/recommendations/ORVRecommendationDetailLayouts.h"
