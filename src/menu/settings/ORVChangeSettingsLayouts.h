#pragma once

// The layout of the settings detail, "ORVChangeSettingsViewController": a
// grouped table, the three rows with their labels and switches (their
// actions wired to the owner) and the view that carries the sync-policy
// header. Main thread.
class ORVChangeSettingsLayouts {
 public:
  ORVChangeSettingsLayouts() = delete;

  static void registerLayouts();
  // The same, when it is not registered yet; the screen calls it when made.
  static void registerLayoutsOnce();
};
