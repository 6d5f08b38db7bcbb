#pragma once

#include <string>

#include "platform/base/CommandLine.h"

namespace orvscreen {

// "community": the community screen (built next).
bool isCommunityScreen(const std::string& screenName);
int runCommunityScreen(const base::CommandLine& args, const std::string& out);

}  // namespace orvscreen
