#include "accounts/screens/ORVFriendFinderLayouts.h"
