#pragma once

// The layouts ("nibs") of the user lists: "ORVUserListViewController", a
// plain table filling the screen, and "ORVAuthenticatedUserTableViewCell",
// a subtitle row 52 points high with the follow button (44 by 44 points,
// "add_blue") at its right edge. Main thread.
class ORVUserListLayouts {
 public:
  ORVUserListLayouts() = delete;
  // Registers both layouts.
  static void registerLayouts();
  // The same, when they are not registered yet; the list calls it when made.
  static void registerLayoutsOnce();
};
