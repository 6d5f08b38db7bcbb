#pragma once

// The layouts of the Ratings screen, registered with ui::Nib:
// "ORVRecommendedTableViewController" (the owner, the screen, gets its root
// view, the table inside it, and the sign-up banner with its text as
// outlets) and "ORVRecommendedUsersHeaderCell" (the header row of the
// recommended users: "Recommended Users" centred). Both fit the screen's
// width on a phone and on a tablet. Main thread.
class ORVRecommendedLayouts {
 public:
  ORVRecommendedLayouts() = delete;

  static constexpr const char* kUsersHeaderCellName = "ORVRecommendedUsersHeaderCell";

  // Registers the layouts (again: replaces them).
  static void registerLayouts();
  // Registers them unless they are registered.
  static void registerLayoutsOnce();
};
