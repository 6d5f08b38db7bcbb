#include "orvane-hub/RatingIndex.h"

namespace orvhubtool {

bool isRatingIndexCommand(const std::vector<std::string>&) {
  return false;
}

bool ratingIndexCommandWellFormed(const std::vector<std::string>&, const base::CommandLine&) {
  return false;
}

int runRatingIndexCommand(const std::vector<std::string>&, const base::CommandLine&) {
  return 2;
}

}  // namespace orvhubtool
