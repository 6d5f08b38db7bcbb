#include "ratings/recommendations/ORVRecommendedScreenMapObjectCell.h"
