#pragma once

// The layouts ("nibs") of the list screens: the create and edit screens'
// grouped tables with their name cell and field, and the saved places'
// empty-state placeholder. Registered at start-up and by tests. Main thread.
class ORVListScreenLayouts {
 public:
  ORVListScreenLayouts() = delete;
  static void registerLayouts();
};
