#pragma once

#include <string>

#include "platform/ui/TableViewController.h"
#include "shell/ui/ORVTrackedScreen.h"

// Base of the table screens: a platform table screen with screen-appearance
// tracking (see ORVTrackedScreen). Main thread only.
class ORVUITableViewController : public ORVTrackedScreen<ui::TableViewController> {
 public:
  explicit ORVUITableViewController(ui::TableViewStyle style = ui::TableViewStyle::Plain,
                                    std::string nibName = {});
  ~ORVUITableViewController() override;
};
