#pragma once

#include <string>

#include "platform/base/CommandLine.h"

namespace orvscreen {

// "invite": the invitation dialog over a blank screen (built next).
bool isInviteScreen(const std::string& screenName);
int runInviteScreen(const base::CommandLine& args);

}  // namespace orvscreen
