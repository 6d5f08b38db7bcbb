#pragma once

#include <string>

#include "platform/base/CommandLine.h"

namespace orvscreen {

// "invite": the invitation dialog over a blank screen, at the date of
// --now when given. Prints the channels offered (or the offline sheet), the
// texts and links of the invitation and, after choosing "Email", the mail
// address handed to the mail program. Writes no picture.
bool isInviteScreen(const std::string& screenName);
int runInviteScreen(const base::CommandLine& args);

}  // namespace orvscreen
