#pragma once

#include <string>
#include <vector>

#include "platform/base/CommandLine.h"

namespace orvhubtool {

// forgot EMAIL, whoami, profile (the own profile), findfriends --emails A,B.
bool isAccountRequestsCommand(const std::vector<std::string>& words);
bool accountRequestsCommandWellFormed(const std::vector<std::string>& words,
                                      const base::CommandLine& args);
int runAccountRequestsCommand(const std::vector<std::string>& words, const base::CommandLine& args);

}  // namespace orvhubtool
