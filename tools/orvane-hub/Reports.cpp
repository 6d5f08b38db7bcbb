#include "orvane-hub/Reports.h"

namespace orvhubtool {

bool isReportsCommand(const std::vector<std::string>&) {
  return false;
}

bool reportsCommandWellFormed(const std::vector<std::string>&, const base::CommandLine&) {
  return false;
}

int runReportsCommand(const std::vector<std::string>&, const base::CommandLine&) {
  return 2;
}

}  // namespace orvhubtool
