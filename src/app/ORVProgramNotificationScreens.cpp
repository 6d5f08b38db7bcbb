#include "app/ORVProgramNotificationScreens.h"

void ORVProgramNotificationScreens::showNotificationListWithActivityIndicator(bool) {
  missing_.note("the notification list");
}

void ORVProgramNotificationScreens::showOptInScreenIfRequiredFromSource(int, const std::string&) {
  missing_.note("the opt-in page");
}
