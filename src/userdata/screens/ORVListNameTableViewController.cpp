/*
 * Builds and runs the name form that a derived list screen completes with its own save(). The
 * constructor only stores the title key and the starting state of Save; loading the view turns
 * them into the navigation bar and styles the field, which the layout must have connected by then.
 * After that each edit passes through the text field delegate method, which sets the state of
 * Save, and a derived save() can take the name from trimmedName() and leave with popAnimated().
 */
#include "userdata/screens/ORVListNameTableViewController.h"

#include "platform/base/RunLoop.h"
#include "platform/ui/Action.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TextUtf16.h"
#include "shell/ORVLocalization.h"

ORVListNameTableViewController::ORVListNameTableViewController(std::string layout,
                                                               std::string title, bool saveEnabled)
    : ORVUITableViewController(ui::TableViewStyle::Grouped, std::move(layout)),
      title_(std::move(title)),
      saveEnabledAtStart_(saveEnabled) {}

ORVListNameTableViewController::~ORVListNameTableViewController() = default;

void ORVListNameTableViewController::viewDidLoad() {
  ORVUITableViewController::viewDidLoad();
  setTitle(ORVLocalization::localizedString(title_));
  // Both bar button actions hold the screen weakly. The screen owns the Save button, so a strong
  // reference in its action would close a cycle and keep the screen alive after it is popped.
  std::weak_ptr<ORVListNameTableViewController> weak = weakSelf<ORVListNameTableViewController>();
  navigationItem()->setLeftBarButtonItem(ui::BarButtonItem::withSystemItem(
      ui::BarButtonSystemItem::Cancel, ui::makeAction("cancelButtonPressed", [weak](ui::Object*) {
        if (auto screen = weak.lock()) screen->cancelButtonPressed();
      })));
  navigationItem()->leftBarButtonItem()->setAccessibilityIdentifier("listName.cancel");
  saveButton_ = ui::BarButtonItem::withSystemItem(ui::BarButtonSystemItem::Save,
                                                  ui::makeAction("save", [weak](ui::Object*) {
                                                    if (auto screen = weak.lock()) screen->save();
                                                  }));
  saveButton_->setStyle(ui::BarButtonItemStyle::Done);
  saveButton_->setAccessibilityIdentifier("listName.save");
  saveButton_->setEnabled(saveEnabledAtStart_);
  navigationItem()->setRightBarButtonItem(saveButton_);
  // Without a connected field the screen still loads with its buttons, and trimmedName() then
  // returns nothing.
  if (listNameTextField_) {
    listNameTextField_->setAccessibilityIdentifier("listName.name");
    listNameTextField_->setDelegate(weakSelf<ORVListNameTableViewController>());
    listNameTextField_->setFrame({10, 0, view()->frame().width - 20, 44});
    listNameTextField_->setBorderStyle(ui::TextBorderStyle::None);
    listNameTextField_->setFont(ui::Font::system(16));
  }
}

void ORVListNameTableViewController::viewDidAppear(bool animated) {
  ORVUITableViewController::viewDidAppear(animated);
  std::weak_ptr<ui::TextField> field = listNameTextField_;
  // The field is held weakly too, so a form that is gone before the posted block runs is simply
  // skipped.
  base::RunLoop::main().post([field] {
    if (auto f = field.lock()) f->becomeFirstResponder();
  });
}

unsigned ORVListNameTableViewController::supportedInterfaceOrientations() const {
  return ui::kInterfaceOrientationMaskPortrait;
}

bool ORVListNameTableViewController::shouldAutorotateToInterfaceOrientation(
    ui::InterfaceOrientation orientation) const {
  return orientation == ui::InterfaceOrientation::Portrait;
}

std::shared_ptr<ui::TableViewCell> ORVListNameTableViewController::tableViewCellForRowAtIndexPath(
    ui::TableView&, const ui::IndexPath&) {
  // The index path is ignored: this one cell answers for every row, so a derived screen with
  // further rows has to supply their cells itself.
  if (listNameTableViewCell_) return listNameTableViewCell_;
  return std::make_shared<ui::TableViewCell>();
}

void ORVListNameTableViewController::tableViewWillDisplayCellForRowAtIndexPath(
    ui::TableView&, ui::TableViewCell& cell, const ui::IndexPath&) {
  cell.setBackgroundColor(ui::Color::white(1));
}

bool ORVListNameTableViewController::textFieldShouldChangeCharactersInRangeReplacementString(
    ui::TextField& field, const ui::Range& range, const std::string& replacement) {
  // The length is counted in UTF-16 units to compare it with the range. With "Rome" in the field,
  // replacing range 0 to 4 by nothing disables Save, while deleting only the last letter keeps it
  // enabled.
  const auto length = static_cast<std::int64_t>(ui::utf16Length(field.text()));
  const bool empties = range.location == 0 && range.length == length && replacement.empty();
  if (saveButton_) saveButton_->setEnabled(!empties);
  return true;
}

void ORVListNameTableViewController::cancelButtonPressed() {
  popAnimated();
}

std::optional<std::string> ORVListNameTableViewController::trimmedName() const {
  if (!listNameTextField_) return std::nullopt;
  std::string name = ui::trimmedWhitespaceAndNewlines(listNameTextField_->text());
  // A name of spaces alone leaves Save enabled but ends here as nothing, so save() has to handle a
  // missing name.
  if (name.empty()) return std::nullopt;
  return name;
}

void ORVListNameTableViewController::popAnimated() {
  if (auto nav = navigationController()) nav->popViewControllerAnimated(true);
}
