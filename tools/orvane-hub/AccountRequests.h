#pragma once

#include <string>
#include <vector>

#include "platform/base/CommandLine.h"

namespace orvhubtool {

// The account requests of orvane-hub, sent with the installation's keys:
//   forgot EMAIL      starts a password reset and prints the Hub's reply
//                     (success, message, code; "whoami" or the user text)
//   whoami            prints the Hub id the keys belong to, or the failure
//   profile           (without ID) prints the own profile the Hub keeps, as
//                     "profile ID" prints a user
//   findfriends --emails A,B
//                     prints the users the Hub finds for those addresses
// Exit code: 0 the Hub answered success, 1 it answered a failure or could not
// be reached, 2 a wrong command line.
bool isAccountRequestsCommand(const std::vector<std::string>& words);
bool accountRequestsCommandWellFormed(const std::vector<std::string>& words,
                                      const base::CommandLine& args);
int runAccountRequestsCommand(const std::vector<std::string>& words, const base::CommandLine& args);

}  // namespace orvhubtool
