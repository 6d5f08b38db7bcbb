#pragma once

#include <string>
#include <vector>

#include "platform/base/CommandLine.h"

namespace orvhubtool {

// "report rating ID", "report user ID".
bool isReportsCommand(const std::vector<std::string>& words);
bool reportsCommandWellFormed(const std::vector<std::string>& words, const base::CommandLine& args);
int runReportsCommand(const std::vector<std::string>& words, const base::CommandLine& args);

}  // namespace orvhubtool
