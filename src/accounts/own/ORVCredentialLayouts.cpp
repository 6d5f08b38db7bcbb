#include "accounts/own/ORVCredentialLayouts.h"
