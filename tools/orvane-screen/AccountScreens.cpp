// Placeholder; E3 replaces this file.
#include "AccountScreens.h"

namespace orvscreen {

bool isAccountScreen(const std::string&) {
  return false;
}
int runAccountScreen(const std::string&, const base::CommandLine&, const std::string&) {
  return 1;
}

}  // namespace orvscreen
