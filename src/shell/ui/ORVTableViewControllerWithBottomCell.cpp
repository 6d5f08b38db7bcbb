/*
 * Finds the screen's table when the view loads and divides the root view's height between that
 * table and an optional bottom banner. Showing and hiding both resize the table through
 * fitTableAbove(), and banner_ records which banner must be removed later.
 */
#include "shell/ui/ORVTableViewControllerWithBottomCell.h"

#include <algorithm>

#include "platform/base/Log.h"
#include "platform/ui/TableView.h"

ORVTableViewControllerWithBottomCell::ORVTableViewControllerWithBottomCell(std::string nibName)
    : ORVUIViewController(std::move(nibName)) {}

ORVTableViewControllerWithBottomCell::~ORVTableViewControllerWithBottomCell() = default;

void ORVTableViewControllerWithBottomCell::viewDidLoad() {
  ORVUIViewController::viewDidLoad();
  // A table already connected by the layout, or set beforehand, is kept.
  if (nibName().empty() || tableView_) return;
  tableView_ = std::dynamic_pointer_cast<ui::TableView>(view());
  if (!tableView_) {
    base::logError("ui") << "layout " << nibName() << " connects no table and its view is no table";
  }
}

void ORVTableViewControllerWithBottomCell::viewDidUnload() {
  ORVUIViewController::viewDidUnload();
  tableView_.reset();
  banner_.reset();
}

void ORVTableViewControllerWithBottomCell::setEditingAnimated(bool editing, bool animated) {
  if (tableView_) tableView_->setEditingAnimated(editing, animated);
  ORVUIViewController::setEditingAnimated(editing, animated);
}

void ORVTableViewControllerWithBottomCell::showBottomBannerViewAnimated(
    const std::shared_ptr<ui::View>& banner, bool animated) {
  // Hiding comes first so that two banners never overlap; a null banner therefore just hides the
  // current one.
  hideBottomBannerViewAnimated(animated);
  if (!banner) return;
  const auto root = view();
  const double rootHeight = root->bounds().height;
  const double height = banner->frame().height;
  fitTableAbove(height);
  banner_ = banner;
  ui::Rect frame = banner->frame();
  // With a root 480 points high and a banner of 50, the banner starts at y = 430.
  frame.y = rootHeight - height;
  banner->setFrame(frame);
  banner->setAutoresizingMask(ui::kAutoresizingFlexibleTopMargin);
  root->addSubview(banner);
}

void ORVTableViewControllerWithBottomCell::hideBottomBannerViewAnimated(bool animated) {
  (void)animated;
  if (!banner_) return;
  fitTableAbove(0);
  banner_->removeFromSuperview();
  banner_.reset();
}

void ORVTableViewControllerWithBottomCell::fitTableAbove(double bottomGap) {
  if (!tableView_) return;
  const auto root = view();
  // The table ends at the banner's top whatever its own top is, so that its
  // last rows never lie under the banner. A table that is the root view
  // itself takes the root view's height less the gap.
  ui::Rect frame = tableView_->frame();
  // The root view's own y is measured in its parent, so it is no offset inside the root and must
  // not be subtracted.
  const double top = tableView_ == root ? 0 : frame.y;
  // For a root of 480, a gap of 50 and a table top of 44, the height is 386 and the table ends at
  // 430. A banner taller than the space left gives 0, not a negative height.
  frame.height = std::max(0.0, root->bounds().height - bottomGap - top);
  tableView_->setFrame(frame);
}
