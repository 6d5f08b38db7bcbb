#pragma once

#include "shell/ui/ORVUITableViewController.h"

// Placeholder; E3 replaces this file.
class ORVLoginWithEmailTableViewController : public ORVUITableViewController {
 public:
  ORVLoginWithEmailTableViewController();
  ~ORVLoginWithEmailTableViewController() override;
};
