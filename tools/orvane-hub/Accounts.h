#pragma once

#include <string>
#include <vector>

#include "platform/base/CommandLine.h"

namespace orvhubtool {

// signup EMAIL NAME, login EMAIL (the password from standard input).
bool isAccountsCommand(const std::vector<std::string>& words);
bool accountsCommandWellFormed(const std::vector<std::string>& words,
                               const base::CommandLine& args);
int runAccountsCommand(const std::vector<std::string>& words, const base::CommandLine& args);

}  // namespace orvhubtool
