/*
 * Supplies a collection view as the controller's view, taken from a nib, from setCollectionView or
 * built in code. A view built here gets the controller as data source and delegate, and the
 * default data source methods describe an empty section for subclasses to override. The data is
 * loaded on the first appearance.
 */
#include "platform/ui/CollectionViewController.h"

#include "platform/ui/CollectionViewCell.h"
#include "platform/ui/Screen.h"

namespace ui {

CollectionViewController::CollectionViewController(std::shared_ptr<CollectionViewFlowLayout> layout,
                                                   std::string nibName)
    : ViewController(std::move(nibName)),
      layout_(layout ? std::move(layout) : std::make_shared<CollectionViewFlowLayout>()) {}

CollectionViewController::~CollectionViewController() = default;

std::shared_ptr<CollectionView> CollectionViewController::collectionView() {
  // Called for its side effect: loading the view is what fills collectionView_.
  view();
  return collectionView_;
}

void CollectionViewController::setCollectionView(std::shared_ptr<CollectionView> view) {
  collectionView_ = std::move(view);
  if (collectionView_ && !isViewLoaded()) setView(collectionView_);
}

CollectionViewFlowLayout& CollectionViewController::collectionViewLayout() {
  // The view's own layout comes first, since a view from a nib or a caller may not use layout_.
  if (collectionView_) return collectionView_->collectionViewLayout();
  return *layout_;
}

void CollectionViewController::loadView() {
  if (!nibName().empty()) {
    ViewController::loadView();
    // Loading the nib may already have set collectionView_; if not, the nib's root view is used
    // when it has the right type. Otherwise a view is built below.
    if (!collectionView_) collectionView_ = std::dynamic_pointer_cast<CollectionView>(view());
    if (collectionView_) return;
  }
  if (!collectionView_) {
    collectionView_ = std::make_shared<CollectionView>(Screen::mainScreen().bounds(), layout_);
    collectionView_->setAutoresizingMask(kAutoresizingFlexibleWidth | kAutoresizingFlexibleHeight);
    // The controller owns the view, and the view refers back weakly, so the two do not keep each
    // other alive.
    collectionView_->setDataSource(weakSelf<CollectionViewDataSource>());
    collectionView_->setDelegate(weakSelf<CollectionViewDelegate>());
  }
  setView(collectionView_);
}

void CollectionViewController::viewWillAppear(bool animated) {
  ViewController::viewWillAppear(animated);
  // The flag is set only once there is a view to load, so later appearances keep their cells and
  // scroll position.
  if (collectionView_ && !loadedOnce_) {
    loadedOnce_ = true;
    collectionView_->reloadData();
  }
}

int CollectionViewController::collectionViewNumberOfItemsInSection(CollectionView& collectionView,
                                                                   int section) {
  (void)collectionView, (void)section;
  return 0;
}

std::shared_ptr<CollectionViewCell> CollectionViewController::collectionViewCellForItemAtIndexPath(
    CollectionView& collectionView, const IndexPath& indexPath) {
  (void)collectionView, (void)indexPath;
  return std::make_shared<CollectionViewCell>();
}

}  // namespace ui
