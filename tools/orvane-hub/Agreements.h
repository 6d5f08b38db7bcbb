#pragma once

#include <string>
#include <vector>

#include "platform/base/CommandLine.h"

namespace orvhubtool {

// "agree R", "revoke R".
bool isAgreementsCommand(const std::vector<std::string>& words);
bool agreementsCommandWellFormed(const std::vector<std::string>& words,
                                 const base::CommandLine& args);
int runAgreementsCommand(const std::vector<std::string>& words, const base::CommandLine& args);

}  // namespace orvhubtool
