#include "orvane-hub/Agreements.h"

namespace orvhubtool {

bool isAgreementsCommand(const std::vector<std::string>&) {
  return false;
}

bool agreementsCommandWellFormed(const std::vector<std::string>&, const base::CommandLine&) {
  return false;
}

int runAgreementsCommand(const std::vector<std::string>&, const base::CommandLine&) {
  return 2;
}

}  // namespace orvhubtool
