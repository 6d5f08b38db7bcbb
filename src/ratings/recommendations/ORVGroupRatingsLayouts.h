#pragma once

// The layout ("nib") of the rated places by city,
// "ORVGroupRatingsTableViewController": a plain root view filling the screen
// with a plain table of 52-point rows filling it, connected as the owner's
// table. Main thread.
class ORVGroupRatingsLayouts {
 public:
  ORVGroupRatingsLayouts() = delete;
  // Registers the layout (and the shell's, for the wait overlay).
  static void registerLayouts();
  // The same, when it is not registered yet; the screen calls it when made.
  static void registerLayoutsOnce();
};
