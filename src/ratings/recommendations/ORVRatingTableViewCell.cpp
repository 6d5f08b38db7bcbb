#include "ratings/recommendations/ORVRatingTableViewCell.h"
