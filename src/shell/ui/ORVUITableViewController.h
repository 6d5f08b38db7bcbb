#pragma once

#include <string>

#include "menu/ORVScreenAppearanceTracking.h"
#include "platform/ui/TableViewController.h"

// Base of the table screens: a platform table screen with screen-appearance
// tracking after its did-appear and did-disappear handling (see
// ORVUIViewController). Main thread only.
class ORVUITableViewController : public ui::TableViewController,
                                 public ORVScreenAppearanceTracking {
 public:
  explicit ORVUITableViewController(ui::TableViewStyle style = ui::TableViewStyle::Plain,
                                    std::string nibName = {});
  ~ORVUITableViewController() override;

  void viewDidAppear(bool animated) override;
  void viewDidDisappear(bool animated) override;
};
