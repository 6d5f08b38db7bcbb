#pragma once

#include <memory>
#include <optional>
#include <string>

#include "guide/screens/ORVMapsPOITableViewController.h"

// The places that carry a note of the user (over a notes node): the guide
// list screen, without its Done button unless the map screen owns it.
// Main thread.
class ORVNotesListTableViewController : public ORVMapsPOITableViewController {
 public:
  using ORVMapsPOITableViewController::ORVMapsPOITableViewController;
  ~ORVNotesListTableViewController() override;

  std::optional<std::string> orv_nameForScreenTracking() const override { return "Notes List"; }
  void viewDidLoad() override;
};
