/*
 * Builds the view objects of the login screens in code and registers each builder under its
 * screen's nib name. A builder makes a table and the labels or cells that go with it, hands them
 * to the owner through its setters when the owner is the expected screen class, and returns the
 * top-level objects. Screens ask for the registration when they are made, so the builders are
 * known before a nib is loaded.
 */
#include "accounts/screens/ORVAccountScreenLayouts.h"

#include <memory>
#include <string>
#include <vector>

#include "accounts/screens/ORVLoginTableViewController.h"
#include "accounts/screens/ORVLoginWithEmailTableViewController.h"
#include "accounts/screens/ORVSignUpTableViewController.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/Nib.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TextField.h"
#include "shell/ui/ORVLockedViewController.h"
#include "shell/ui/ORVShellLayouts.h"
#include "shell/ui/ORVUIActivityIndicatorView.h"

namespace {

using Objects = std::vector<std::shared_ptr<ui::Object>>;

// Tables grow and shrink with their container in both directions.
constexpr unsigned kFlexibleSize = ui::kAutoresizingFlexibleWidth | ui::kAutoresizingFlexibleHeight;

// Sized to the whole screen at first; the mask then lets the table follow the container it is put
// in.
std::shared_ptr<ui::TableView> groupedTable() {
  auto table = std::make_shared<ui::TableView>(ui::Screen::mainScreen().bounds(),
                                               ui::TableViewStyle::Grouped);
  table->setAutoresizingMask(kFlexibleSize);
  return table;
}

// A cell holding one text field; the screen places the field when the cell
// is asked for.
struct FieldCell {
  std::shared_ptr<ui::TableViewCell> cell;
  std::shared_ptr<ui::TextField> field;
};

// Returns the cell and the field separately, because the screens need both: the cell to hand to
// the table and the field to read and place. The cell's content view also holds the field.
FieldCell fieldCell(bool secure, ui::KeyboardType keyboard, const std::string& id) {
  FieldCell made;
  made.cell = std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Default);
  // A tap on the row outside the field must not leave the row highlighted.
  made.cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
  made.field = std::make_shared<ui::TextField>(ui::Rect(10, 0, 300, 44));
  made.field->setSecureTextEntry(secure);
  made.field->setKeyboardType(keyboard);
  // Addresses, names and passwords are entered exactly as typed, without a capital put at the
  // start.
  made.field->setAutocapitalizationType(ui::TextAutocapitalizationType::None);
  made.field->setAccessibilityIdentifier(id);
  made.cell->contentView()->addSubview(made.field);
  return made;
}

// The returned pointer does not own the label; the caller's shared pointer must keep it alive.
ui::Label* separatorLabel(const std::shared_ptr<ui::Label>& label) {
  label->setFont(ui::Font::system(13));
  label->setTextColor(ui::Color::white(0.43));
  label->setTextAlignment(ui::TextAlignment::Center);
  return label.get();
}

Objects overviewLayout(ui::Object* owner) {
  auto table = groupedTable();
  auto orLabel = std::make_shared<ui::Label>();
  auto loginLabel = std::make_shared<ui::Label>();
  separatorLabel(orLabel);
  separatorLabel(loginLabel);
  // An owner of another class still gets the objects in the returned list, only without being
  // wired to them.
  if (auto* screen = dynamic_cast<ORVLoginTableViewController*>(owner)) {
    screen->setEmailSignUpDescriptionLabel(orLabel);
    screen->setLoginDescriptionLabel(loginLabel);
  }
  // The labels are in no view yet, so they are returned beside the table as top-level objects.
  return {table, orLabel, loginLabel};
}

Objects emailLoginLayout(ui::Object* owner) {
  auto table = groupedTable();
  auto email = fieldCell(false, ui::KeyboardType::EmailAddress, "emailLogin.email");
  auto password = fieldCell(true, ui::KeyboardType::Default, "emailLogin.password");
  // The forgot-password button sits centred below the two rows.
  const double width = ui::Screen::mainScreen().bounds().width;
  auto footer = std::make_shared<ui::View>(ui::Rect(0, 0, width, 60));
  footer->setAutoresizingMask(ui::kAutoresizingFlexibleWidth);
  auto forgot = ui::Button::buttonWithType(ui::ButtonType::Custom);
  // On a screen 320 points wide the left edge is (320 - 240) / 2 = 40, which leaves 40 points on
  // the right as well.
  forgot->setFrame({(width - 240) / 2, 10, 240, 36});
  // Both side margins stretch equally when the footer widens, which keeps the button centred at
  // its fixed width.
  forgot->setAutoresizingMask(ui::kAutoresizingFlexibleLeftMargin |
                              ui::kAutoresizingFlexibleRightMargin);
  if (auto label = forgot->titleLabel()) label->setFont(ui::Font::system(15));
  footer->addSubview(forgot);
  table->setTableFooterView(footer);
  if (auto* screen = dynamic_cast<ORVLoginWithEmailTableViewController*>(owner)) {
    screen->setEmailTableViewCell(email.cell);
    screen->setEmailTextField(email.field);
    screen->setPasswordTableViewCell(password.cell);
    screen->setPasswordTextField(password.field);
    screen->setForgotPasswordButton(forgot);
  }
  // The cells are not added to the table here; the screen supplies them as rows. The fields and
  // the button need no entry of their own, since the cells and the footer hold them.
  return {table, email.cell, password.cell};
}

// Works like the e-mail login's builder, with a user-name cell in front and no footer.
Objects signUpLayout(ui::Object* owner) {
  auto table = groupedTable();
  auto userName = fieldCell(false, ui::KeyboardType::Default, "signUp.userName");
  auto email = fieldCell(false, ui::KeyboardType::EmailAddress, "signUp.email");
  auto password = fieldCell(true, ui::KeyboardType::Default, "signUp.password");
  if (auto* screen = dynamic_cast<ORVSignUpTableViewController*>(owner)) {
    screen->setUserNameTableViewCell(userName.cell);
    screen->setUserNameTextField(userName.field);
    screen->setEmailTableViewCell(email.cell);
    screen->setEmailTextField(email.field);
    screen->setPasswordTableViewCell(password.cell);
    screen->setPasswordTextField(password.field);
  }
  return {table, userName.cell, email.cell, password.cell};
}

}  // namespace

void ORVAccountScreenLayouts::registerLayouts() {
  // The shell's layouts are registered again only when at least one of the two needed here is
  // missing.
  if (!ui::Nib::exists(ORVUIActivityIndicatorView::kLayoutName) ||
      !ui::Nib::exists(ORVLockedViewController::kLayoutName)) {
    ORVShellLayouts::registerLayouts();
  }
  // Only the function is stored here; it runs with the owner when the nib is loaded.
  ui::Nib::registerNib(ORVLoginTableViewController::kNibName, &overviewLayout);
  ui::Nib::registerNib(ORVLoginWithEmailTableViewController::kNibName, &emailLoginLayout);
  ui::Nib::registerNib(ORVSignUpTableViewController::kNibName, &signUpLayout);
}

void ORVAccountScreenLayouts::registerLayoutsOnce() {
  // The overview's layout stands for all of them, since registerLayouts registers them together.
  if (!ui::Nib::exists(ORVLoginTableViewController::kNibName)) registerLayouts();
}
