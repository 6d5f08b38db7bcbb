#include "orvane-hub/Ratings.h"

namespace orvhubtool {

bool isRatingsCommand(const std::vector<std::string>&) {
  return false;
}

bool ratingsCommandWellFormed(const std::vector<std::string>&, const base::CommandLine&) {
  return false;
}

int runRatingsCommand(const std::vector<std::string>&, const base::CommandLine&) {
  return 2;
}

}  // namespace orvhubtool
