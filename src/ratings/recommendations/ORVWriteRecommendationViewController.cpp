#include "ratings/recommendations/ORVWriteRecommendationViewController.h"

ORVWriteRecommendationViewController::ORVWriteRecommendationViewController() = default;
ORVWriteRecommendationViewController::~ORVWriteRecommendationViewController() = default;
