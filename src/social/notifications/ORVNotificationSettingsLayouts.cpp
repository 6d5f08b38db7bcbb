/*
 * Registers the table layout that the notification settings screen loads by name, and has the
 * shell register its layouts when the one for the rows is missing.
 */
#include "social/notifications/ORVNotificationSettingsLayouts.h"

#include <memory>
#include <vector>

#include "platform/ui/Nib.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableView.h"
#include "shell/ui/ORVShellLayouts.h"
#include "shell/ui/ORVTableViewCellWithTwoRightSidedButtons.h"
#include "social/notifications/ORVNotificationSettingsTableViewController.h"

namespace {

std::vector<std::shared_ptr<ui::Object>> notificationSettingsLayout(ui::Object*) {
  auto table = std::make_shared<ui::TableView>(ui::Screen::mainScreen().bounds(),
                                               ui::TableViewStyle::Grouped);
  // The screen's bounds are only the starting size; the mask lets the table follow its container
  // afterwards.
  table->setAutoresizingMask(ui::kAutoresizingFlexibleWidth | ui::kAutoresizingFlexibleHeight);
  table->setRowHeight(ORVNotificationSettingsTableViewController::kRowHeight);
  return {table};
}

}  // namespace

void ORVNotificationSettingsLayouts::registerLayouts() {
  if (!ui::Nib::exists(ORVTableViewCellWithTwoRightSidedButtons::kLayoutName)) {
    ORVShellLayouts::registerLayouts();
  }
  ui::Nib::registerNib(ORVNotificationSettingsTableViewController::kNibName,
                       &notificationSettingsLayout);
}

void ORVNotificationSettingsLayouts::registerLayoutsOnce() {
  // Both names are tested, because with the table alone registered the screen would open but its
  // rows could not be loaded.
  if (!ui::Nib::exists(ORVNotificationSettingsTableViewController::kNibName) ||
      !ui::Nib::exists(ORVTableViewCellWithTwoRightSidedButtons::kLayoutName)) {
    registerLayouts();
  }
}
