#include "CommunityScreen.h"

namespace orvscreen {

bool isCommunityScreen(const std::string& screenName) { return screenName == "community"; }

int runCommunityScreen(const base::CommandLine&, const std::string&) { return 1; }

}  // namespace orvscreen
