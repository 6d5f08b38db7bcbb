#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "placedetail/ORVTOCObject.h"
#include "shell/ui/ORVUITableViewController.h"

namespace ui {
class PopoverController;
}

// What the contents screen asks of the article viewer. Main thread.
class TOCViewControllerDelegate {
 public:
  virtual ~TOCViewControllerDelegate() = default;
  // Moves the page to the entry's target ("#anchor").
  virtual void jumpToTOC(const std::string& tocUri) = 0;
  virtual void dismissActivePopover() = 0;
  // The popover of systems before popover presentation; null on the
  // systems the program takes (popover presentation).
  virtual std::shared_ptr<ui::PopoverController> popoverController() const = 0;
  virtual void setPopoverController(std::shared_ptr<ui::PopoverController> popover) = 0;
};

// The contents of the article on screen: one row per entry, level 1 in black
// ("c1"), deeper levels in dark grey ("c2"), indented by level. A tap moves
// the page there (and closes the screen on a phone; on a tablet the viewer
// closes its popover). Done closes it without moving the page. Made from the
// layout "ORVTOCTableViewController"; tracked as "Wiki Table Of Content".
// Main thread.
class ORVTOCTableViewController : public ORVUITableViewController {
 public:
  static constexpr const char* kLayout = "ORVTOCTableViewController";

  ORVTOCTableViewController();
  ~ORVTOCTableViewController() override;

  const std::vector<ORVTOCObject>& tocArray() const { return tocArray_; }
  void setTocArray(std::vector<ORVTOCObject> toc) { tocArray_ = std::move(toc); }
  std::weak_ptr<TOCViewControllerDelegate> delegate() const { return delegate_; }
  void setDelegate(std::weak_ptr<TOCViewControllerDelegate> delegate) {
    delegate_ = std::move(delegate);
  }

  // Done: on a tablet the delegate closes the popover, on a phone the screen
  // dismisses itself.
  void toggleBetweenTocTableAndMainView();

  void viewDidLoad() override;
  unsigned supportedInterfaceOrientations() const override;
  std::optional<std::string> orv_nameForScreenTracking() const override;
  int tableViewNumberOfRowsInSection(ui::TableView& tableView, int section) override;
  std::shared_ptr<ui::TableViewCell> tableViewCellForRowAtIndexPath(
      ui::TableView& tableView, const ui::IndexPath& indexPath) override;
  void tableViewDidSelectRowAtIndexPath(ui::TableView& tableView,
                                        const ui::IndexPath& indexPath) override;

 private:
  std::vector<ORVTOCObject> tocArray_;
  std::weak_ptr<TOCViewControllerDelegate> delegate_;
};
