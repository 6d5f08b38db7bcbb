#pragma once

#include <string>
#include <vector>

namespace orvhubtool {

// "push".
bool isNotificationPushCommand(const std::vector<std::string>& words);
bool notificationPushCommandWellFormed(const std::vector<std::string>& words);
int runNotificationPushCommand(const std::vector<std::string>& words);

}  // namespace orvhubtool
