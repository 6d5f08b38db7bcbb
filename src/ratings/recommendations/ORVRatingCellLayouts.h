#pragma once

// The layout ("nib") "ORVRatingTableViewCell" of the rating rows, registered
// with ui::Nib: the author's picture at the left, the name with the date
// and the mark (under its agreed overlay) on the first line, the text in up
// to two top-aligned lines below. Main thread.
class ORVRatingCellLayouts {
 public:
  ORVRatingCellLayouts() = delete;

  // Registers the layout (again: replaces it).
  static void registerLayouts();
  // The same, when it is not registered yet.
  static void registerLayoutsOnce();
};
