#pragma once

// The layout ("nib") "ORVMapDetailTableViewController": a grouped table whose
// header shows the map's icon, name, place and the article-count note, the
// articles row with its text and switch, and the download header's label.
// Main thread.
class ORVMapDetailLayouts {
 public:
  ORVMapDetailLayouts() = delete;
  static void registerLayouts();
  // The same, when it is not registered yet; the screen calls it when made.
  static void registerLayoutsOnce();
};
