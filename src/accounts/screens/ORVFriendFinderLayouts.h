#pragma once

// The layouts ("nibs") of Add Friends (a plain table with the search bar as
// its header) and of the found-friends list (a plain table). Main thread.
class ORVFriendFinderLayouts {
 public:
  ORVFriendFinderLayouts() = delete;
  // Registers both layouts (and the shell's, for the overlay and the access
  // notice).
  static void registerLayouts();
  // The same, when Add Friends' layout is not registered yet; the screens
  // call it when they are made.
  static void registerLayoutsOnce();
};
