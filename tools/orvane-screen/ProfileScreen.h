#pragma once

#include <string>

#include "platform/base/CommandLine.h"

namespace orvscreen {

// "profile": the profile of the Hub user --user HUBID as the Hub at
// --hub-url answers it, pushed above a list of followers as a row of that
// list opens it, with its large picture fetched, written as a PNG. Prints
// the user's name and counts. Exit code 0; 1 when the Hub gave no profile or
// the picture cannot be written; 2 for a missing or bad option. Main thread,
// after the start-up set-up.
bool isProfileScreen(const std::string& screenName);
int runProfileScreen(const base::CommandLine& args, const std::string& out);

}  // namespace orvscreen
