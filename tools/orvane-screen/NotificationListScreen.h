#pragma once

#include <string>

#include "platform/base/CommandLine.h"

namespace orvscreen {

// "notifications": the storage's notification list as the factory makes it
// (phone, or --idiom tablet), once the promotions' pictures have arrived;
// prints each row (type, read or unread, the follow button's state, a
// framed picture, the message's first line) and writes the window as a PNG.
// Main thread, after the start-up set-up.
bool isNotificationListScreen(const std::string& screenName);
int runNotificationListScreen(const base::CommandLine& args, const std::string& out);

}  // namespace orvscreen
