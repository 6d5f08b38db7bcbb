/*
 * Builds the views of the credential screens in code and registers them under the names by which
 * those screens load their layouts. A layout function receives the screen as owner, creates a
 * table and the field cells, and hands cells and fields to the screen through its outlet setters.
 * The screens' constructor triggers the registration, so it has to precede the loading of the
 * view. Apart from that, avatarGrid lays out a scrollable two-column grid of image buttons and
 * reports taps through the caller's function.
 */
#include "accounts/own/ORVCredentialLayouts.h"

#include <string>

#include "accounts/own/ORVChangeEmailTableViewController.h"
#include "accounts/own/ORVChangePasswordTableViewController.h"
#include "platform/ui/Action.h"
#include "platform/ui/Button.h"
#include "platform/ui/Nib.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TextField.h"
#include "shell/ui/ORVShellLayouts.h"
#include "shell/ui/ORVUIActivityIndicatorView.h"

namespace {

using CredentialObjects = std::vector<std::shared_ptr<ui::Object>>;

std::shared_ptr<ui::TableView> credentialTable() {
  auto table = std::make_shared<ui::TableView>(ui::Screen::mainScreen().bounds(),
                                               ui::TableViewStyle::Grouped);
  table->setAutoresizingMask(ui::kAutoresizingFlexibleWidth | ui::kAutoresizingFlexibleHeight);
  return table;
}

// A cell holding one text field; the screen places the field when the cell
// is asked for.
struct CredentialFieldCell {
  std::shared_ptr<ui::TableViewCell> cell;
  std::shared_ptr<ui::TextField> field;
};

// Builds a cell that does not highlight and its field, which has no automatic capitals since they
// would alter a password or an address. The field becomes a subview of the cell, and both are
// returned so that the caller can set them as separate outlets.
CredentialFieldCell credentialFieldCell(bool secure, ui::KeyboardType keyboard) {
  CredentialFieldCell made;
  made.cell = std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Default);
  made.cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
  made.field = std::make_shared<ui::TextField>(ui::Rect(10, 2, 300, 44));
  made.field->setSecureTextEntry(secure);
  made.field->setKeyboardType(keyboard);
  made.field->setAutocapitalizationType(ui::TextAutocapitalizationType::None);
  made.cell->contentView()->addSubview(made.field);
  return made;
}

CredentialObjects changePasswordLayout(ui::Object* owner) {
  auto table = credentialTable();
  auto old = credentialFieldCell(true, ui::KeyboardType::Default);
  auto future = credentialFieldCell(true, ui::KeyboardType::Default);
  // An owner of another class still gets the views, but no outlets are set.
  if (auto* screen = dynamic_cast<ORVChangePasswordTableViewController*>(owner)) {
    screen->setOldPasswordTableViewCell(old.cell);
    screen->setOldPasswordTextField(old.field);
    screen->setFuturePasswordTableViewCell(future.cell);
    screen->setFuturePasswordTextField(future.field);
  }
  // The cells are returned beside the table, not inside it; they reach it when it asks the screen
  // for its rows.
  return {table, old.cell, future.cell};
}

CredentialObjects changeEmailLayout(ui::Object* owner) {
  auto table = credentialTable();
  auto old = credentialFieldCell(false, ui::KeyboardType::EmailAddress);
  // The current address is shown for reading: the field is disabled, ignores touches and is
  // dimmed.
  old.field->setEnabled(false);
  old.field->setUserInteractionEnabled(false);
  old.field->setAlpha(ORVChangeEmailTableViewController::kDisabledAlpha);
  auto future = credentialFieldCell(false, ui::KeyboardType::EmailAddress);
  auto password = credentialFieldCell(true, ui::KeyboardType::Default);
  if (auto* screen = dynamic_cast<ORVChangeEmailTableViewController*>(owner)) {
    screen->setOldEmailTableViewCell(old.cell);
    screen->setOldEmailTextField(old.field);
    screen->setFutureEmailTableViewCell(future.cell);
    screen->setFutureEmailTextField(future.field);
    screen->setPasswordTableViewCell(password.cell);
    screen->setPasswordTextField(password.field);
  }
  return {table, old.cell, future.cell, password.cell};
}

}  // namespace

void ORVCredentialLayouts::registerLayouts() {
  // The wait overlay comes from the shell's layouts, which are registered here just when its
  // layout is not yet known.
  if (!ui::Nib::exists(ORVUIActivityIndicatorView::kLayoutName)) {
    ORVShellLayouts::registerLayouts();
  }
  ui::Nib::registerNib(ORVChangePasswordTableViewController::kNibName, &changePasswordLayout);
  ui::Nib::registerNib(ORVChangeEmailTableViewController::kNibName, &changeEmailLayout);
}

void ORVCredentialLayouts::registerLayoutsOnce() {
  // If either name is missing, both are registered again.
  if (!ui::Nib::exists(ORVChangePasswordTableViewController::kNibName) ||
      !ui::Nib::exists(ORVChangeEmailTableViewController::kNibName)) {
    registerLayouts();
  }
}

std::shared_ptr<ui::ScrollView> ORVCredentialLayouts::avatarGrid(
    const ui::Rect& frame, double width, const std::vector<ui::Image>& avatars,
    const std::function<void(ui::Object*)>& tapped) {
  auto grid = std::make_shared<ui::ScrollView>(frame);
  grid->setShowsVerticalScrollIndicator(false);
  grid->setBackgroundColor(ui::Color::white(1, 0.8));
  const double half = width / 2;
  // Centres a button in its half. With a width of 320, half is 160 and left is 40, so the columns
  // start at x 40 and 200. The width should be at least 160, or left turns negative.
  const double left = (half - kAvatarSize) / 2;
  int row = 0;
  for (std::size_t i = 0; i < avatars.size(); ++i) {
    const int column = static_cast<int>(i % 2);
    auto button = std::make_shared<ui::Button>(
        ui::Rect(left + half * column, kAvatarRowHeight * row + kAvatarTopMargin, kAvatarSize,
                 kAvatarSize),
        ui::ButtonType::Custom);
    button->setImageForState(avatars[i], ui::kControlStateNormal);
    // Tags start at 1, so the receiver subtracts 1 to get the index into avatars.
    button->setTag(static_cast<int>(i) + 1);
    button->addTargetActionForControlEvents(ui::makeAction("buttonClicked:", tapped),
                                            ui::kControlEventTouchUpInside);
    grid->addSubview(button);
    // The row advances after the right-hand button: image 4 lands in column 0 of row 2, at y 220.
    if (column == 1) ++row;
  }
  // Rounds up, so an odd last image gets its own row. Five images make 3 rows and a content height
  // of 320; none make 0 rows and a height of 20.
  const int rows = static_cast<int>((avatars.size() + 1) / 2);
  grid->setContentSize({width, kAvatarRowHeight * rows + kAvatarTopMargin});
  return grid;
}
