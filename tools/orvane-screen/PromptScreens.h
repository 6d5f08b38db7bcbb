#pragma once

#include <string>

#include "platform/base/CommandLine.h"

namespace orvscreen {

// "prompts": sets the defaults of a user at start --starts N who installed
// the program --installed-days D days ago (the network reachable), runs the
// prompts' trigger over a plain map screen, prints the prompt's title and
// buttons (or "no prompt") and writes the window as a PNG. Exit code 0; 1
// when the picture is missing; 2 for a missing or negative N or D. Main
// thread, after the start-up set-up.
bool isPromptScreen(const std::string& screenName);
int runPromptScreen(const base::CommandLine& args, const std::string& out);

}  // namespace orvscreen
