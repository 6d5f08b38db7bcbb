#include "accounts/own/ORVOwnProfileSettingsRow.h"
