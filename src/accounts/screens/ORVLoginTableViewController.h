#pragma once

#include "shell/ui/ORVUITableViewController.h"

// Placeholder; E3 replaces this file.
class ORVLoginTableViewController : public ORVUITableViewController {
 public:
  ORVLoginTableViewController();
  ~ORVLoginTableViewController() override;
};
