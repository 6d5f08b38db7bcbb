#include "ratings/recommendations/ORVPlaceRatingScreens.h"
