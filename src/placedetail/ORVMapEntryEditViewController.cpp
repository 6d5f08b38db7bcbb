/*
 * Edits one string in a table with a single row. The text field is not kept in a member but found
 * by its tag: the cell callback creates and fills it, viewDidAppear() gives it the keyboard, and
 * saveButtonTapped() reads it. Both buttons leave through popBackToDelegate(). The weakly held
 * delegate has two roles, receiver of the text and screen to return to.
 */
#include "placedetail/ORVMapEntryEditViewController.h"

#include "menu/analytics/ORVAnalytics.h"
#include "placedetail/ORVMapEntryServices.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TextField.h"
#include "shell/ORVLocalization.h"

namespace {

// The platform's label font size.
constexpr double kEditorFontSize = 17;

}  // namespace

ORVMapEntryEditViewController::ORVMapEntryEditViewController(std::string text)
    : ui::TableViewController(ui::TableViewStyle::Grouped), editabletext_(std::move(text)) {
  setTitle(ORVLocalization::localizedString("Edit"));
}

void ORVMapEntryEditViewController::viewWillAppear(bool animated) {
  ui::TableViewController::viewWillAppear(animated);
  if (auto track = ORVMapEntryServices::current().trackPageView) track("/mapentry/edit");
  // The header view is empty and only keeps space above the row.
  tableView()->setTableHeaderView(
      std::make_shared<ui::View>(ui::Rect(0, 0, view()->bounds().width, kHeaderHeight)));
  // Both button actions share this weak pointer; the buttons belong to this screen's navigation
  // item, so owning captures would form a cycle.
  std::weak_ptr<ORVMapEntryEditViewController> weak = self<ORVMapEntryEditViewController>();
  navigationItem()->setLeftBarButtonItemAnimated(
      ui::BarButtonItem::withSystemItem(ui::BarButtonSystemItem::Cancel,
                                        ui::makeAction("cancelButtonTapped",
                                                       [weak](ui::Object*) {
                                                         if (auto s = weak.lock()) {
                                                           s->cancelButtonTapped();
                                                         }
                                                       })),
      false);
  navigationItem()->leftBarButtonItem()->setAccessibilityIdentifier("placeEdit.cancel");
  navigationItem()->setRightBarButtonItemAnimated(
      ui::BarButtonItem::withSystemItem(ui::BarButtonSystemItem::Save,
                                        ui::makeAction("saveButtonTapped",
                                                       [weak](ui::Object*) {
                                                         if (auto s = weak.lock()) {
                                                           s->saveButtonTapped();
                                                         }
                                                       })),
      false);
  navigationItem()->rightBarButtonItem()->setAccessibilityIdentifier("placeEdit.save");
}

void ORVMapEntryEditViewController::viewDidAppear(bool animated) {
  ui::TableViewController::viewDidAppear(animated);
  // The field exists only once the table has made its row, so it is reached through the cell;
  // without a cell the focus stays where it is.
  if (auto cell = tableView()->cellForRowAtIndexPath({0, 0})) {
    if (auto field = cell->viewWithTag(kTextFieldTag)) field->becomeFirstResponder();
  }
}

void ORVMapEntryEditViewController::saveButtonTapped() {
  std::string text;
  // The text comes from the live field, since typing does not change editabletext_.
  if (auto field = std::dynamic_pointer_cast<ui::TextField>(view()->viewWithTag(kTextFieldTag))) {
    text = field->text();
  }
  // The delegate gets the text before the pop, so it already has it when its screen comes back.
  if (auto delegate = delegate_.lock()) delegate->editElementSave(text);
  popBackToDelegate();
}

void ORVMapEntryEditViewController::cancelButtonTapped() {
  popBackToDelegate();
}

void ORVMapEntryEditViewController::popBackToDelegate() {
  auto* nav = navigationController();
  if (!nav) return;
  // The delegate interface is not itself a view controller, hence the cast across. An expired
  // delegate, or one that is no view controller, gives null, and then just this one screen is
  // popped.
  auto back = std::dynamic_pointer_cast<ui::ViewController>(delegate_.lock());
  if (back) {
    nav->popToViewControllerAnimated(back.get(), true);
  } else {
    nav->popViewControllerAnimated(true);
  }
}

int ORVMapEntryEditViewController::numberOfSectionsInTableView(ui::TableView&) {
  return 1;
}

int ORVMapEntryEditViewController::tableViewNumberOfRowsInSection(ui::TableView&, int) {
  return 1;
}

std::shared_ptr<ui::TableViewCell> ORVMapEntryEditViewController::tableViewCellForRowAtIndexPath(
    ui::TableView& tableView, const ui::IndexPath& indexPath) {
  if (indexPath.section != 0) return nullptr;
  auto cell = tableView.dequeueReusableCellWithIdentifier(kReuseIdentifier);
  if (!cell) {
    cell = std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Default, kReuseIdentifier);
  }
  cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
  // A reused cell still carries its field; the tag test keeps a second one from being stacked on
  // it.
  if (!cell->contentView()->viewWithTag(kTextFieldTag)) {
    // The field leaves 10 points at each side: a cell 320 wide gets a field of 300, and the
    // flexible width keeps the margins when the cell is resized.
    auto field = std::make_shared<ui::TextField>(ui::Rect(10, 3, cell->bounds().width - 20, 37));
    field->setAutoresizingMask(ui::kAutoresizingFlexibleWidth);
    field->setTag(kTextFieldTag);
    field->setClearButtonMode(ui::TextFieldViewMode::WhileEditing);
    field->setContentVerticalAlignment(ui::ContentVerticalAlignment::Center);
    field->setFont(ui::Font::system(kEditorFontSize));
    cell->contentView()->addSubview(field);
  }
  if (auto field = std::dynamic_pointer_cast<ui::TextField>(
          cell->contentView()->viewWithTag(kTextFieldTag))) {
    // This runs for new and reused fields alike, so reloading the row puts editabletext_ back in
    // place of what was typed.
    field->setText(editabletext_);
  }
  return cell;
}
