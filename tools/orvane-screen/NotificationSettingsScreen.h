#pragma once

#include <string>

#include "platform/base/CommandLine.h"

namespace orvscreen {

// "notification-settings": the Notification Settings screen pushed above a
// plain settings screen, showing the storage's settings record; it prints
// each row's text with its switches' states and writes the window as a PNG.
// Exit code 0, or 1 when the picture cannot be written. Main thread, after
// the start-up set-up.
bool isNotificationSettingsScreen(const std::string& screenName);
int runNotificationSettingsScreen(const base::CommandLine& args, const std::string& out);

}  // namespace orvscreen
