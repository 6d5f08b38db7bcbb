#pragma once

#include <string>
#include <vector>

#include "platform/base/CommandLine.h"

namespace orvscreen {

// "settings": the settings overview as the program opens it (on a phone at
// the root of its navigation stack, on a tablet in a sheet over a blank map
// screen), printing its rows. "legal": the Copyright screen pushed from it,
// printing its title and the first line of its text. "help NAME": the help
// page NAME ("TermsAndConditions", "PrivacyPolicy") pushed from it, printing
// its title once loaded. --hub on|off switches the Hub before the screen
// opens (the Hub user's row shows only while it is on). Exit code 0, 1 when
// the page or the picture is missing, 2 without a help page name. Main
// thread, after the start-up set-up.
bool isSettingsScreen(const std::string& screenName);
int runSettingsScreen(const std::string& screenName, const std::vector<std::string>& words,
                      const base::CommandLine& args, const std::string& out);

}  // namespace orvscreen
