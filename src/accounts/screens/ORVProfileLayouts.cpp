#include "accounts/screens/ORVProfileLayouts.h"
