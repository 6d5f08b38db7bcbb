#pragma once

#include <string>
#include <vector>

#include "platform/base/CommandLine.h"

namespace orvscreen {

// "users followers|following HUBID [--scroll-to-end]": the followers of the
// Hub user HUBID, or the users HUBID follows, as the profile's counts open
// them, loaded from the Hub (--hub-url) with their pictures; --scroll-to-end
// scrolls to the last row until the Hub reports no further page. Prints the
// rows and the requests' outcome and writes the window as a PNG. Exit code
// 0, 1 when the list failed or the picture is missing, 2 for wrong words.
// Main thread, after the start-up set-up.
bool isUsersScreen(const std::string& screenName);
int runUsersScreen(const std::vector<std::string>& words, const base::CommandLine& args,
                   const std::string& out);

}  // namespace orvscreen
