#include "NotificationListScreen.h"

#include <cstdio>

namespace orvscreen {

bool isNotificationListScreen(const std::string& screenName) {
  return screenName == "notifications";
}

int runNotificationListScreen(const base::CommandLine&, const std::string&) {
  std::fprintf(stderr, "orvane-screen: notifications: not built yet\n");
  return 1;
}

}  // namespace orvscreen
