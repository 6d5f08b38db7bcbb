#pragma once

#include <memory>

#include "accounts/screens/ORVUserProfileTableViewController.h"

namespace ui {
class TableView;
}

// The layouts ("nibs") of the profile screens: another user's profile with
// its grouped table, the header cell (picture, name, about text, the
// login-state button) and the statistics cell (three rounded buttons with
// their counts), and the follow and report cells it holds. Main thread.
class ORVProfileLayouts {
 public:
  ORVProfileLayouts() = delete;
  static void registerLayouts();
  // The same, when the layouts are not registered yet; the screens call it
  // when they are made.
  static void registerLayoutsOnce();

  // The grouped table of a profile screen with its header and statistics
  // cells, and the outlets a profile screen takes; each profile layout adds
  // its own cells.
  struct ProfileTable {
    std::shared_ptr<ui::TableView> table;
    ORVUserProfileTableViewController::Outlets outlets;
  };
  static ProfileTable profileTable();
};
