#pragma once

#include <string>

#include "platform/base/CommandLine.h"

namespace orvscreen {

// "addfriends": Add Friends above a plain profile screen, with the Hub of
// --hub-url. --search TEXT types the text and presses the search key, then
// waits for the Hub's answer (the results, or "No Results"); --source
// contacts taps the contacts row and waits for what it opens (on Linux the
// notice that contacts are not available). Written as a PNG. Exit code 0, 1
// when a step fails, 2 for a wrong option. Main thread, after the start-up
// set-up.
bool isAddFriendsScreen(const std::string& screenName);
int runAddFriendsScreen(const base::CommandLine& args, const std::string& out);

}  // namespace orvscreen
