/*
 * Shows a list of section entries as table rows and hands the tapped entry's target to a weakly
 * held delegate. The row index is the only link between a cell and its entry, and setting the list
 * does not reload the table. Closing depends on the device: a phone dismisses the screen itself, a
 * tablet leaves that to the delegate.
 */
#include "placedetail/ORVTOCTableViewController.h"

#include <string>

#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "shell/ORVAppType.h"
#include "shell/ORVLocalization.h"

ORVTOCTableViewController::ORVTOCTableViewController()
    : ORVUITableViewController(ui::TableViewStyle::Plain, kLayout) {}

ORVTOCTableViewController::~ORVTOCTableViewController() = default;

void ORVTOCTableViewController::viewDidLoad() {
  ORVUITableViewController::viewDidLoad();
  // The button's action holds the screen weakly: a strong reference would form a cycle through the
  // navigation item.
  std::weak_ptr<ORVTOCTableViewController> weak = weakSelf<ORVTOCTableViewController>();
  navigationItem()->setRightBarButtonItem(ui::BarButtonItem::withSystemItem(
      ui::BarButtonSystemItem::Done,
      ui::makeAction("toggleBetweenTocTableAndMainView", [weak](ui::Object*) {
        if (auto screen = weak.lock()) screen->toggleBetweenTocTableAndMainView();
      })));
  navigationItem()->rightBarButtonItem()->setAccessibilityIdentifier("toc.done");
  navigationItem()->setHidesBackButton(true);
  setTitle(ORVLocalization::localizedString("Contents"));
  if (!ui::isPad() && ORVAppType::isGuideApp() && navigationController()) {
    navigationController()->navigationBar()->setBackgroundImageForBarMetrics(
        ui::Image(), ui::BarMetrics::Default);
  }
}

unsigned ORVTOCTableViewController::supportedInterfaceOrientations() const {
  return ui::kInterfaceOrientationMaskAll;
}

std::optional<std::string> ORVTOCTableViewController::orv_nameForScreenTracking() const {
  return "Wiki Table Of Content";
}

int ORVTOCTableViewController::tableViewNumberOfRowsInSection(ui::TableView&, int) {
  return static_cast<int>(tocArray_.size());
}

std::shared_ptr<ui::TableViewCell> ORVTOCTableViewController::tableViewCellForRowAtIndexPath(
    ui::TableView& tableView, const ui::IndexPath& indexPath) {
  const ORVTOCObject& entry = tocArray_.at(static_cast<std::size_t>(indexPath.row));
  const bool topLevel = entry.tocLevel == 1;
  // Two reuse pools, one for level 1 and one for every other level, including 0.
  const std::string identifier = topLevel ? "c1" : "c2";
  auto cell = tableView.dequeueReusableCellWithIdentifier(identifier);
  if (!cell)
    cell = std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Default, identifier);
  // Set on each call because a reused cell keeps its old values: a "c2" cell may last have shown a
  // level 3 entry and now show level 2.
  cell->textLabel()->setText(entry.tocLabel);
  cell->textLabel()->setTextColor(topLevel ? ui::Color::black() : ui::Color::white(1.0 / 3));
  // Level 1 gives indent 0, level 3 gives 2. The level is unsigned, so 0 is tested first;
  // subtracting from it would wrap around to a huge number.
  cell->setIndentationLevel(entry.tocLevel > 0 ? static_cast<int>(entry.tocLevel - 1) : 0);
  cell->setAccessibilityIdentifier("toc.entry." + std::to_string(indexPath.row));
  return cell;
}

void ORVTOCTableViewController::tableViewDidSelectRowAtIndexPath(ui::TableView&,
                                                                 const ui::IndexPath& indexPath) {
  if (indexPath.row < 0 || static_cast<std::size_t>(indexPath.row) >= tocArray_.size()) return;
  // A copy, so the text stays valid even if the delegate replaces the list during the jump.
  const std::string target = tocArray_[static_cast<std::size_t>(indexPath.row)].tocUri;
  // The jump may close a tablet's popover, and this screen with it.
  auto self = shared_from_this();
  if (auto delegate = delegate_.lock()) delegate->jumpToTOC(target);
  // Runs after the jump, and also when the delegate is gone, so a tap on a phone still closes the
  // screen.
  if (!ui::isPad()) toggleBetweenTocTableAndMainView();
}

void ORVTOCTableViewController::toggleBetweenTocTableAndMainView() {
  if (ui::isPad()) {
    // Without a live delegate, Done has no effect on a tablet.
    if (auto delegate = delegate_.lock()) delegate->dismissActivePopover();
    return;
  }
  dismissViewControllerAnimatedCompletion(true);
}
