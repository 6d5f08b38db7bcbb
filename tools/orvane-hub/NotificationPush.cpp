#include "orvane-hub/NotificationPush.h"

// Placeholder: the command is being built.
namespace orvhubtool {

bool isNotificationPushCommand(const std::vector<std::string>&) {
  return false;
}
bool notificationPushCommandWellFormed(const std::vector<std::string>&) {
  return false;
}
int runNotificationPushCommand(const std::vector<std::string>&) {
  return 1;
}

}  // namespace orvhubtool
