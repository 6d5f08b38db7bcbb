#pragma once

// The invitation dialog and the free-app promotion window (built next).
class ORVInviteFriendsController {
 public:
  // Whether the free-app promotion window is open.
  static bool checkIfPromoTime();
};
