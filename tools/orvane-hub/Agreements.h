#pragma once

#include <string>
#include <vector>

#include "platform/base/CommandLine.h"

namespace orvhubtool {

// The agreement commands: "agree R" agrees with another user's rating of
// local id R as the rating screen does, "revoke R" revokes that agreement;
// each prints the active user's agreement rows with that rating before and
// after, and the user's rating count. Exit code: 0 done; 1 no such rating, a
// rating the Hub knows by no id yet, nothing to revoke, or nothing stored;
// 2 a wrong command line (R must be a positive whole number).
bool isAgreementsCommand(const std::vector<std::string>& words);
bool agreementsCommandWellFormed(const std::vector<std::string>& words,
                                 const base::CommandLine& args);
int runAgreementsCommand(const std::vector<std::string>& words, const base::CommandLine& args);

}  // namespace orvhubtool
