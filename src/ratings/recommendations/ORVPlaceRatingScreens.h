#pragma once

#include "placedetail/ORVMapEntryServices.h"

// The place screen's rating rows and screens (the rating cell, the rating
// detail, the rating screen), installed by the program in the place
// screen's services. Main thread.
class ORVPlaceRatingScreens : public ORVPlaceRatingViews {
 public:
};
