#pragma once

#include <string>

#include "platform/base/CommandLine.h"

namespace orvscreen {

// "community": the community screen ("Orvane Community") pushed above a
// plain settings screen, as the settings open it, on the device's idiom
// (--idiom tablet). Prints the title and the rows and writes the window.
bool isCommunityScreen(const std::string& screenName);
int runCommunityScreen(const base::CommandLine& args, const std::string& out);

}  // namespace orvscreen
