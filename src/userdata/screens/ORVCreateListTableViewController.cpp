#include "userdata/screens/ORVCreateListTableViewController.h"

#include "places/ORVHubSyncRequests.h"
#include "places/ORVPlaceServices.h"
#include "platform/base/Log.h"
#include "platform/base/NotificationCenter.h"
#include "shell/ORVLocalization.h"
#include "userdata/ORVHubListService.h"

ORVCreateListTableViewController::ORVCreateListTableViewController()
    : ORVListNameTableViewController(kLayout, "Create a List", false) {}

ORVCreateListTableViewController::~ORVCreateListTableViewController() = default;

void ORVCreateListTableViewController::viewDidLoad() {
  ORVListNameTableViewController::viewDidLoad();
  if (auto field = listNameTextField()) {
    field->setPlaceholder(ORVLocalization::localizedString("List Name"));
    field->setText("");
  }
}

int ORVCreateListTableViewController::tableViewNumberOfRowsInSection(ui::TableView&, int) {
  return 1;
}

void ORVCreateListTableViewController::saveNewList() {
  const auto name = trimmedName();
  if (!name) return;
  // A list that could not be stored keeps the screen open with the name, so
  // the user can try again; closing it would report the failure as done.
  if (!ORVHubListService::sharedInstance()->addlist(*name)) {
    base::logError("lists") << "the new list could not be stored; the screen stays open";
    return;
  }
  base::NotificationCenter::defaultCenter().post("listChange");
  popAnimated();
  if (auto sync = ORVPlaceServices::syncRequests()) sync->forcedAsyncPushToHub();
}
