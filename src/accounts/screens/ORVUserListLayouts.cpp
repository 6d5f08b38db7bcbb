#include "accounts/screens/ORVUserListLayouts.h"
