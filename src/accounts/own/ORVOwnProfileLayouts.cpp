#include "accounts/own/ORVOwnProfileLayouts.h"
