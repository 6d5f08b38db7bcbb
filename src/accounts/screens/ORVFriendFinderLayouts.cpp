/*
 * Builds the tables of Add Friends and of the found-friends list in code and registers the
 * builders under the screens' nib names. The Add Friends builder also makes the search bar and
 * hands it to its owner, which relies on it for searching. Registration is done once, when a
 * screen is made.
 */
#include "accounts/screens/ORVFriendFinderLayouts.h"

#include <memory>
#include <vector>

#include "accounts/screens/ORVFriendFinderTableViewController.h"
#include "accounts/screens/ORVHubFriendListTableViewController.h"
#include "places/ui/ORVSearchBar.h"
#include "platform/ui/Nib.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableView.h"
#include "shell/ui/ORVLockedViewController.h"
#include "shell/ui/ORVShellLayouts.h"
#include "shell/ui/ORVUIActivityIndicatorView.h"

namespace {

using FFObjects = std::vector<std::shared_ptr<ui::Object>>;

// The overlay in Add Friends starts at the same height, so the two values belong together.
constexpr double kSearchBarHeight = 44;

std::shared_ptr<ui::TableView> ffPlainTable() {
  auto table =
      std::make_shared<ui::TableView>(ui::Screen::mainScreen().bounds(), ui::TableViewStyle::Plain);
  table->setAutoresizingMask(ui::kAutoresizingFlexibleWidth | ui::kAutoresizingFlexibleHeight);
  return table;
}

FFObjects friendFinderLayout(ui::Object* owner) {
  auto table = ffPlainTable();
  const double width = ui::Screen::mainScreen().bounds().width;
  auto bar = std::make_shared<ORVSearchBar>(ui::Rect{0, 0, width, kSearchBarHeight});
  bar->setAutoresizingMask(ui::kAutoresizingFlexibleWidth);
  // User names are searched as typed, so neither correction nor capitals may alter them.
  bar->setAutocorrectionType(ui::TextAutocorrectionType::No);
  bar->setAutocapitalizationType(ui::TextAutocapitalizationType::None);
  table->setTableHeaderView(bar);
  // An owner of another class gets the bar only as the table's header and in the returned list.
  if (auto* screen = dynamic_cast<ORVFriendFinderTableViewController*>(owner)) {
    screen->setUserSearchBar(bar);
  }
  return {table, bar};
}

// The owner is not used, as this layout has nothing to wire.
FFObjects friendListLayout(ui::Object*) {
  return {ffPlainTable()};
}

}  // namespace

void ORVFriendFinderLayouts::registerLayouts() {
  if (!ui::Nib::exists(ORVUIActivityIndicatorView::kLayoutName) ||
      !ui::Nib::exists(ORVLockedViewController::kLayoutName)) {
    ORVShellLayouts::registerLayouts();
  }
  ui::Nib::registerNib(ORVFriendFinderTableViewController::kNibName, &friendFinderLayout);
  ui::Nib::registerNib(ORVHubFriendListTableViewController::kNibName, &friendListLayout);
}

void ORVFriendFinderLayouts::registerLayoutsOnce() {
  // Add Friends' layout stands for both, since registerLayouts registers them together.
  if (!ui::Nib::exists(ORVFriendFinderTableViewController::kNibName)) registerLayouts();
}
