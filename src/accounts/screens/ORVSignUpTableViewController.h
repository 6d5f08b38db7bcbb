#pragma once

#include "shell/ui/ORVUITableViewController.h"

// Placeholder; E3 replaces this file.
class ORVSignUpTableViewController : public ORVUITableViewController {
 public:
  ORVSignUpTableViewController();
  ~ORVSignUpTableViewController() override;
};
