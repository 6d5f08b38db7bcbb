#pragma once

#include <string>
#include <vector>

#include "platform/base/CommandLine.h"

namespace orvhubtool {

// "rate N MARK [TEXT]" with --map ID, "unrate R".
bool isRatingsCommand(const std::vector<std::string>& words);
bool ratingsCommandWellFormed(const std::vector<std::string>& words, const base::CommandLine& args);
int runRatingsCommand(const std::vector<std::string>& words, const base::CommandLine& args);

}  // namespace orvhubtool
