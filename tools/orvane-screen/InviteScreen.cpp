#include "InviteScreen.h"

namespace orvscreen {

bool isInviteScreen(const std::string& screenName) { return screenName == "invite"; }

int runInviteScreen(const base::CommandLine&) { return 1; }

}  // namespace orvscreen
