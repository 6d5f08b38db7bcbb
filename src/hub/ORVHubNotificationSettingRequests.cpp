// The notification settings' requests of ORVHubNotificationController.
#include "hub/ORVHubNotificationController.h"

// Placeholder: the settings' requests are being built.
