#include "orvane-hub/NotificationSettings.h"

// Placeholder: the command is being built.
namespace orvhubtool {

bool isNotificationSettingsCommand(const std::vector<std::string>&) {
  return false;
}
bool notificationSettingsCommandWellFormed(const std::vector<std::string>&) {
  return false;
}
int runNotificationSettingsCommand(const std::vector<std::string>&) {
  return 1;
}

}  // namespace orvhubtool
