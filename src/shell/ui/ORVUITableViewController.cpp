#include "shell/ui/ORVUITableViewController.h"

ORVUITableViewController::ORVUITableViewController(ui::TableViewStyle style, std::string nibName)
    : ui::TableViewController(style, std::move(nibName)) {}

ORVUITableViewController::~ORVUITableViewController() = default;

void ORVUITableViewController::viewDidAppear(bool animated) {
  ui::TableViewController::viewDidAppear(animated);
  orv_trackViewDidAppearEvent();
}

void ORVUITableViewController::viewDidDisappear(bool animated) {
  ui::TableViewController::viewDidDisappear(animated);
  orv_trackViewDidDisAppearEvent();
}
