/*
 * Runs the base list's setup first, then clears the right bar button unless the presentation
 * delegate is an ORVMapScreen; a null delegate also clears it.
 */
#include "userdata/screens/ORVNotesListTableViewController.h"

#include "platform/ui/NavigationItem.h"
#include "shell/ui/ORVMapScreen.h"
#include "shell/ui/ORVMapViewPresentationDelegate.h"

ORVNotesListTableViewController::~ORVNotesListTableViewController() = default;

void ORVNotesListTableViewController::viewDidLoad() {
  ORVMapsPOITableViewController::viewDidLoad();
  if (!std::dynamic_pointer_cast<ORVMapScreen>(mapViewPresentationDelegate())) {
    navigationItem()->setRightBarButtonItem(nullptr);
  }
}
