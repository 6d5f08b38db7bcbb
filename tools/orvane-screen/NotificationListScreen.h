#pragma once

#include <string>

#include "platform/base/CommandLine.h"

namespace orvscreen {

// "notifications": the notification list, written as a PNG. Main thread, after the start-up set-up.
bool isNotificationListScreen(const std::string& screenName);
int runNotificationListScreen(const base::CommandLine& args, const std::string& out);

}  // namespace orvscreen
