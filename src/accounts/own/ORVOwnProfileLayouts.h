#pragma once

// The layout of the own profile, "ORVOwnUserProfileTableViewController":
// the grouped table, the header and statistics cells and the logout row.
class ORVOwnProfileLayouts {
 public:
  ORVOwnProfileLayouts() = delete;

  static void registerLayouts();
  // Registers them unless they are registered.
  static void registerLayoutsOnce();
};
