#include "orvane-hub/Avatars.h"

namespace orvhubtool {

bool isAvatarsCommand(const std::vector<std::string>&) {
  return false;
}

bool avatarsCommandWellFormed(const std::vector<std::string>&, const base::CommandLine&) {
  return false;
}

int runAvatarsCommand(const std::vector<std::string>&, const base::CommandLine&) {
  return 2;
}

}  // namespace orvhubtool
