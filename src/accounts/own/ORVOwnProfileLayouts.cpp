/*
 * Builds the own profile's objects on top of the table and cells that ORVProfileLayouts makes,
 * adding a logout row. The builder is registered under the screen's nib name and gets the owner
 * passed in, whose outlets it fills before it returns the objects.
 */
#include "accounts/own/ORVOwnProfileLayouts.h"

#include <memory>
#include <vector>

#include "accounts/own/ORVOwnUserProfileTableViewController.h"
#include "accounts/screens/ORVProfileLayouts.h"
#include "platform/ui/Label.h"
#include "platform/ui/Nib.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"

namespace {

using OwnProfileObjects = std::vector<std::shared_ptr<ui::Object>>;

OwnProfileObjects ownUserProfileLayout(ui::Object* owner) {
  auto made = ORVProfileLayouts::profileTable();
  // The logout row: one label across the cell, centred.
  auto logout = std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Default);
  // The label takes the content view's bounds of this moment; the flexible width lets it follow
  // when the cell gets wider.
  auto logoutLabel = std::make_shared<ui::Label>(logout->contentView()->bounds());
  logoutLabel->setTextAlignment(ui::TextAlignment::Center);
  logoutLabel->setBackgroundColor(ui::Color::clear());
  logoutLabel->setAutoresizingMask(ui::kAutoresizingFlexibleWidth);
  logout->contentView()->addSubview(logoutLabel);
  logout->setAccessibilityIdentifier("profile.logout");
  // With another owner, or null, no outlets are set, but the objects are still made and returned.
  if (auto* screen = dynamic_cast<ORVOwnUserProfileTableViewController*>(owner)) {
    screen->setOutlets(made.outlets);
    screen->setOwnOutlets({logout, logoutLabel});
  }
  return {made.table, made.outlets.userDetailTableViewCell, made.outlets.userStatsTableViewCell,
          logout};
}

}  // namespace

void ORVOwnProfileLayouts::registerLayouts() {
  ui::Nib::registerNib(ORVOwnUserProfileTableViewController::kOwnNibName, &ownUserProfileLayout);
}

void ORVOwnProfileLayouts::registerLayoutsOnce() {
  if (!ui::Nib::exists(ORVOwnUserProfileTableViewController::kOwnNibName)) registerLayouts();
}
