#include "social/sharing/ORVInviteFriendsController.h"

bool ORVInviteFriendsController::checkIfPromoTime() { return false; }
