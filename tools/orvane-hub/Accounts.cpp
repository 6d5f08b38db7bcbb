// Placeholder; replaced by its engineer.
#include "orvane-hub/Accounts.h"

namespace orvhubtool {

bool isAccountsCommand(const std::vector<std::string>&) {
  return false;
}
bool accountsCommandWellFormed(const std::vector<std::string>&, const base::CommandLine&) {
  return false;
}
int runAccountsCommand(const std::vector<std::string>&, const base::CommandLine&) {
  return 2;
}

}  // namespace orvhubtool
