#include "accounts/own/ORVEditUserProfileLayouts.h"
