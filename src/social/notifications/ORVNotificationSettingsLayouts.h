#pragma once

// The layout of the notification settings screen: a grouped table. The
// rows come from the shell's "ORVTableViewCellWithTwoRightSidedButtons".
// Main thread.
class ORVNotificationSettingsLayouts {
 public:
  ORVNotificationSettingsLayouts() = delete;

  // Registers "ORVNotificationSettingsTableViewController" (and the shell's
  // layouts, for the rows, when they are missing).
  static void registerLayouts();
  // The same, when it is not registered yet; the screen calls it when made.
  static void registerLayoutsOnce();
};
