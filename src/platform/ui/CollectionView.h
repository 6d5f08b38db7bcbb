#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/ui/Object.h"
#include "platform/ui/ScrollView.h"

namespace ui {

class CollectionView;
class CollectionViewCell;

class CollectionViewDataSource {
 public:
  virtual ~CollectionViewDataSource() = default;
  virtual int numberOfSectionsInCollectionView(CollectionView& collectionView) {
    (void)collectionView;
    return 1;
  }
  virtual int collectionViewNumberOfItemsInSection(CollectionView& collectionView, int section) = 0;
  virtual std::shared_ptr<CollectionViewCell> collectionViewCellForItemAtIndexPath(
      CollectionView& collectionView, const IndexPath& indexPath) = 0;
};

// The delegate, with the flow layout's questions (answers of nothing take
// the layout's values).
class CollectionViewDelegate : public virtual ScrollViewDelegate {
 public:
  virtual bool collectionViewShouldSelectItemAtIndexPath(CollectionView& collectionView,
                                                         const IndexPath& indexPath) {
    (void)collectionView, (void)indexPath;
    return true;
  }
  virtual void collectionViewDidSelectItemAtIndexPath(CollectionView& collectionView,
                                                      const IndexPath& indexPath) {
    (void)collectionView, (void)indexPath;
  }
  virtual void collectionViewDidDeselectItemAtIndexPath(CollectionView& collectionView,
                                                        const IndexPath& indexPath) {
    (void)collectionView, (void)indexPath;
  }
  virtual void collectionViewWillDisplayCellForItemAtIndexPath(CollectionView& collectionView,
                                                               CollectionViewCell& cell,
                                                               const IndexPath& indexPath) {
    (void)collectionView, (void)cell, (void)indexPath;
  }
  virtual void collectionViewDidEndDisplayingCellForItemAtIndexPath(CollectionView& collectionView,
                                                                    CollectionViewCell& cell,
                                                                    const IndexPath& indexPath) {
    (void)collectionView, (void)cell, (void)indexPath;
  }
  virtual std::optional<Size> collectionViewLayoutSizeForItemAtIndexPath(
      CollectionView& collectionView, const IndexPath& indexPath) {
    (void)collectionView, (void)indexPath;
    return std::nullopt;
  }
  virtual std::optional<EdgeInsets> collectionViewLayoutInsetForSectionAtIndex(
      CollectionView& collectionView, int section) {
    (void)collectionView, (void)section;
    return std::nullopt;
  }
  virtual std::optional<double> collectionViewLayoutMinimumLineSpacingForSectionAtIndex(
      CollectionView& collectionView, int section) {
    (void)collectionView, (void)section;
    return std::nullopt;
  }
  virtual std::optional<double> collectionViewLayoutMinimumInteritemSpacingForSectionAtIndex(
      CollectionView& collectionView, int section) {
    (void)collectionView, (void)section;
    return std::nullopt;
  }
};

// The platform's flow layout: items placed in lines (rows when scrolling
// vertically, columns when scrolling horizontally), wrapping when a line is
// full, with section insets and spacings.
class CollectionViewFlowLayout : public Object {
 public:
  CollectionViewScrollDirection scrollDirection() const { return scrollDirection_; }
  void setScrollDirection(CollectionViewScrollDirection d) {
    scrollDirection_ = d, invalidateLayout();
  }
  Size itemSize() const { return itemSize_; }
  void setItemSize(const Size& s) { itemSize_ = s, invalidateLayout(); }
  double minimumLineSpacing() const { return lineSpacing_; }
  void setMinimumLineSpacing(double v) { lineSpacing_ = v, invalidateLayout(); }
  double minimumInteritemSpacing() const { return itemSpacing_; }
  void setMinimumInteritemSpacing(double v) { itemSpacing_ = v, invalidateLayout(); }
  EdgeInsets sectionInset() const { return sectionInset_; }
  void setSectionInset(const EdgeInsets& in) { sectionInset_ = in, invalidateLayout(); }
  // The collection view lays its items out again.
  void invalidateLayout();
  int invalidationCount() const { return invalidations_; }

  void attach(CollectionView* view) { view_ = view; }

 private:
  CollectionView* view_ = nullptr;
  CollectionViewScrollDirection scrollDirection_ = CollectionViewScrollDirection::Vertical;
  Size itemSize_{50, 50};
  double lineSpacing_ = 10;
  double itemSpacing_ = 10;
  EdgeInsets sectionInset_;
  int invalidations_ = 0;
};

// A scrolling grid of items in sections laid out by a flow layout, with the
// same data-source model as a table: cells by reuse identifier (from
// registered factories), made only for items in view. A tap selects an item
// through the delegate. Main thread only.
class CollectionView : public ScrollView {
 public:
  using CellFactory =
      std::function<std::shared_ptr<CollectionViewCell>(const std::string& reuseIdentifier)>;

  explicit CollectionView(const Rect& frame = Rect(0, 0, 320, 480),
                          std::shared_ptr<CollectionViewFlowLayout> layout = nullptr);
  ~CollectionView() override;

  std::weak_ptr<CollectionViewDataSource> dataSource() const { return dataSource_; }
  void setDataSource(std::weak_ptr<CollectionViewDataSource> dataSource);
  std::weak_ptr<CollectionViewDelegate> delegate() const { return delegate_; }
  void setDelegate(std::weak_ptr<CollectionViewDelegate> delegate);
  CollectionViewFlowLayout& collectionViewLayout() { return *layout_; }
  std::shared_ptr<CollectionViewFlowLayout> layout() const { return layout_; }
  bool allowsSelection() const { return allowsSelection_; }
  void setAllowsSelection(bool on) { allowsSelection_ = on; }
  bool allowsMultipleSelection() const { return allowsMultipleSelection_; }
  void setAllowsMultipleSelection(bool on) { allowsMultipleSelection_ = on; }
  std::shared_ptr<View> backgroundView() const { return backgroundView_; }
  void setBackgroundView(std::shared_ptr<View> view);

  void registerCellFactoryForReuseIdentifier(CellFactory factory, const std::string& identifier);
  void registerNibForCellReuseIdentifier(const std::string& nibName, const std::string& identifier);
  // A cell of the queue (prepared for reuse) or a new one from the factory.
  std::shared_ptr<CollectionViewCell> dequeueReusableCellWithReuseIdentifierForIndexPath(
      const std::string& identifier, const IndexPath& indexPath);

  void reloadData();
  void reloadItemsAtIndexPaths(const std::vector<IndexPath>& items);
  void insertItemsAtIndexPaths(const std::vector<IndexPath>& items);
  void deleteItemsAtIndexPaths(const std::vector<IndexPath>& items);
  int numberOfSections();
  int numberOfItemsInSection(int section);

  std::shared_ptr<CollectionViewCell> cellForItemAtIndexPath(const IndexPath& indexPath);
  std::optional<IndexPath> indexPathForCell(const CollectionViewCell& cell);
  std::optional<IndexPath> indexPathForItemAtPoint(const Point& point);
  std::vector<std::shared_ptr<CollectionViewCell>> visibleCells();
  std::vector<IndexPath> indexPathsForVisibleItems();
  Rect frameForItemAtIndexPath(const IndexPath& indexPath);

  // Selection by the program (no delegate calls); scrolls the item into view
  // at the position given (kCollectionViewScrollPosition... bits).
  void selectItemAtIndexPathAnimatedScrollPosition(const std::optional<IndexPath>& indexPath,
                                                   bool animated, unsigned scrollPosition);
  void deselectItemAtIndexPathAnimated(const IndexPath& indexPath, bool animated);
  std::vector<IndexPath> indexPathsForSelectedItems() const;
  // Scrolls the item to the position (none: the least scrolling that shows it).
  void scrollToItemAtIndexPathAtScrollPositionAnimated(const IndexPath& indexPath,
                                                       unsigned scrollPosition, bool animated);

  // A tap on an item, as the user does it.
  void userSelectItemAtIndexPath(const IndexPath& indexPath);

  void layoutInvalidated();
  void touchesEnded(const Touches& touches) override;
  void layoutSubviews() override;

 private:
  void ensureLayout();
  void enqueue(const std::shared_ptr<CollectionViewCell>& cell);
  void dropAllCells();

  std::shared_ptr<CollectionViewFlowLayout> layout_;
  std::weak_ptr<CollectionViewDataSource> dataSource_;
  std::weak_ptr<CollectionViewDelegate> delegate_;
  bool allowsSelection_ = true;
  bool allowsMultipleSelection_ = false;
  std::shared_ptr<View> backgroundView_;
  std::map<std::string, CellFactory> factories_;
  std::map<std::string, std::vector<std::shared_ptr<CollectionViewCell>>> reusePool_;
  std::map<IndexPath, std::shared_ptr<CollectionViewCell>> visible_;
  std::set<IndexPath> selected_;
  bool layoutValid_ = false;
  std::vector<std::vector<Rect>> frames_;
  Size layoutSize_;  // the bounds size the frames were made for
  bool inLayout_ = false;
};

}  // namespace ui
