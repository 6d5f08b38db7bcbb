/*
 * Builds the list's table and its user row in code and registers each builder with ui::Nib under
 * the name its owner loads it by. Each call of a builder makes a fresh set of objects and returns
 * the top-level one, so two loads share no views. registerLayoutsOnce has to run before the first
 * load by name, which the list's constructor sees to.
 */
#include "accounts/screens/ORVUserListLayouts.h"

#include <memory>
#include <vector>

#include "accounts/screens/ORVAuthenticatedUserTableViewCell.h"
#include "accounts/screens/ORVUserListViewController.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageNamed.h"
#include "platform/ui/Nib.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableView.h"
#include "shell/ui/ORVShellLayouts.h"
#include "shell/ui/ORVUIActivityIndicatorView.h"

namespace {

using UserListObjects = std::vector<std::shared_ptr<ui::Object>>;

// Has to equal ORVUserListViewController::kRowHeight, also 52: the list answers the table's height
// query with that value, while the button is centred with this one.
constexpr double kUserRowHeight = 52;
constexpr double kFollowButtonSide = 44;

UserListObjects userListLayout(ui::Object*) {
  auto table =
      std::make_shared<ui::TableView>(ui::Screen::mainScreen().bounds(), ui::TableViewStyle::Plain);
  table->setAutoresizingMask(ui::kAutoresizingFlexibleWidth | ui::kAutoresizingFlexibleHeight);
  table->setRowHeight(kUserRowHeight);
  return {table};
}

UserListObjects authenticatedUserCellLayout(ui::Object*) {
  auto cell = std::make_shared<ORVAuthenticatedUserTableViewCell>();
  const double width = ui::Screen::mainScreen().bounds().width;
  cell->setFrame({0, 0, width, kUserRowHeight});
  auto button = ui::Button::buttonWithType(ui::ButtonType::Custom);
  // In a row 320 points wide the button gets x = 320 - 44 - 3 = 273 and y = (52 - 44) / 2 = 4. The
  // flexible left margin keeps the 3-point gap at the right when the row widens.
  button->setFrame({width - kFollowButtonSide - 3, (kUserRowHeight - kFollowButtonSide) / 2,
                    kFollowButtonSide, kFollowButtonSide});
  button->setAutoresizingMask(ui::kAutoresizingFlexibleLeftMargin);
  button->setImageForState(ui::imageNamed("add_blue"), ui::kControlStateNormal);
  cell->contentView()->addSubview(button);
  cell->setFollowUserButton(button);
  return {cell};
}

}  // namespace

void ORVUserListLayouts::registerLayouts() {
  if (!ui::Nib::exists(ORVUIActivityIndicatorView::kLayoutName)) {
    ORVShellLayouts::registerLayouts();
  }
  ui::Nib::registerNib(ORVUserListViewController::kNibName, &userListLayout);
  ui::Nib::registerNib(ORVAuthenticatedUserTableViewCell::kNibName, &authenticatedUserCellLayout);
}

void ORVUserListLayouts::registerLayoutsOnce() {
  // One missing name is enough to register both again.
  if (!ui::Nib::exists(ORVUserListViewController::kNibName) ||
      !ui::Nib::exists(ORVAuthenticatedUserTableViewCell::kNibName)) {
    registerLayouts();
  }
}
