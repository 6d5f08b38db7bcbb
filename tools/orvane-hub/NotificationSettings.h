/*
 * Recognises, checks and runs the command that shows, fetches or sends the user's notification
 * settings.
 */
#pragma once

#include <string>
#include <vector>

namespace orvhubtool {

// "notif-settings".
bool isNotificationSettingsCommand(const std::vector<std::string>& words);
bool notificationSettingsCommandWellFormed(const std::vector<std::string>& words);
int runNotificationSettingsCommand(const std::vector<std::string>& words);

}  // namespace orvhubtool
