#include "social/notifications/ORVHubNotificationPushController.h"

// Placeholder: the push handling is being built.
