#include "accounts/screens/ORVRatedPlacesScreenFactory.h"
