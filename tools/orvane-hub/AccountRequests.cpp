// Placeholder; replaced by its engineer.
#include "orvane-hub/AccountRequests.h"

namespace orvhubtool {

bool isAccountRequestsCommand(const std::vector<std::string>&) {
  return false;
}
bool accountRequestsCommandWellFormed(const std::vector<std::string>&, const base::CommandLine&) {
  return false;
}
int runAccountRequestsCommand(const std::vector<std::string>&, const base::CommandLine&) {
  return 2;
}

}  // namespace orvhubtool
