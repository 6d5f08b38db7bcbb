#pragma once

#include <string>

#include "platform/base/CommandLine.h"

namespace orvscreen {

// "prompts": the prompt trigger shows, written as a PNG. Main thread, after the start-up set-up.
bool isPromptScreen(const std::string& screenName);
int runPromptScreen(const base::CommandLine& args, const std::string& out);

}  // namespace orvscreen
