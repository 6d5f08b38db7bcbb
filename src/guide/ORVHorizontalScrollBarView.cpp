/*
 * Lays out a horizontal bar of sections, each a tab followed by its columns, and keeps views only
 * for what is in sight. Each layout pass walks all sections from the data source, adds views that
 * came into sight since the last pass and records the index paths that taps are resolved with.
 * Column cells that leave go to a pool for the data source to reuse. Each scroll step and layout
 * also tells the delegate which tabs have reached an edge, measured on separate tab copies that
 * last until the bar is reset.
 */
#include "guide/ORVHorizontalScrollBarView.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/LongPressGestureRecognizer.h"
#include "platform/ui/TapGestureRecognizer.h"

namespace {

// Drops the fraction toward zero (59.9 gives 59), so positions add up in whole units and
// neighbours meet without gaps.
std::int64_t whole(double value) {
  return static_cast<std::int64_t>(value);
}

}  // namespace

// --- The column cell ---------------------------------------------------------------

ORVHorizontalScrollBarViewCell::ORVHorizontalScrollBarViewCell()
    : ui::TableViewCell(ui::TableViewCellStyle::Default, "ORVHorizontalScrollBarCell") {
  setFrame(ui::Rect(0, 0, kWidth, kHeight));
  imageView_ = std::make_shared<ui::ImageView>(ui::Rect(11, 6, 30, 30));
  imageView_->setContentMode(ui::ContentMode::ScaleAspectFit);
  titleLabel_ = std::make_shared<ui::Label>(ui::Rect(2, 38, kWidth - 4, 26));
  titleLabel_->setFont(ui::Font::system(9));
  titleLabel_->setNumberOfLines(2);
  // A title wraps between its words; a word wider than the column makes the
  // title smaller rather than being broken ("Entertainment").
  titleLabel_->setLineBreakMode(ui::LineBreakMode::WordWrap);
  titleLabel_->setAdjustsFontSizeToFitWidth(true);
  // At a font size of 9 the title shrinks to 6.3 at the smallest.
  titleLabel_->setMinimumScaleFactor(0.7);
  titleLabel_->setTextAlignment(ui::TextAlignment::Center);
  titleLabel_->setBackgroundColor(ui::Color::clear());
  overlayImageView_ = std::make_shared<ui::ImageView>(ui::Rect(0, 0, kWidth, kHeight));
  // Lies just left of the column, over the edge of its neighbour.
  shadowImageView_ = std::make_shared<ui::ImageView>(ui::Rect(-5, 0, 5, kHeight));
  for (const auto& view : std::initializer_list<std::shared_ptr<ui::View>>{
           imageView_, titleLabel_, overlayImageView_, shadowImageView_}) {
    // Touches pass through to the cell, which carries the recognizers.
    view->setUserInteractionEnabled(false);
    contentView()->addSubview(view);
  }
}

std::shared_ptr<ORVHorizontalScrollBarViewCell> ORVHorizontalScrollBarViewCell::loadFromNib() {
  return std::make_shared<ORVHorizontalScrollBarViewCell>();
}

// --- The column view ---------------------------------------------------------------

ORVHorizontalScrollBarView::ORVHorizontalScrollBarView(const ui::Rect& frame)
    : ui::ScrollView(frame) {
  screenWidth_ = whole(bounds().width);
}

ORVHorizontalScrollBarView::~ORVHorizontalScrollBarView() {
  dataSource_.reset();
  delegate_.reset();
}

void ORVHorizontalScrollBarView::reloadData() {
  // Walks a copy, because removing a view changes the list of subviews.
  for (const auto& view : std::vector(subviews())) {
    if (auto cell = std::dynamic_pointer_cast<ORVHorizontalScrollBarViewCell>(view)) {
      pool_.push_back(cell);
    }
    view->removeFromSuperview();
  }
  // With the window emptied, the next layout asks the data source for the views in sight again.
  firstVisible_ = kEmptyFirst;
  lastVisible_ = kEmptyLast;
  setNeedsLayout();
}

// Forgets the tab copies, which reloadData keeps, so a change of sections needs both calls. This
// one requests no layout itself. Until the next layout the index paths are empty and taps are
// ignored.
void ORVHorizontalScrollBarView::resetScrollbar() {
  lastContentOffset_ = 0;
  sectionsInitialized_ = false;
  sectionViews_.clear();
  indexPaths_.clear();
}

std::shared_ptr<ORVHorizontalScrollBarViewCell>
ORVHorizontalScrollBarView::dequeueReusableColumnCell() {
  // Null tells the data source to make a cell itself. A pooled cell still has the content and
  // recognizers of its last use.
  if (pool_.empty()) return nullptr;
  auto cell = pool_.back();
  pool_.pop_back();
  return cell;
}

// Sections and columns count from 1, so 0 means no selection. The next full layout scrolls to the
// column and then forgets it.
void ORVHorizontalScrollBarView::setSelectedCellWithSectionAndColumn(std::uint64_t section,
                                                                     std::uint64_t column) {
  selectedSection_ = section;
  selectedColumn_ = column;
  setNeedsLayout();
}

void ORVHorizontalScrollBarView::setDefaultSection(std::uint64_t section) {
  defaultSection_ = static_cast<std::int64_t>(section);
  setNeedsLayout();
}

void ORVHorizontalScrollBarView::setBounds(const ui::Rect& bounds) {
  const double before = contentOffset().x;
  ui::ScrollView::setBounds(bounds);
  // A scroll step: the tabs may reach an edge.
  if (contentOffset().x != before) checkSectionsThresholds(contentOffset().x);
}

void ORVHorizontalScrollBarView::layoutSubviews() {
  ui::ScrollView::layoutSubviews();
  const ui::Rect b = bounds();
  for (const auto& view : std::vector(subviews())) {
    if (view->frame().intersects(b)) continue;
    if (auto cell = std::dynamic_pointer_cast<ORVHorizontalScrollBarViewCell>(view)) {
      pool_.push_back(cell);
    }
    view->removeFromSuperview();
  }
  const auto source = dataSource_.lock();
  const auto delegate = delegate_.lock();
  // Cleared before the check below, so a bar without a data source or delegate resolves no taps.
  indexPaths_.clear();
  if (!source || !delegate) return;
  const std::int64_t L = whole(b.x);
  const std::int64_t R = whole(b.x + b.width);
  const double height = frame().height;
  const std::int64_t n = source->numberOfSectionsInTableView(*this);
  // One entry more than there are sections, because c counts from 1; entry 0 stays unused.
  std::vector<std::uint64_t> columns(static_cast<std::size_t>(std::max<std::int64_t>(n, 0)) + 1, 0);
  std::int64_t firstNonEmpty = 0;
  std::int64_t lastNonEmpty = 0;
  for (std::int64_t c = 1; c <= n; ++c) {
    columns[static_cast<std::size_t>(c)] =
        source->horizontalScrollBarViewNumberOfColumnsInSection(*this, c);
    if (columns[static_cast<std::size_t>(c)] > 0) {
      if (firstNonEmpty == 0) firstNonEmpty = c;
      lastNonEmpty = c;
    }
  }
  // One edge must lie strictly inside the window. With L 0 and R 320, an item from 0 to 60 counts
  // through its right edge, and one from 320 to 380 does not.
  const auto visible = [&](std::int64_t left, std::int64_t right) {
    return (right > L && right < R) || (left > L && left < R);
  };
  // Ordinals inside the last pass's window already have their views; only the others are
  // requested, so none is added twice.
  const auto outsideWindow = [&](std::int64_t ordinal) {
    return ordinal < firstVisible_ || ordinal > lastVisible_;
  };
  std::weak_ptr<ORVHorizontalScrollBarView> weak = self<ORVHorizontalScrollBarView>();
  std::int64_t x = 0;
  // t is the ordinal of the section's tab, and column j has t + j. An empty section still takes
  // one ordinal. Sections with 2, 0 and 3 columns have tabs at 0, 3 and 4 and columns at 1, 2 and
  // 5 to 7. indexPaths_ must grow in the same order, as a column's tag is its index there.
  std::int64_t t = 0;
  std::int64_t h = 1;
  std::int64_t first = kEmptyFirst;
  std::int64_t last = kEmptyLast;
  bool columnVisible = false;
  bool emptyWindow = false;
  bool stopped = false;
  for (std::int64_t c = 1; c <= n && !stopped; ++c) {
    const std::int64_t tabWidth =
        whole(delegate->horizontalScrollBarViewWidthForSectionHeaderAtSection(*this, c));
    indexPaths_.push_back(ui::IndexPath::forRow(0, static_cast<int>(c)));
    const std::uint64_t m = columns[static_cast<std::size_t>(c)];
    if (m == 0) {
      ++t;
      continue;
    }
    // The copies are not added to the bar; checkSectionsThresholds reads their frames. Empty
    // sections get none, so a copy's index can differ from its section number.
    if (!sectionsInitialized_) {
      if (auto copy = source->horizontalScrollBarViewCellHeaderViewForSection(*this, c)) {
        copy->setFrame(ui::Rect(static_cast<double>(x), 0, copy->frame().width, height));
        sectionViews_.push_back(copy);
      }
    }
    if (visible(x, x + tabWidth)) {
      first = std::min(first, t);
      last = std::max(last, t);
      if (outsideWindow(t)) {
        if (auto tab = source->horizontalScrollBarViewCellHeaderViewForSection(*this, c)) {
          addSubview(tab);
          tab->setFrame(ui::Rect(static_cast<double>(x), 0, tab->frame().width, height));
          // The tab's place among the non-empty sections, counted from 1, unlike a column's tag,
          // which is its ordinal.
          tab->setTag(static_cast<int>(h));
        }
      }
    }
    ++h;
    x += tabWidth;
    for (std::uint64_t j = 1; j <= m; ++j) {
      const std::int64_t u = t + static_cast<std::int64_t>(j);
      const ui::IndexPath path = ui::IndexPath::forRow(static_cast<int>(j), static_cast<int>(c));
      indexPaths_.push_back(path);
      const std::int64_t w =
          whole(delegate->horizontalScrollBarViewWidthForColumnAtIndexPath(*this, path));
      if (static_cast<std::uint64_t>(c) == selectedSection_ && j == selectedColumn_) {
        // Centres the column: at x 500 with width 52 in a bar 320 wide, the offset is 526 - 160 =
        // 366. This also replaces an offset set for a default section, so the selection wins.
        offsetAfterReload_ =
            std::max<std::int64_t>(0, whole(static_cast<double>(x + w / 2) - frame().width / 2));
        selectedSection_ = 0;
        selectedColumn_ = 0;
        defaultSection_ = -1;
      } else if (c == defaultSection_) {
        // Runs at the section's first column, where x is already past the tab. A tab 40 wide at
        // 300 gives x 340 and offset 260, leaving one tab's width before it. Near the start of the
        // content nothing is scrolled.
        if (x - 2 * tabWidth > 0) offsetAfterReload_ = x - 2 * tabWidth;
        defaultSection_ = -1;
      }
      if (visible(x, x + w)) {
        first = std::min(first, u);
        last = std::max(last, u);
        columnVisible = true;
        if (outsideWindow(u)) {
          if (auto view = source->horizontalScrollBarViewCellForColumnAtIndexPath(*this, path)) {
            addSubview(view);
            const ui::Rect own = view->frame();
            view->setFrame(ui::Rect(static_cast<double>(x), 0, own.width, own.height));
            view->setTag(static_cast<int>(u));
            // A reused cell already has its recognizers; adding more would report one tap several
            // times. The actions hold the bar weakly, since the bar holds the cells that own them.
            if (c != 1 && view->gestureRecognizers().empty()) {
              auto tap = std::make_shared<ui::TapGestureRecognizer>(ui::makeAction(
                  "handleSingleTapOnHorizontalScrollBarCell:", [weak](ui::Object* sender) {
                    auto bar = weak.lock();
                    auto* recognizer = dynamic_cast<ui::GestureRecognizer*>(sender);
                    if (bar && recognizer) bar->handleTap(*recognizer);
                  }));
              view->addGestureRecognizer(tap);
              auto press = std::make_shared<ui::LongPressGestureRecognizer>(
                  ui::makeAction("handlePress:", [weak](ui::Object* sender) {
                    auto bar = weak.lock();
                    auto* recognizer = dynamic_cast<ui::GestureRecognizer*>(sender);
                    // A long press reports several states; acting only on the first gives one
                    // selection per press.
                    if (bar && recognizer &&
                        recognizer->state() == ui::GestureRecognizerState::Began) {
                      bar->handleTap(*recognizer);
                    }
                  }));
              press->setMinimumPressDuration(0.2);
              press->setAllowableMovement(2);
              view->addGestureRecognizer(press);
            }
          }
        }
      }
      // The last column ends at or before the left edge, so the bar is scrolled past its content
      // and the window is recorded as empty.
      if (c == lastNonEmpty && j == m && x + w <= L) emptyWindow = true;
      if (c == firstNonEmpty && j == 1 && x > L && x > R) {
        // Nothing of the content is in sight (the view is narrower than its
        // first tab and column): everything is made afresh, and the tab
        // copies built, once the view has its width.
        stopped = true;
        break;
      }
      x += w;
    }
    t += static_cast<std::int64_t>(m) + 1;
  }
  if (stopped) {
    firstVisible_ = kEmptyFirst;
    lastVisible_ = kEmptyLast;
    sectionViews_.clear();
  } else {
    firstVisible_ = emptyWindow ? kEmptyFirst : first;
    if (emptyWindow) {
      lastVisible_ = kEmptyLast;
    } else if (columnVisible) {
      lastVisible_ = last;
    }
    // Set only after a complete pass, so the tab copies are built once and not from a partial
    // walk.
    sectionsInitialized_ = true;
  }
  setContentSize(ui::Size(static_cast<double>(x), height));
  if (offsetAfterReload_ != 0) {
    const double offset = static_cast<double>(offsetAfterReload_);
    // Cleared before the scroll, so that a layout it causes does not apply the offset again.
    offsetAfterReload_ = 0;
    setContentOffset(ui::Point(offset, 0));
    checkSectionsThresholds(offset);
    // The views were placed for the old offset; another pass fills the new window.
    setNeedsLayout();
  } else {
    checkSectionsThresholds(contentOffset().x);
  }
  // A selection that matched no column is dropped here and cannot scroll the bar later.
  selectedSection_ = 0;
  selectedColumn_ = 0;
}

// Direction 2 means the offset grew; 1 means it fell or stayed. Each tab has two limits, one for
// resting at the left edge behind the tabs before it (side 2) and one for resting at the right
// edge with those after it (side 1).
void ORVHorizontalScrollBarView::checkSectionsThresholds(double offset) {
  const std::int64_t o = whole(offset);
  scrollDirection_ = lastContentOffset_ >= o ? 1 : 2;
  lastContentOffset_ = o;
  screenWidth_ = whole(bounds().width);
  const auto delegate = delegate_.lock();
  if (!delegate) return;
  const auto n = static_cast<std::int64_t>(sectionViews_.size());
  for (std::int64_t k = 0; k < n; ++k) {
    const ui::Rect f = sectionViews_[static_cast<std::size_t>(k)]->frame();
    const double d = f.x;
    const double e = f.width;
    // With three tabs 40 wide, the second at 400 and a screen of 320, p is 360 and g is 480. From
    // offset 360 on the tab rests at the left, up to 160 at the right, and in between it scrolls
    // with the content. Stacking uses the tab's own width for its neighbours.
    const double p = d - static_cast<double>(k) * e;
    const double g = d + static_cast<double>(n - k) * e;
    if (scrollDirection_ == 2) {
      if (static_cast<double>(o) >= p) {
        delegate->showSectionViewOverlayAtSectionOfTotalSectionsAtSideWithPosition(k, n, 2, p);
      } else if (static_cast<double>(o) > g - static_cast<double>(screenWidth_)) {
        delegate->removeSectionViewAtSectionAtSideWithPosition(k, 1, p);
      }
    } else {
      if (static_cast<double>(o) <= g - static_cast<double>(screenWidth_)) {
        delegate->showSectionViewOverlayAtSectionOfTotalSectionsAtSideWithPosition(k, n, 1, p);
      } else if (static_cast<double>(o) < p) {
        // The way back mirrors this: the left overlay goes once the offset falls below p.
        delegate->removeSectionViewAtSectionAtSideWithPosition(k, 2, p);
      }
    }
  }
}

void ORVHorizontalScrollBarView::handleTap(ui::GestureRecognizer& recognizer) {
  ui::View* view = recognizer.view();
  const auto delegate = delegate_.lock();
  if (!view || !delegate) return;
  const int tag = view->tag();
  // Guards against a tag from before the index paths were cleared or became fewer.
  if (tag < 0 || static_cast<std::size_t>(tag) >= indexPaths_.size()) return;
  std::shared_ptr<ui::View> column;
  // The recognizer gives a raw pointer; the shared one comes from the subviews and stays null if
  // the view has left the bar.
  for (const auto& sub : subviews()) {
    if (sub.get() == view) column = sub;
  }
  delegate->horizontalScrollBarViewDidSelectViewAtIndexPathWithView(
      *this, indexPaths_[static_cast<std::size_t>(tag)], column);
}
