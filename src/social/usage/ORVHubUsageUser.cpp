/*
 * Supplies the default constructor; optional values start out absent.
 */
#include "social/usage/ORVHubUsageUser.h"

ORVHubUsageUser::ORVHubUsageUser() = default;
