#include "orvane-hub/Follows.h"

namespace orvhubtool {

bool isFollowsCommand(const std::vector<std::string>&) {
  return false;
}

bool followsCommandWellFormed(const std::vector<std::string>&, const base::CommandLine&) {
  return false;
}

int runFollowsCommand(const std::vector<std::string>&, const base::CommandLine&) {
  return 2;
}

}  // namespace orvhubtool
