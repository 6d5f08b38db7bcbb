/*
 * Runs the screen that renames or deletes the list handed over with setCurrentList, which must be
 * set before the view loads for its name to appear. The base screen supplies the name field and
 * its row; this class adds a second section whose one row asks for deletion.
 */
#include "userdata/screens/ORVEditListTableViewController.h"

#include "places/ORVHubSyncRequests.h"
#include "places/ORVPlaceServices.h"
#include "platform/base/NotificationCenter.h"
#include "platform/ui/Action.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "shell/ORVLocalization.h"
#include "shell/ui/ORVUserInterfaceUtil.h"
#include "userdata/ORVHubList.h"
#include "userdata/ORVHubListService.h"

namespace {

constexpr int kNameSection = 0;

}  // namespace

ORVEditListTableViewController::ORVEditListTableViewController()
    : ORVListNameTableViewController(kLayout, "Edit List", true) {}

ORVEditListTableViewController::~ORVEditListTableViewController() = default;

void ORVEditListTableViewController::viewDidLoad() {
  ORVListNameTableViewController::viewDidLoad();
  if (auto field = listNameTextField()) {
    // The name is looked up as a localization key, so a list named by a known key shows in the
    // user's language. Without a list the field is empty.
    field->setText(currentList_
                       ? ORVLocalization::localizedString(currentList_->name().value_or(""))
                       : std::string());
    field->setTextAlignment(ui::TextAlignment::Center);
  }
  std::weak_ptr<ORVEditListTableViewController> weak = weakSelf<ORVEditListTableViewController>();
  auto tap = std::make_shared<ui::TapGestureRecognizer>(
      ui::makeAction("hideKeyboard", [weak](ui::Object*) {
        if (auto screen = weak.lock()) screen->hideKeyboard();
      }));
  // Touches still reach the table, so a tap on the delete row closes the keyboard and selects the
  // row as well.
  tap->setCancelsTouchesInView(false);
  if (tableView()) tableView()->addGestureRecognizer(tap);
}

int ORVEditListTableViewController::numberOfSectionsInTableView(ui::TableView&) {
  // A default list has just the name section, so there is no row from which it could be deleted.
  return currentList_ && currentList_->isDefaultList() ? 1 : 2;
}

int ORVEditListTableViewController::tableViewNumberOfRowsInSection(ui::TableView&, int) {
  return 1;
}

std::shared_ptr<ui::TableViewCell> ORVEditListTableViewController::tableViewCellForRowAtIndexPath(
    ui::TableView& tableView, const ui::IndexPath& indexPath) {
  if (indexPath.section == kNameSection) {
    return ORVListNameTableViewController::tableViewCellForRowAtIndexPath(tableView, indexPath);
  }
  auto cell = std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Default);
  auto label = cell->textLabel();
  label->setText(ORVLocalization::localizedString("Delete List"));
  label->setFont(ui::Font::system(20));
  label->setTextAlignment(ui::TextAlignment::Center);
  label->setTextColor(ui::Color::rgb255(255, 59, 48));
  return cell;
}

void ORVEditListTableViewController::tableViewDidSelectRowAtIndexPath(
    ui::TableView& tableView, const ui::IndexPath& indexPath) {
  if (indexPath.section == kNameSection) return;
  // The count is checked here because deleteList itself does not look at it; another caller has to
  // check first. A list of 0 items is deleted, one with 1 item brings the alert.
  if (currentList_ && currentList_->numberOfItems() <= 0) {
    deleteList();
    return;
  }
  ORVUserInterfaceUtil::showAlertViewWithTitleMessageDelegateTagCancelButtonTitleOtherButtonTitles(
      ORVLocalization::localizedString("Only empty lists can be deleted!"), "", {}, -1,
      ORVLocalization::localizedString("Ok"), {});
  tableView.deselectRowAtIndexPathAnimated(indexPath, true);
}

void ORVEditListTableViewController::saveEditList() {
  // The trimmed name serves just as a check for blanks, and the text is stored as typed: " Cafes "
  // keeps its spaces, while a field of spaces stores nothing and leaves the screen open.
  if (!currentList_ || !trimmedName()) return;
  currentList_->setName(listNameTextField()->text());
  base::NotificationCenter::defaultCenter().post("listChange");
  popAnimated();
}

void ORVEditListTableViewController::deleteList() {
  if (!currentList_) return;
  ORVHubListService::sharedInstance()->deleteList(*currentList_);
  base::NotificationCenter::defaultCenter().post("listChange");
  popAnimated();
  if (auto sync = ORVPlaceServices::syncRequests()) sync->forcedAsyncPushToHub();
}

void ORVEditListTableViewController::hideKeyboard() {
  if (tableView()) tableView()->endEditing(true);
}
