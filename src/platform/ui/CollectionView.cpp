/*
 * Shows a scrolling set of items by computing a frame for each item once and keeping cells only
 * for the frames that meet the visible bounds. Data source counts and delegate answers go through
 * ensureLayout into frames_, and layoutSubviews compares frames_ with visible_ to retire, create
 * and place cells. Retired cells wait in reusePool_ until the data source dequeues them. Selection
 * lives in selected_ by index path, apart from the cells, so it survives scrolling. A change calls
 * layoutInvalidated, and the next query or layout pass then rebuilds the frames.
 */
#include "platform/ui/CollectionView.h"

#include <algorithm>

#include "platform/base/Log.h"
#include "platform/ui/CollectionViewCell.h"
#include "platform/ui/Nib.h"

namespace ui {

void CollectionViewFlowLayout::invalidateLayout() {
  ++invalidations_;
  if (view_) view_->layoutInvalidated();
}

CollectionView::CollectionView(const Rect& frame, std::shared_ptr<CollectionViewFlowLayout> layout)
    : ScrollView(frame),
      layout_(layout ? std::move(layout) : std::make_shared<CollectionViewFlowLayout>()) {
  // The layout keeps only a raw pointer back, so its setters can tell this view to lay out again.
  layout_->attach(this);
}

CollectionView::~CollectionView() {
  // The layout is shared and may outlive the view; clearing its pointer keeps a later setter from
  // calling a destroyed view.
  layout_->attach(nullptr);
}

void CollectionView::setDataSource(std::weak_ptr<CollectionViewDataSource> dataSource) {
  dataSource_ = std::move(dataSource);
  layoutInvalidated();
}

void CollectionView::setDelegate(std::weak_ptr<CollectionViewDelegate> delegate) {
  delegate_ = delegate;
  // The delegate is held twice: here for item and layout questions, and in the base class, as a
  // ScrollViewDelegate, for scrolling.
  std::shared_ptr<ScrollViewDelegate> scroll = delegate.lock();
  ScrollView::setDelegate(scroll);
  // The delegate can override sizes, insets and spacings, so frames made with the previous one no
  // longer hold.
  layoutInvalidated();
}

void CollectionView::setBackgroundView(std::shared_ptr<View> view) {
  if (backgroundView_) backgroundView_->removeFromSuperview();
  backgroundView_ = std::move(view);
  // Index 0 puts the view behind the cells; layoutSubviews counts on this when it inserts cells at
  // index 1.
  if (backgroundView_) insertSubviewAtIndex(backgroundView_, 0);
  setNeedsLayout();
}

void CollectionView::registerCellFactoryForReuseIdentifier(CellFactory factory,
                                                           const std::string& identifier) {
  factories_[identifier] = std::move(factory);
}

void CollectionView::registerNibForCellReuseIdentifier(const std::string& nibName,
                                                       const std::string& identifier) {
  // The name is captured by value because the factory runs long after this call. Registering an
  // identifier again replaces its factory, but cells already pooled under it are still handed out.
  factories_[identifier] = [nibName](const std::string&) {
    return Nib::loadFirst<CollectionViewCell>(nibName, nullptr);
  };
}

std::shared_ptr<CollectionViewCell>
CollectionView::dequeueReusableCellWithReuseIdentifierForIndexPath(const std::string& identifier,
                                                                   const IndexPath& indexPath) {
  (void)indexPath;
  // The pool is tried first, and its last cell is taken so that nothing has to shift. The cell
  // keeps the identifier it was pooled under, so only new cells get one below.
  auto& pool = reusePool_[identifier];
  if (!pool.empty()) {
    auto cell = pool.back();
    pool.pop_back();
    cell->prepareForReuse();
    return cell;
  }
  std::shared_ptr<CollectionViewCell> cell;
  if (auto f = factories_.find(identifier); f != factories_.end() && f->second) {
    cell = f->second(identifier);
  }
  if (!cell) {
    base::logError("ui") << "no cell registered for reuse identifier " << identifier;
    // An unknown identifier, an empty factory or a factory that returns null all end here, so the
    // caller gets a cell in every case.
    cell = std::make_shared<CollectionViewCell>();
  }
  cell->setReuseIdentifier(identifier);
  return cell;
}

// Only marks the frames stale. Cells on screen stay and get new frames in the next pass; fetching
// fresh ones takes reloadData or reloadItemsAtIndexPaths.
void CollectionView::layoutInvalidated() {
  layoutValid_ = false;
  setNeedsLayout();
}

// Counts come from the cached frames, so they match what is laid out even if the data source has
// changed since without a reload.
int CollectionView::numberOfSections() {
  ensureLayout();
  return static_cast<int>(frames_.size());
}

int CollectionView::numberOfItemsInSection(int section) {
  ensureLayout();
  if (section < 0 || section >= static_cast<int>(frames_.size())) return 0;
  return static_cast<int>(frames_[static_cast<std::size_t>(section)].size());
}

// Rebuilds frames_ and the content size in one walk over all items, doing nothing while the cache
// is valid. With vertical scrolling, width 320, items of 50 by 50, spacings of 10 and no insets,
// items start at x = 0, 60, 120, 180 and 240. A sixth would end at 350, so it wraps to x = 0, y =
// 60. The content is then 110 high.
void CollectionView::ensureLayout() {
  if (layoutValid_) return;
  // Set before the data source and delegate are asked: if they query the view from their answers,
  // they get the sections finished so far instead of starting this walk again.
  layoutValid_ = true;
  // layoutSubviews compares this with the current size, so a resize rebuilds the frames while
  // plain scrolling does not.
  layoutSize_ = bounds().size();
  frames_.clear();
  auto ds = dataSource_.lock();
  auto d = delegate_.lock();
  if (!ds) {
    setContentSize({0, 0});
    return;
  }
  const bool vertical = layout_->scrollDirection() == CollectionViewScrollDirection::Vertical;
  const Rect b = bounds();
  const double extent = vertical ? b.width : b.height;  // across the lines
  double along = 0;                                     // position along the scroll direction
  double across = 0;
  // A negative count is treated as zero, here and for the items below.
  const int sections = std::max(0, ds->numberOfSectionsInCollectionView(*this));
  for (int s = 0; s < sections; ++s) {
    const int count = std::max(0, ds->collectionViewNumberOfItemsInSection(*this, s));
    // For each metric the delegate's answer wins; without a delegate or an answer, the layout's
    // own value is used.
    const EdgeInsets in =
        (d ? d->collectionViewLayoutInsetForSectionAtIndex(*this, s) : std::nullopt)
            .value_or(layout_->sectionInset());
    const double lineSpacing =
        (d ? d->collectionViewLayoutMinimumLineSpacingForSectionAtIndex(*this, s) : std::nullopt)
            .value_or(layout_->minimumLineSpacing());
    const double itemSpacing =
        (d ? d->collectionViewLayoutMinimumInteritemSpacingForSectionAtIndex(*this, s)
           : std::nullopt)
            .value_or(layout_->minimumInteritemSpacing());
    // The insets swap roles with the direction: left and right bound a line when scrolling
    // vertically, top and bottom when scrolling horizontally.
    const double startAcross = vertical ? in.left : in.top;
    const double endAcross = extent - (vertical ? in.right : in.bottom);
    along += vertical ? in.top : in.left;
    across = startAcross;
    double lineDepth = 0;
    std::vector<Rect> frames;
    for (int i = 0; i < count; ++i) {
      const Size size =
          (d ? d->collectionViewLayoutSizeForItemAtIndexPath(*this, {s, i}) : std::nullopt)
              .value_or(layout_->itemSize());
      const double sAcross = vertical ? size.width : size.height;
      const double sAlong = vertical ? size.height : size.width;
      // The first item of a line is placed even if it is too long for it, since wrapping would
      // only leave an empty line. The 0.001 absorbs rounding, so items that exactly fill a line
      // stay together.
      if (across > startAcross && across + sAcross > endAcross + 0.001) {
        along += lineDepth + lineSpacing;
        across = startAcross;
        lineDepth = 0;
      }
      frames.push_back(vertical ? Rect(across, along, size.width, size.height)
                                : Rect(along, across, size.width, size.height));
      across += sAcross + itemSpacing;
      // The deepest item sets the depth of the line, so items of mixed sizes do not run into the
      // next one.
      lineDepth = std::max(lineDepth, sAlong);
    }
    // The last line adds its depth but no line spacing. An empty section still takes up its two
    // insets.
    along += lineDepth + (vertical ? in.bottom : in.right);
    frames_.push_back(std::move(frames));
  }
  setContentSize(vertical ? Size{b.width, along} : Size{along, b.height});
}

// A path outside the laid-out items gives a default Rect rather than an error; reloadData uses
// this to find selections that no longer exist.
Rect CollectionView::frameForItemAtIndexPath(const IndexPath& ip) {
  ensureLayout();
  if (ip.section < 0 || ip.section >= static_cast<int>(frames_.size())) return {};
  const auto& s = frames_[static_cast<std::size_t>(ip.section)];
  if (ip.row < 0 || ip.row >= static_cast<int>(s.size())) return {};
  return s[static_cast<std::size_t>(ip.row)];
}

// Cells without a reuse identifier are not pooled, as no dequeue could ask for them by name. The
// superview check leaves alone a cell that has been moved into another view.
void CollectionView::enqueue(const std::shared_ptr<CollectionViewCell>& cell) {
  if (cell->superview() == this) cell->removeFromSuperview();
  if (!cell->reuseIdentifier().empty()) reusePool_[cell->reuseIdentifier()].push_back(cell);
}

void CollectionView::dropAllCells() {
  auto d = delegate_.lock();
  // The cells are moved out first, so delegate calls that touch visible_ cannot disturb the loop.
  // The clear gives the moved-from map a known state.
  auto cells = std::move(visible_);
  visible_.clear();
  for (auto& [ip, cell] : cells) {
    if (d) d->collectionViewDidEndDisplayingCellForItemAtIndexPath(*this, *cell, ip);
    enqueue(cell);
  }
}

// Brings the cells in line with the visible bounds: finds the wanted items, retires cells outside
// them, then creates the missing ones and places them all. The scan covers every frame, so its
// cost grows with the total number of items.
void CollectionView::layoutSubviews() {
  // Inserting cells or calling the delegate can ask for layout again; the flag stops a nested pass
  // from changing visible_ during these loops.
  if (inLayout_) return;
  inLayout_ = true;
  if (bounds().size() != layoutSize_) layoutValid_ = false;
  ensureLayout();
  if (backgroundView_) backgroundView_->setFrame(bounds());
  auto ds = dataSource_.lock();
  auto d = delegate_.lock();
  const Rect visibleRect = bounds();
  std::set<IndexPath> wanted;
  for (std::size_t s = 0; s < frames_.size(); ++s) {
    for (std::size_t i = 0; i < frames_[s].size(); ++i) {
      if (frames_[s][i].intersects(visibleRect)) {
        wanted.insert({static_cast<int>(s), static_cast<int>(i)});
      }
    }
  }
  // Retiring comes before creating, so a cell that scrolls out can be reused for one that scrolls
  // in during the same pass.
  for (auto it = visible_.begin(); it != visible_.end();) {
    if (!wanted.count(it->first)) {
      auto cell = it->second;
      const IndexPath ip = it->first;
      // The entry is erased before the delegate is told, while the local cell pointer keeps the
      // object alive for the call.
      it = visible_.erase(it);
      if (d) d->collectionViewDidEndDisplayingCellForItemAtIndexPath(*this, *cell, ip);
      enqueue(cell);
    } else {
      ++it;
    }
  }
  for (const auto& ip : wanted) {
    auto it = visible_.find(ip);
    std::shared_ptr<CollectionViewCell> cell;
    if (it != visible_.end()) {
      cell = it->second;
    } else if (ds) {
      // The data source normally dequeues here. If it has gone since the frames were cached, no
      // cell is made and the item stays blank.
      cell = ds->collectionViewCellForItemAtIndexPath(*this, ip);
      if (!cell) {
        base::logError("ui") << "the data source gave no cell for an item; showing an empty one";
        cell = std::make_shared<CollectionViewCell>();
      }
      // Recorded before the delegate call, so the delegate can already find the cell by its path.
      visible_[ip] = cell;
      // A reused cell was reset to unselected, so its state is restored from selected_.
      cell->setSelected(selected_.count(ip) > 0);
      if (d) d->collectionViewWillDisplayCellForItemAtIndexPath(*this, *cell, ip);
      insertSubviewAtIndex(cell, backgroundView_ ? 1 : 0);
    }
    // Cells that stayed are placed again too, since the layout may have changed around them.
    if (cell) cell->setFrame(frameForItemAtIndexPath(ip));
  }
  inLayout_ = false;
}

// Returns every cell to the pool and asks for the counts at once, so the data source must already
// hold its new data. Selected paths whose new frame is empty are then dropped; the others stay
// selected.
void CollectionView::reloadData() {
  dropAllCells();
  layoutInvalidated();
  ensureLayout();
  std::erase_if(selected_,
                [this](const IndexPath& ip) { return frameForItemAtIndexPath(ip).isEmpty(); });
}

// Only items on screen have a cell to replace, and a path given twice is simply not found the
// second time. All frames are rebuilt, since a reloaded item may have a new size.
void CollectionView::reloadItemsAtIndexPaths(const std::vector<IndexPath>& items) {
  auto d = delegate_.lock();
  for (const auto& ip : items) {
    if (auto it = visible_.find(ip); it != visible_.end()) {
      auto cell = it->second;
      visible_.erase(it);
      if (d) d->collectionViewDidEndDisplayingCellForItemAtIndexPath(*this, *cell, ip);
      enqueue(cell);
    }
  }
  layoutInvalidated();
}

void CollectionView::insertItemsAtIndexPaths(const std::vector<IndexPath>& items) {
  (void)items;
  // Items move: the simplest faithful form is a reload of what is shown.
  reloadData();
}

// The paths are not used: the new counts come from the data source, which must have removed the
// items before this call.
void CollectionView::deleteItemsAtIndexPaths(const std::vector<IndexPath>& items) {
  (void)items;
  reloadData();
}

// Runs any pending layout first, so the answer fits the current scroll position. An item out of
// view has no cell and gives null.
std::shared_ptr<CollectionViewCell> CollectionView::cellForItemAtIndexPath(const IndexPath& ip) {
  layoutIfNeeded();
  auto it = visible_.find(ip);
  return it == visible_.end() ? nullptr : it->second;
}

std::optional<IndexPath> CollectionView::indexPathForCell(const CollectionViewCell& cell) {
  for (auto& [ip, c] : visible_) {
    if (c.get() == &cell) return ip;
  }
  return std::nullopt;
}

// The point is in content coordinates, like the frames. Gaps and insets give nothing, and where
// frames overlap the first item in order wins.
std::optional<IndexPath> CollectionView::indexPathForItemAtPoint(const Point& point) {
  ensureLayout();
  for (std::size_t s = 0; s < frames_.size(); ++s) {
    for (std::size_t i = 0; i < frames_[s].size(); ++i) {
      if (frames_[s][i].contains(point)) return IndexPath{static_cast<int>(s), static_cast<int>(i)};
    }
  }
  return std::nullopt;
}

std::vector<std::shared_ptr<CollectionViewCell>> CollectionView::visibleCells() {
  layoutIfNeeded();
  std::vector<std::shared_ptr<CollectionViewCell>> out;
  for (auto& [ip, c] : visible_) out.push_back(c);
  return out;
}

std::vector<IndexPath> CollectionView::indexPathsForVisibleItems() {
  layoutIfNeeded();
  std::vector<IndexPath> out;
  for (auto& [ip, c] : visible_) out.push_back(ip);
  return out;
}

// With single selection, an empty path clears the selection; with multiple selection it changes
// nothing. An item out of view is only recorded, and its cell shows the state once layoutSubviews
// creates it.
void CollectionView::selectItemAtIndexPathAnimatedScrollPosition(const std::optional<IndexPath>& ip,
                                                                 bool animated,
                                                                 unsigned scrollPosition) {
  if (!allowsMultipleSelection_) {
    // Loops over a copy because deselecting erases from selected_.
    for (const auto& old : std::set<IndexPath>(selected_)) {
      if (!ip || old != *ip) deselectItemAtIndexPathAnimated(old, false);
    }
  }
  if (!ip) return;
  selected_.insert(*ip);
  if (auto it = visible_.find(*ip); it != visible_.end()) it->second->setSelected(true);
  if (scrollPosition != kCollectionViewScrollPositionNone) {
    scrollToItemAtIndexPathAtScrollPositionAnimated(*ip, scrollPosition, animated);
  }
}

void CollectionView::deselectItemAtIndexPathAnimated(const IndexPath& ip, bool animated) {
  (void)animated;
  selected_.erase(ip);
  if (auto it = visible_.find(ip); it != visible_.end()) it->second->setSelected(false);
}

std::vector<IndexPath> CollectionView::indexPathsForSelectedItems() const {
  return {selected_.begin(), selected_.end()};
}

void CollectionView::scrollToItemAtIndexPathAtScrollPositionAnimated(const IndexPath& ip,
                                                                     unsigned position,
                                                                     bool animated) {
  const Rect f = frameForItemAtIndexPath(ip);
  const Rect b = bounds();
  const Point lo = minimumContentOffset(), hi = maximumContentOffset();
  // One axis: the start, the middle or the end of the item at the position
  // asked for; without one, the least move that shows it.
  auto place = [](double current, double start, double length, double view, bool atStart,
                  bool centred, bool atEnd) {
    if (atStart) return start;
    if (centred) return start + length / 2 - view / 2;
    if (atEnd) return start + length - view;
    if (start < current) return start;
    if (start + length > current + view) return start + length - view;
    return current;
  };
  Point o = contentOffset();
  o.x = place(o.x, f.x, f.width, b.width, position & kCollectionViewScrollPositionLeft,
              position & kCollectionViewScrollPositionCenteredHorizontally,
              position & kCollectionViewScrollPositionRight);
  o.y = place(o.y, f.y, f.height, b.height, position & kCollectionViewScrollPositionTop,
              position & kCollectionViewScrollPositionCenteredVertically,
              position & kCollectionViewScrollPositionBottom);
  // Items near either end cannot always reach the position asked for, so the offset is held to the
  // scrollable range.
  setContentOffsetAnimated({std::clamp(o.x, lo.x, hi.x), std::clamp(o.y, lo.y, hi.y)}, animated);
  // Creates the cells for the new position now, so a caller can ask for the item's cell straight
  // afterwards.
  layoutIfNeeded();
}

// Unlike selection by the program, this asks the delegate first and reports each change. With
// multiple selection, a tap on a selected item deselects it; with single selection, it stays
// selected and is reported again.
void CollectionView::userSelectItemAtIndexPath(const IndexPath& ip) {
  if (!allowsSelection_) return;
  // Holds the view for the whole call, since a delegate may drop the last other reference to it.
  auto keep = self<CollectionView>();
  auto d = delegate_.lock();
  if (d && !d->collectionViewShouldSelectItemAtIndexPath(*this, ip)) return;
  if (allowsMultipleSelection_ && selected_.count(ip)) {
    deselectItemAtIndexPathAnimated(ip, true);
    if (d) d->collectionViewDidDeselectItemAtIndexPath(*this, ip);
    return;
  }
  if (!allowsMultipleSelection_) {
    for (const auto& old : std::set<IndexPath>(selected_)) {
      if (old == ip) continue;
      deselectItemAtIndexPathAnimated(old, false);
      if (d) d->collectionViewDidDeselectItemAtIndexPath(*this, old);
    }
  }
  selected_.insert(ip);
  if (auto it = visible_.find(ip); it != visible_.end()) it->second->setSelected(true);
  if (d) d->collectionViewDidSelectItemAtIndexPath(*this, ip);
}

// Only the first touch counts, and a touch that ends between items selects nothing.
void CollectionView::touchesEnded(const Touches& touches) {
  if (touches.empty()) return;
  if (auto ip = indexPathForItemAtPoint(touches.front()->locationInView(this))) {
    userSelectItemAtIndexPath(*ip);
  }
}

}  // namespace ui
