/*
 * Builds the rated cities' root view and table in code and registers the builder under the nib
 * name that the screen loads in loadView.
 */
#include "ratings/recommendations/ORVGroupRatingsLayouts.h"

#include <memory>
#include <vector>

#include "platform/ui/Nib.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableView.h"
#include "ratings/recommendations/ORVGroupRatingsTableViewController.h"
#include "shell/ui/ORVShellLayouts.h"
#include "shell/ui/ORVUIActivityIndicatorView.h"

namespace {

std::vector<std::shared_ptr<ui::Object>> groupRatingsLayout(ui::Object* owner) {
  const auto bounds = ui::Screen::mainScreen().bounds();
  auto root = std::make_shared<ui::View>(bounds);
  root->setAutoresizingMask(ui::kAutoresizingFlexibleWidth | ui::kAutoresizingFlexibleHeight);
  auto table = std::make_shared<ui::TableView>(root->bounds(), ui::TableViewStyle::Plain);
  table->setAutoresizingMask(ui::kAutoresizingFlexibleWidth | ui::kAutoresizingFlexibleHeight);
  table->setRowHeight(ORVGroupRatingsTableViewController::kRowHeight);
  root->addSubview(table);
  // The owner gets its table here, as an outlet would be connected. With another owner, or none,
  // the cast gives null and the views are built unconnected.
  if (auto* screen = dynamic_cast<ORVGroupRatingsTableViewController*>(owner)) {
    screen->setTableView(table);
  }
  return {root};
}

}  // namespace

void ORVGroupRatingsLayouts::registerLayouts() {
  // The shell's layouts are registered only when the wait overlay's is absent, so a registration
  // already made is not replaced.
  if (!ui::Nib::exists(ORVUIActivityIndicatorView::kLayoutName)) {
    ORVShellLayouts::registerLayouts();
  }
  ui::Nib::registerNib(ORVGroupRatingsTableViewController::kGroupNibName, &groupRatingsLayout);
}

void ORVGroupRatingsLayouts::registerLayoutsOnce() {
  if (!ui::Nib::exists(ORVGroupRatingsTableViewController::kGroupNibName)) registerLayouts();
}
