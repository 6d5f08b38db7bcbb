/*
 * Shows rows in sections, holding cells just for the rows that meet the bounds. The data source's
 * counts are cached by ensureCounts, ensureGeometry turns them and the delegate's heights into
 * offsets, and layoutCells uses those offsets to recycle cells and request new ones. Setters mark
 * cached state stale, and the next layout or rect query rebuilds it. Edits go through applyUpdate,
 * which compares them with the data source's counts, so the data source must already hold the new
 * data by then. Touches lead to userSelectRowAtIndexPath, which consults the delegate, while
 * selecting from code sends no selection callbacks.
 */
#include "platform/ui/TableView.h"

#include <algorithm>
#include <cmath>

#include "platform/base/Log.h"
#include "platform/gfx/GraphicsContext.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Appearance.h"
#include "platform/ui/Label.h"
#include "platform/ui/Nib.h"
#include "platform/ui/TableViewCell.h"

namespace ui {

namespace {

// Limit per reuse identifier, applied in enqueue; the queue does not keep cells beyond it.
constexpr std::size_t kMaxQueuedCells = 32;

// The header and footer a section gets from a title.
class SectionTitleView : public View {
 public:
  SectionTitleView(const std::string& title, TableViewStyle style, bool header) {
    label_ = std::make_shared<Label>();
    if (style == TableViewStyle::Plain) {
      setBackgroundColor(Color::rgb255(247, 247, 247));
      label_->setFont(Font::boldSystem(header ? 16 : 14));
      label_->setText(title);
    } else {
      std::string upper = title;
      if (header) {
        // The cast is needed because std::toupper is undefined for negative values. Bytes are
        // converted one at a time, so characters of several bytes are not treated as units.
        for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      }
      label_->setFont(Font::system(header ? 14 : 13));
      label_->setTextColor(Color::rgb255(109, 109, 114));
      label_->setNumberOfLines(0);
      label_->setText(upper);
    }
    grouped_ = style == TableViewStyle::Grouped;
    header_ = header;
    addSubview(label_);
  }
  // A grouped header's label hangs from the bottom edge: at the default height of 44 it spans 16
  // to 38, leaving 6 points below. A grouped footer's label starts 6 points down and leaves 4
  // below.
  void layoutSubviews() override {
    const Rect b = bounds();
    if (grouped_ && header_)
      label_->setFrame(Rect(15, b.height - 28, b.width - 30, 22));
    else if (grouped_)
      label_->setFrame(Rect(15, 6, b.width - 30, b.height - 10));
    else
      label_->setFrame(Rect(15, 0, b.width - 30, b.height));
  }
  std::shared_ptr<Label> label_;
  bool grouped_ = false;
  bool header_ = true;
};

}  // namespace

TableView::TableView(const Rect& frame, TableViewStyle style) : ScrollView(frame), style_(style) {
  setBackgroundColor(style == TableViewStyle::Grouped ? Color::rgb255(239, 239, 244)
                                                      : Color::white(1));
  setAlwaysBounceVertical(true);
  if (style == TableViewStyle::Grouped) {
    // In a grouped table these heights serve sections without a title; titled ones get larger
    // fixed defaults in defaultHeaderHeight and defaultFooterHeight.
    sectionHeaderHeight_ = 10;
    sectionFooterHeight_ = 10;
  }
}

TableView::~TableView() = default;

void TableView::setDataSource(std::weak_ptr<TableViewDataSource> dataSource) {
  dataSource_ = std::move(dataSource);
  // The new source is not asked here. The next ensureCounts does that, at the latest during
  // layout.
  countsValid_ = false;
  invalidateGeometry();
}

void TableView::setDelegate(std::weak_ptr<TableViewDelegate> delegate) {
  delegate_ = delegate;
  // The base class keeps its own delegate pointer for scrolling, so the same object is stored
  // twice. The cast works on shared pointers, hence the lock; an expired delegate leaves the base
  // with none.
  auto strong = delegate.lock();
  ScrollView::setDelegate(
      std::weak_ptr<ScrollViewDelegate>(std::static_pointer_cast<ScrollViewDelegate>(strong)));
  invalidateGeometry();
}

void TableView::setRowHeight(double h) {
  rowHeight_ = h;
  invalidateGeometry();
}
void TableView::setSectionHeaderHeight(double h) {
  sectionHeaderHeight_ = h;
  invalidateGeometry();
}
void TableView::setSectionFooterHeight(double h) {
  sectionFooterHeight_ = h;
  invalidateGeometry();
}

// The view's own frame height decides how much room ensureGeometry reserves above the first
// section, so give the view its height beforehand. Its width and position are set in
// layoutSubviews.
void TableView::setTableHeaderView(std::shared_ptr<View> view) {
  if (tableHeaderView_ && tableHeaderView_ != view) tableHeaderView_->removeFromSuperview();
  tableHeaderView_ = std::move(view);
  if (tableHeaderView_) addSubview(tableHeaderView_);
  invalidateGeometry();
}

void TableView::setTableFooterView(std::shared_ptr<View> view) {
  if (tableFooterView_ && tableFooterView_ != view) tableFooterView_->removeFromSuperview();
  tableFooterView_ = std::move(view);
  if (tableFooterView_) addSubview(tableFooterView_);
  invalidateGeometry();
}

void TableView::setBackgroundView(std::shared_ptr<View> view) {
  if (backgroundView_) backgroundView_->removeFromSuperview();
  backgroundView_ = std::move(view);
  // Index 0 puts it behind the other subviews. layoutCells relies on this when it inserts cells at
  // index 1 while a background exists.
  if (backgroundView_) insertSubviewAtIndex(backgroundView_, 0);
  setNeedsLayout();
}

void TableView::setSeparatorStyle(TableViewCellSeparatorStyle style) {
  separatorStyle_ = style;
  for (auto& [ip, cell] : visible_) cell->setNeedsLayout();
}

void TableView::setSeparatorColor(const Color& color) {
  separatorColor_ = color;
  for (auto& [ip, cell] : visible_) cell->setNeedsLayout();
}

EdgeInsets TableView::separatorInset() const {
  // An inset set on this table wins, then the one from Appearance, then the built-in default.
  if (separatorInset_) return *separatorInset_;
  return Appearance::resolve(Appearance::Kind::TableView, *this)
      .separatorInset.value_or(EdgeInsets{0, 15, 0, 0});
}

void TableView::setSeparatorInset(const EdgeInsets& insets) {
  separatorInset_ = insets;
  for (auto& [ip, cell] : visible_) cell->setNeedsLayout();
}

void TableView::setEditingAnimated(bool editing, bool animated) {
  (void)animated;
  // This must come before editing_ changes, because endSwipeToDelete reads the old mode to decide
  // whether the delegate is told that editing the row ended.
  endSwipeToDelete();
  editing_ = editing;
  for (auto& [ip, cell] : visible_) configureEditing(*cell, ip);
  setNeedsLayout();
}

// Puts one cell into the table's editing mode. A row that cannot be edited still enters the mode
// but shows no control. Without a data source rows count as editable, and without a delegate their
// style is Delete. layoutCells calls this for new cells too, so rows scrolled in match the others.
void TableView::configureEditing(TableViewCell& cell, const IndexPath& ip) {
  bool control = false;
  if (editing_) {
    auto ds = dataSource_.lock();
    auto d = delegate_.lock();
    const bool canEdit = !ds || ds->tableViewCanEditRowAtIndexPath(*this, ip);
    const auto style = d ? d->tableViewEditingStyleForRowAtIndexPath(*this, ip)
                         : TableViewCellEditingStyle::Delete;
    control = canEdit && style != TableViewCellEditingStyle::None;
  }
  cell.setEditingAnimated(editing_, false);
  cell.setShowsEditingControl(control);
}

// Counts and geometry ----------------------------------------------------------

void TableView::ensureCounts() {
  if (countsValid_) return;
  // The flag is set before the data source is called, so a data source that asks the table for its
  // counts while answering does not start a second round.
  countsValid_ = true;
  rowCounts_.clear();
  auto ds = dataSource_.lock();
  if (!ds) return;
  // Negative answers are treated as 0, here and for the rows.
  const int sections = std::max(0, ds->numberOfSectionsInTableView(*this));
  for (int s = 0; s < sections; ++s) {
    rowCounts_.push_back(std::max(0, ds->tableViewNumberOfRowsInSection(*this, s)));
  }
}

void TableView::invalidateGeometry() {
  geometryValid_ = false;
  setNeedsLayout();
}

double TableView::defaultHeaderHeight(int section, bool titled) const {
  // In a plain table a section without a title gets no header space. In a grouped one a title
  // gives 44; without it the first section gets 35 and later ones sectionHeaderHeight_.
  if (style_ == TableViewStyle::Plain) return titled ? sectionHeaderHeight_ : 0;
  if (titled) return 44;
  return section == 0 ? 35 : sectionHeaderHeight_;
}

double TableView::defaultFooterHeight(int section, bool titled) const {
  (void)section;
  if (style_ == TableViewStyle::Plain) return titled ? sectionFooterHeight_ : 0;
  return titled ? 38 : sectionFooterHeight_;
}

// Turns counts and heights into offsets. Section tops are in content coordinates and row tops are
// relative to their section. With a table header of 50 and one section with a header of 20, two
// rows of 44 and no footer, top is 50, rowTops is {20, 64}, the section height is 108 and the
// content height 158.
void TableView::ensureGeometry() {
  ensureCounts();
  if (geometryValid_) return;
  // Marked valid before the delegate is called, so a delegate that asks the table for a rectangle
  // while giving heights does not restart this calculation.
  geometryValid_ = true;
  auto ds = dataSource_.lock();
  auto d = delegate_.lock();
  geometry_.assign(rowCounts_.size(), {});
  double y = tableHeaderView_ ? tableHeaderView_->frame().height : 0;
  for (std::size_t s = 0; s < rowCounts_.size(); ++s) {
    const int section = static_cast<int>(s);
    SectionGeometry& g = geometry_[s];
    g.top = y;
    // When the data source has no title, the delegate is asked for a view just to learn whether
    // there is one. That callback therefore runs here for sections outside the visible area too,
    // and again in makeSectionView when the header is shown.
    const bool headerTitled = (ds && ds->tableViewTitleForHeaderInSection(*this, section)) ||
                              (d && d->tableViewViewForHeaderInSection(*this, section) != nullptr);
    const bool footerTitled = ds && ds->tableViewTitleForFooterInSection(*this, section);
    std::optional<double> h =
        d ? d->tableViewHeightForHeaderInSection(*this, section) : std::nullopt;
    // In grouped tables an explicit 0 means "the default", as on the platform.
    if (h && !(style_ == TableViewStyle::Grouped && *h == 0))
      g.header = std::max(0.0, *h);
    else
      g.header = defaultHeaderHeight(section, headerTitled);
    double rowY = g.header;
    for (int r = 0; r < rowCounts_[s]; ++r) {
      const auto rh = d ? d->tableViewHeightForRowAtIndexPath(*this, {section, r}) : std::nullopt;
      // The delegate's height wins over rowHeight_, and negative heights become 0, which keeps
      // rowTops in ascending order for the binary searches below.
      const double height = std::max(0.0, rh.value_or(rowHeight_));
      g.rowTops.push_back(rowY);
      g.rowHeights.push_back(height);
      rowY += height;
    }
    std::optional<double> f =
        d ? d->tableViewHeightForFooterInSection(*this, section) : std::nullopt;
    if (f && !(style_ == TableViewStyle::Grouped && *f == 0))
      g.footer = std::max(0.0, *f);
    else
      g.footer = defaultFooterHeight(section, footerTitled);
    g.height = rowY + g.footer;
    y += g.height;
  }
  if (tableFooterView_) y += tableFooterView_->frame().height;
  contentHeight_ = y;
  setContentSize({bounds().width, contentHeight_});
}

int TableView::numberOfSections() {
  ensureCounts();
  return static_cast<int>(rowCounts_.size());
}

int TableView::numberOfRowsInSection(int section) {
  ensureCounts();
  if (section < 0 || section >= static_cast<int>(rowCounts_.size())) return 0;
  return rowCounts_[static_cast<std::size_t>(section)];
}

Rect TableView::rectForRowAtIndexPath(const IndexPath& ip) {
  ensureGeometry();
  if (ip.section < 0 || ip.section >= static_cast<int>(geometry_.size())) return {};
  const auto& g = geometry_[static_cast<std::size_t>(ip.section)];
  if (ip.row < 0 || ip.row >= static_cast<int>(g.rowTops.size())) return {};
  const auto r = static_cast<std::size_t>(ip.row);
  // Row tops are relative to their section, so the section's top is added to get content
  // coordinates.
  return {0, g.top + g.rowTops[r], bounds().width, g.rowHeights[r]};
}

Rect TableView::rectForSection(int section) {
  ensureGeometry();
  if (section < 0 || section >= static_cast<int>(geometry_.size())) return {};
  const auto& g = geometry_[static_cast<std::size_t>(section)];
  return {0, g.top, bounds().width, g.height};
}

Rect TableView::rectForHeaderInSection(int section) {
  ensureGeometry();
  if (section < 0 || section >= static_cast<int>(geometry_.size())) return {};
  const auto& g = geometry_[static_cast<std::size_t>(section)];
  return {0, g.top, bounds().width, g.header};
}

Rect TableView::rectForFooterInSection(int section) {
  ensureGeometry();
  if (section < 0 || section >= static_cast<int>(geometry_.size())) return {};
  const auto& g = geometry_[static_cast<std::size_t>(section)];
  return {0, g.top + g.height - g.footer, bounds().width, g.footer};
}

// Finds the row under a point with two binary searches, first for the section and then for the
// row. Each finds the first start beyond the point and steps back one. With a section top of 50
// and row tops {20, 64}, y = 120 is 70 inside the section and gives row 1. The x coordinate plays
// no part.
std::optional<IndexPath> TableView::rowAtContentPoint(const Point& p) {
  ensureGeometry();
  auto it = std::upper_bound(geometry_.begin(), geometry_.end(), p.y,
                             [](double y, const SectionGeometry& g) { return y < g.top; });
  if (it == geometry_.begin()) return std::nullopt;
  --it;
  const int section = static_cast<int>(it - geometry_.begin());
  const double local = p.y - it->top;
  auto rt = std::upper_bound(it->rowTops.begin(), it->rowTops.end(), local);
  // The point lies in the section header, above the first row, or the section has no rows.
  if (rt == it->rowTops.begin()) return std::nullopt;
  --rt;
  const auto r = static_cast<std::size_t>(rt - it->rowTops.begin());
  // Past the end of the last row lies the footer, which belongs to no row.
  if (local >= it->rowTops[r] + it->rowHeights[r]) return std::nullopt;
  return IndexPath{section, static_cast<int>(r)};
}

std::optional<IndexPath> TableView::indexPathForRowAtPoint(const Point& point) {
  return rowAtContentPoint(point);
}

std::vector<IndexPath> TableView::indexPathsForRowsInRect(const Rect& rect) {
  ensureGeometry();
  std::vector<IndexPath> out;
  for (std::size_t s = 0; s < geometry_.size(); ++s) {
    const auto& g = geometry_[s];
    if (g.top > rect.maxY() || g.top + g.height < rect.y) continue;
    // Rows are in order: start at the last row that begins above the rectangle.
    auto first = std::upper_bound(g.rowTops.begin(), g.rowTops.end(), rect.y - g.top);
    if (first != g.rowTops.begin()) --first;
    for (auto r = static_cast<std::size_t>(first - g.rowTops.begin()); r < g.rowTops.size(); ++r) {
      if (g.top + g.rowTops[r] >= rect.maxY()) break;
      const double top = g.top + g.rowTops[r];
      const double bottom = top + g.rowHeights[r];
      // Rows that merely touch an edge are left out, and so are rows of height 0. With rows of 44
      // from the top, a rectangle from 44 to 132 gives rows 1 and 2.
      if (bottom > rect.y && top < rect.maxY() && g.rowHeights[r] > 0) {
        out.push_back({static_cast<int>(s), static_cast<int>(r)});
      }
    }
  }
  return out;
}

// Cells ----------------------------------------------------------------------

void TableView::registerCellFactoryForReuseIdentifier(CellFactory factory,
                                                      const std::string& identifier) {
  factories_[identifier] = std::move(factory);
}

void TableView::registerNibForCellReuseIdentifier(const std::string& nibName,
                                                  const std::string& identifier) {
  // The name is captured by value because the factory outlives this call. The identifier passed to
  // the factory is ignored.
  factories_[identifier] = [nibName](const std::string&) {
    return Nib::loadFirst<TableViewCell>(nibName, nullptr);
  };
}

std::shared_ptr<TableViewCell> TableView::dequeueReusableCellWithIdentifier(
    const std::string& identifier) {
  auto it = reusePool_.find(identifier);
  // Null tells the caller to make a cell itself; registered factories are not tried here.
  if (it == reusePool_.end() || it->second.empty()) return nullptr;
  auto cell = it->second.back();
  it->second.pop_back();
  cell->prepareForReuse();
  return cell;
}

std::shared_ptr<TableViewCell> TableView::dequeueReusableCellWithIdentifierForIndexPath(
    const std::string& identifier, const IndexPath& indexPath) {
  (void)indexPath;
  // Tries a queued cell, then the registered factory, then a plain cell with a logged error, so
  // the caller gets a cell in each case. A factory that returns null also ends in the plain cell.
  if (auto cell = dequeueReusableCellWithIdentifier(identifier)) return cell;
  if (auto f = factories_.find(identifier); f != factories_.end() && f->second) {
    if (auto cell = f->second(identifier)) return cell;
  }
  base::logError("ui") << "no cell registered for reuse identifier " << identifier;
  return std::make_shared<TableViewCell>(TableViewCellStyle::Default, identifier);
}

void TableView::enqueue(const std::shared_ptr<TableViewCell>& cell) {
  if (!cell) return;
  if (cell->superview() == this) cell->removeFromSuperview();
  // Without an identifier no dequeue call would ask for the cell, so it is taken off the screen
  // but not queued.
  if (cell->reuseIdentifier().empty()) return;
  // A data source that never dequeues would fill the queue: it keeps a screenful.
  auto& pool = reusePool_[cell->reuseIdentifier()];
  if (pool.size() < kMaxQueuedCells) pool.push_back(cell);
}

void TableView::dropAllCells() {
  auto d = delegate_.lock();
  // The cells are moved out first, so delegate callbacks see a table without visible cells and
  // cannot disturb the loop. The explicit clear is needed because a moved-from map has no
  // guaranteed content.
  auto cells = std::move(visible_);
  visible_.clear();
  for (auto& [ip, cell] : cells) {
    if (d) d->tableViewDidEndDisplayingCellForRowAtIndexPath(*this, *cell, ip);
    enqueue(cell);
  }
  for (auto& [s, v] : headerViews_) v->removeFromSuperview();
  for (auto& [s, v] : footerViews_) v->removeFromSuperview();
  headerViews_.clear();
  footerViews_.clear();
}

std::shared_ptr<TableViewCell> TableView::cellForRowAtIndexPath(const IndexPath& ip) {
  // Pending layout runs first, so a row that has just come into view has its cell. A row outside
  // the bounds gives null.
  layoutIfNeeded();
  auto it = visible_.find(ip);
  return it == visible_.end() ? nullptr : it->second;
}

std::optional<IndexPath> TableView::indexPathForCell(const TableViewCell& cell) {
  // Compares identity, not content, and knows only cells now in visible_; queued ones give no
  // result.
  for (auto& [ip, c] : visible_) {
    if (c.get() == &cell) return ip;
  }
  return std::nullopt;
}

std::vector<std::shared_ptr<TableViewCell>> TableView::visibleCells() {
  layoutIfNeeded();
  std::vector<std::shared_ptr<TableViewCell>> out;
  for (auto& [ip, c] : visible_) out.push_back(c);
  return out;
}

std::vector<IndexPath> TableView::indexPathsForVisibleRows() {
  layoutIfNeeded();
  std::vector<IndexPath> out;
  for (auto& [ip, c] : visible_) out.push_back(ip);
  return out;
}

std::shared_ptr<View> TableView::headerViewForSection(int section) {
  layoutIfNeeded();
  auto it = headerViews_.find(section);
  return it == headerViews_.end() ? nullptr : it->second;
}

std::shared_ptr<View> TableView::footerViewForSection(int section) {
  layoutIfNeeded();
  auto it = footerViews_.find(section);
  return it == footerViews_.end() ? nullptr : it->second;
}

std::shared_ptr<View> TableView::makeSectionView(int section, bool header) {
  auto ds = dataSource_.lock();
  auto d = delegate_.lock();
  if (d) {
    // A view from the delegate takes precedence over a title from the data source. With neither,
    // the section has no view and null is returned.
    if (auto v = header ? d->tableViewViewForHeaderInSection(*this, section)
                        : d->tableViewViewForFooterInSection(*this, section)) {
      return v;
    }
  }
  if (!ds) return nullptr;
  auto title = header ? ds->tableViewTitleForHeaderInSection(*this, section)
                      : ds->tableViewTitleForFooterInSection(*this, section);
  if (!title) return nullptr;
  return std::make_shared<SectionTitleView>(*title, style_, header);
}

// Layout ---------------------------------------------------------------------

void TableView::layoutSubviews() {
  // Layout calls the data source and the delegate, which may call methods such as
  // cellForRowAtIndexPath that lay out again. The flag makes such a nested call return at once.
  if (inLayout_) return;
  inLayout_ = true;
  ensureGeometry();
  // The width may have changed since the geometry was built. The content size follows it here
  // without asking for heights again.
  if (contentSize().width != bounds().width) setContentSize({bounds().width, contentHeight_});
  const double w = bounds().width;
  // The origin of the bounds moves with scrolling, so giving the background the same frame keeps
  // it in place behind the moving rows.
  if (backgroundView_) backgroundView_->setFrame(bounds());
  if (tableHeaderView_) {
    tableHeaderView_->setFrame(Rect(0, 0, w, tableHeaderView_->frame().height));
  }
  if (tableFooterView_) {
    tableFooterView_->setFrame(Rect(0, contentHeight_ - tableFooterView_->frame().height, w,
                                    tableFooterView_->frame().height));
  }
  layoutCells();
  inLayout_ = false;
}

// Brings the cells and section views in line with the bounds in three steps: recycle rows that
// left, place or request rows that are in view, then do the same for headers and footers. Cells
// and section views that stay in view are kept and just get a new frame.
void TableView::layoutCells() {
  auto ds = dataSource_.lock();
  auto d = delegate_.lock();
  const Rect visibleRect = bounds();
  std::set<IndexPath> wanted;
  for (const auto& ip : indexPathsForRowsInRect(visibleRect)) wanted.insert(ip);
  // Cells that left the view go back to the queue first, so that the rows
  // coming in can reuse them.
  for (auto it = visible_.begin(); it != visible_.end();) {
    if (!wanted.count(it->first)) {
      auto cell = it->second;
      const IndexPath ip = it->first;
      // The entry is erased before the delegate is told, so a lookup from the callback no longer
      // finds the row.
      it = visible_.erase(it);
      if (d) d->tableViewDidEndDisplayingCellForRowAtIndexPath(*this, *cell, ip);
      enqueue(cell);
    } else {
      ++it;
    }
  }
  for (const auto& ip : wanted) {
    std::shared_ptr<TableViewCell> cell;
    bool fresh = false;
    if (auto it = visible_.find(ip); it != visible_.end()) {
      cell = it->second;
    } else if (ds) {
      cell = ds->tableViewCellForRowAtIndexPath(*this, ip);
      if (!cell) {
        base::logError("ui") << "the data source gave no cell for row " << ip.row << " of section "
                             << ip.section << "; showing an empty one";
        cell = std::make_shared<TableViewCell>();
      }
      fresh = true;
    }
    // Without a data source, a row that has no cell yet is skipped.
    if (!cell) continue;
    cell->setFrame(rectForRowAtIndexPath(ip));
    if (fresh) {
      // The cell is entered before the delegate hears of it, so indexPathForCell already works
      // inside the willDisplay callback. Selection and editing state are set here because a reused
      // cell may still carry those of another row.
      visible_[ip] = cell;
      cell->setSelectedAnimated(selected_.count(ip) > 0, false);
      configureEditing(*cell, ip);
      if (d) d->tableViewWillDisplayCellForRowAtIndexPath(*this, *cell, ip);
      // Cells lie below the section headers and footers.
      std::size_t index = backgroundView_ ? 1 : 0;
      insertSubviewAtIndex(cell, index);
    }
  }
  // Section headers and footers in view.
  std::set<int> headers, footers;
  // The frames come straight from the geometry, so headers and footers scroll with their rows in
  // both table styles and are not pinned to an edge.
  for (std::size_t s = 0; s < geometry_.size(); ++s) {
    const int section = static_cast<int>(s);
    const Rect hr = rectForHeaderInSection(section);
    if (hr.height > 0 && hr.maxY() > visibleRect.y && hr.y < visibleRect.maxY()) {
      headers.insert(section);
      // The lookup creates an empty slot if there was none. It stays null when makeSectionView has
      // nothing to give, and the loops below remove it.
      auto& v = headerViews_[section];
      if (!v) v = makeSectionView(section, true);
      if (v) {
        v->setFrame(hr);
        if (v->superview() != this) addSubview(v);
      }
    }
    const Rect fr = rectForFooterInSection(section);
    if (fr.height > 0 && fr.maxY() > visibleRect.y && fr.y < visibleRect.maxY()) {
      footers.insert(section);
      auto& v = footerViews_[section];
      if (!v) v = makeSectionView(section, false);
      if (v) {
        v->setFrame(fr);
        if (v->superview() != this) addSubview(v);
      }
    }
  }
  for (auto it = headerViews_.begin(); it != headerViews_.end();) {
    // Null slots go as well as views out of sight, so the next layout asks for the missing view
    // again.
    if (!headers.count(it->first) || !it->second) {
      if (it->second) it->second->removeFromSuperview();
      it = headerViews_.erase(it);
    } else {
      ++it;
    }
  }
  for (auto it = footerViews_.begin(); it != footerViews_.end();) {
    if (!footers.count(it->first) || !it->second) {
      if (it->second) it->second->removeFromSuperview();
      it = footerViews_.erase(it);
    } else {
      ++it;
    }
  }
}

// Data -----------------------------------------------------------------------

void TableView::reloadData() {
  // The delete button has to close before the cells are dropped, since endSwipeToDelete finds its
  // cell through visible_.
  endSwipeToDelete();
  dropAllCells();
  countsValid_ = false;
  // Counts are fetched at once and not left to the next layout, because trimming the selection
  // needs them. The selection is kept by position, so it may now name a row with other content.
  ensureCounts();
  // Selected rows that no longer exist are forgotten.
  std::erase_if(selected_, [this](const IndexPath& ip) {
    return ip.section >= static_cast<int>(rowCounts_.size()) ||
           ip.row >= rowCounts_[static_cast<std::size_t>(ip.section)];
  });
  invalidateGeometry();
}

void TableView::beginUpdates() {
  // Calls nest; edits are collected in pending_ until the outermost endUpdates.
  ++updateDepth_;
}

void TableView::endUpdates() {
  // An endUpdates without a matching beginUpdates is ignored.
  if (updateDepth_ == 0) return;
  if (--updateDepth_ > 0) return;
  // The batch is taken out and pending_ reset before it is applied, so edits made from callbacks
  // do not mix with it.
  Update u = std::move(pending_);
  pending_ = {};
  if (u.any())
    applyUpdate(u, pendingAnimation_, "updates");
  else
    invalidateGeometry();  // heights may have changed
}

// Positions refer to the table before the update. Within a batch they are merged into pending_,
// where the set drops duplicates, and the animation given last applies to the whole batch.
void TableView::reloadRowsAtIndexPathsWithRowAnimation(const std::vector<IndexPath>& rows,
                                                       TableViewRowAnimation animation) {
  Update u;
  u.reloadedRows.insert(rows.begin(), rows.end());
  if (updateDepth_ > 0) {
    pending_.reloadedRows.insert(rows.begin(), rows.end());
    pendingAnimation_ = animation;
    return;
  }
  applyUpdate(u, animation, "reloadRows");
}

// Sections are numbered as before the update. A reloaded section may change its row count without
// being treated as inconsistent.
void TableView::reloadSectionsWithRowAnimation(const std::vector<int>& sections,
                                               TableViewRowAnimation animation) {
  Update u;
  u.reloadedSections.insert(sections.begin(), sections.end());
  if (updateDepth_ > 0) {
    pending_.reloadedSections.insert(sections.begin(), sections.end());
    pendingAnimation_ = animation;
    return;
  }
  applyUpdate(u, animation, "reloadSectionsWithRowAnimation");
}

// Positions refer to the table after the update, unlike those of deleted rows. With three rows,
// deleting row 0 and inserting row 2 in one batch moves old rows 1 and 2 to 0 and 1 and leaves row
// 2 as the new one.
void TableView::insertRowsAtIndexPathsWithRowAnimation(const std::vector<IndexPath>& rows,
                                                       TableViewRowAnimation animation) {
  Update u;
  u.insertedRows.insert(rows.begin(), rows.end());
  if (updateDepth_ > 0) {
    pending_.insertedRows.insert(rows.begin(), rows.end());
    pendingAnimation_ = animation;
    return;
  }
  applyUpdate(u, animation, "insertRows");
}

// Positions refer to the table before the update, whatever the order of calls inside a batch.
void TableView::deleteRowsAtIndexPathsWithRowAnimation(const std::vector<IndexPath>& rows,
                                                       TableViewRowAnimation animation) {
  Update u;
  u.deletedRows.insert(rows.begin(), rows.end());
  if (updateDepth_ > 0) {
    pending_.deletedRows.insert(rows.begin(), rows.end());
    pendingAnimation_ = animation;
    return;
  }
  applyUpdate(u, animation, "deleteRows");
}

// Sections are numbered as after the update, so applyUpdate skips these numbers when it places the
// surviving sections.
void TableView::insertSectionsWithRowAnimation(const std::vector<int>& sections,
                                               TableViewRowAnimation animation) {
  Update u;
  u.insertedSections.insert(sections.begin(), sections.end());
  if (updateDepth_ > 0) {
    pending_.insertedSections.insert(sections.begin(), sections.end());
    pendingAnimation_ = animation;
    return;
  }
  applyUpdate(u, animation, "insertSectionsWithRowAnimation");
}

// Sections are numbered as before the update. Their rows need not be listed as deleted, since
// applyUpdate maps no row of a deleted section.
void TableView::deleteSectionsWithRowAnimation(const std::vector<int>& sections,
                                               TableViewRowAnimation animation) {
  Update u;
  u.deletedSections.insert(sections.begin(), sections.end());
  if (updateDepth_ > 0) {
    pending_.deletedSections.insert(sections.begin(), sections.end());
    pendingAnimation_ = animation;
    return;
  }
  applyUpdate(u, animation, "deleteSectionsWithRowAnimation");
}

void TableView::recordRowAnimation(const char* name, TableViewRowAnimation animation) {
  // Without a current recorder nothing is recorded. The record describes the animation, with a
  // duration of 0 for None and 0.3 otherwise.
  if (auto* recorder = AnimationRecorder::current()) {
    AnimationRecord r;
    r.kind = AnimationRecord::Kind::TableRows;
    r.name = name;
    r.duration = animation == TableViewRowAnimation::None ? 0 : 0.3;
    r.rowAnimation = static_cast<int>(animation);
    r.changes.push_back({self<View>(), this, name});
    recorder->add(std::move(r));
  }
}

// Checks the edits against the data source, works out where the surviving rows go, and moves their
// cells and selection there. An edit that does not add up ends in a full reload. New frames and
// cells come with the next layout.
void TableView::applyUpdate(const Update& u, TableViewRowAnimation animation, const char* name) {
  // The old counts have to be those cached before the data changed. The new ones are asked for
  // separately below, and rowCounts_ keeps the old ones until the edit has been accepted.
  ensureCounts();
  const std::vector<int> oldCounts = rowCounts_;
  auto ds = dataSource_.lock();
  if (!ds) {
    reloadData();
    return;
  }
  auto keep = self<TableView>();
  const int oldSections = static_cast<int>(oldCounts.size());
  const int newSections = std::max(0, ds->numberOfSectionsInTableView(*this));
  std::vector<int> newCounts;
  for (int s = 0; s < newSections; ++s) {
    newCounts.push_back(std::max(0, ds->tableViewNumberOfRowsInSection(*this, s)));
  }

  // Old section -> new section (or -1), following deletions then insertions.
  std::vector<int> sectionMap(static_cast<std::size_t>(oldSections), -1);
  std::string problem;
  {
    // Survivors keep their order and fill the numbers that no insertion claims. With old sections
    // 0, 1 and 2, deleting 1 and inserting 0 gives three sections and the map {1, -1, 2}.
    std::vector<int> survivors;
    for (int s = 0; s < oldSections; ++s) {
      if (!u.deletedSections.count(s)) survivors.push_back(s);
    }
    const int expected = static_cast<int>(survivors.size() + u.insertedSections.size());
    if (expected != newSections) {
      problem =
          "section count " + std::to_string(newSections) + ", expected " + std::to_string(expected);
    } else {
      std::size_t next = 0;
      for (int ns = 0; ns < newSections && next < survivors.size(); ++ns) {
        if (u.insertedSections.count(ns)) continue;
        sectionMap[static_cast<std::size_t>(survivors[next++])] = ns;
      }
    }
  }
  // Rows of each surviving section.
  std::map<IndexPath, IndexPath> rowMap;
  if (problem.empty()) {
    for (int s = 0; s < oldSections && problem.empty(); ++s) {
      const int ns = sectionMap[static_cast<std::size_t>(s)];
      if (ns < 0) continue;
      const bool reloaded = u.reloadedSections.count(s) > 0;
      std::vector<int> survivors;
      // The same scheme for rows. In a section of four rows, deleting row 1 and inserting row 0
      // leaves 0, 2 and 3, which become 1, 2 and 3.
      for (int r = 0; r < oldCounts[static_cast<std::size_t>(s)]; ++r) {
        if (!u.deletedRows.count({s, r})) survivors.push_back(r);
      }
      int inserted = 0;
      for (const auto& ip : u.insertedRows) inserted += ip.section == ns ? 1 : 0;
      const int expected = static_cast<int>(survivors.size()) + inserted;
      // A reloaded section is exempt from the count check, because its content is asked for anew.
      if (!reloaded && expected != newCounts[static_cast<std::size_t>(ns)]) {
        problem = "section " + std::to_string(ns) + " has " +
                  std::to_string(newCounts[static_cast<std::size_t>(ns)]) + " rows, expected " +
                  std::to_string(expected);
        break;
      }
      // Its rows stay out of rowMap, so their cells are given back and their selection is dropped.
      if (reloaded) continue;
      std::size_t next = 0;
      for (int nr = 0; nr < newCounts[static_cast<std::size_t>(ns)] && next < survivors.size();
           ++nr) {
        if (u.insertedRows.count({ns, nr})) continue;
        const IndexPath from{s, survivors[next++]};
        // A reloaded row still takes up its place, so the rows after it map correctly, but it gets
        // no entry, which makes the next layout request a new cell.
        if (!u.reloadedRows.count(from)) rowMap[from] = IndexPath{ns, nr};
      }
    }
  }
  // The counting above looks only at rows that exist, so a deletion past the end would go
  // unnoticed without this test.
  for (const auto& ip : u.deletedRows) {
    if (problem.empty() &&
        (ip.section >= oldSections || ip.row >= oldCounts[static_cast<std::size_t>(ip.section)])) {
      problem = "deleted row out of range";
    }
  }
  if (!problem.empty()) {
    base::logError("ui") << "inconsistent table update (" << problem << "); reloading the table";
    reloadData();
    return;
  }
  // This must run while visible_ still has its old keys, because swipedRow_ holds a position from
  // before the update.
  endSwipeToDelete();
  // Move the cells of kept rows, give back the others.
  auto d = delegate_.lock();
  std::map<IndexPath, std::shared_ptr<TableViewCell>> moved;
  for (auto& [ip, cell] : visible_) {
    if (auto it = rowMap.find(ip); it != rowMap.end()) {
      // The cell moves to its new position without being requested again; the next layout sets its
      // frame.
      moved[it->second] = cell;
    } else {
      if (d) d->tableViewDidEndDisplayingCellForRowAtIndexPath(*this, *cell, ip);
      enqueue(cell);
    }
  }
  visible_ = std::move(moved);
  std::set<IndexPath> selected;
  for (const auto& ip : selected_) {
    // The selection follows its row to the new position. Rows that were deleted or reloaded lose
    // it.
    if (auto it = rowMap.find(ip); it != rowMap.end()) selected.insert(it->second);
  }
  selected_ = std::move(selected);
  // Section numbers and titles may have changed, so these views are not moved but made anew by the
  // next layout.
  for (auto& [s, v] : headerViews_) v->removeFromSuperview();
  for (auto& [s, v] : footerViews_) v->removeFromSuperview();
  headerViews_.clear();
  footerViews_.clear();
  // The counts already asked for are installed as valid, so the data source is not asked for them
  // again.
  rowCounts_ = std::move(newCounts);
  countsValid_ = true;
  invalidateGeometry();
  recordRowAnimation(name, animation);
}

// Selection and scrolling ----------------------------------------------------

void TableView::selectRowAtIndexPathAnimatedScrollPosition(const std::optional<IndexPath>& ip,
                                                           bool animated,
                                                           TableViewScrollPosition position) {
  if (!allowsMultipleSelection_) {
    // Loops over a copy, because deselecting erases from selected_. Without an index path this
    // clears a single selection, while in multiple selection mode nothing changes.
    for (const auto& old : std::set<IndexPath>(selected_)) {
      if (ip && old == *ip) continue;
      deselectRowAtIndexPathAnimated(old, animated);
    }
  }
  if (!ip) return;
  ensureCounts();
  if (ip->section < 0 || ip->section >= static_cast<int>(rowCounts_.size()) || ip->row < 0 ||
      ip->row >= rowCounts_[static_cast<std::size_t>(ip->section)]) {
    base::logError("ui") << "selecting a row that does not exist";
    return;
  }
  selected_.insert(*ip);
  // A row outside the view has no cell to update; layoutCells applies the selection when the cell
  // is made.
  if (auto it = visible_.find(*ip); it != visible_.end())
    it->second->setSelectedAnimated(true, animated);
  if (position != TableViewScrollPosition::None)
    scrollToRowAtIndexPathAtScrollPositionAnimated(*ip, position, animated);
}

void TableView::deselectRowAtIndexPathAnimated(const IndexPath& ip, bool animated) {
  selected_.erase(ip);
  if (auto it = visible_.find(ip); it != visible_.end())
    it->second->setSelectedAnimated(false, animated);
}

std::optional<IndexPath> TableView::indexPathForSelectedRow() const {
  if (selected_.empty()) return std::nullopt;
  // With several rows selected, this is the first in index path order, not the one selected last.
  return *selected_.begin();
}

std::vector<IndexPath> TableView::indexPathsForSelectedRows() const {
  return {selected_.begin(), selected_.end()};
}

void TableView::scrollToRowAtIndexPathAtScrollPositionAnimated(const IndexPath& ip,
                                                               TableViewScrollPosition position,
                                                               bool animated) {
  const Rect r = rectForRowAtIndexPath(ip);
  // A row that does not exist has an empty rectangle, so there is nowhere to scroll to. A row of
  // height 0 still has a width and passes.
  if (r.height <= 0 && r.width <= 0) return;
  const Rect b = bounds();
  const EdgeInsets in = contentInset();
  const double visibleTop = b.y + in.top;
  const double visibleHeight = b.height - in.top - in.bottom;
  double y = b.y;
  switch (position) {
    case TableViewScrollPosition::Top:
      // Insets cover part of the view, so the offset is reduced by the top one: a row at 880 under
      // an inset of 64 needs an offset of 816.
      y = r.y - in.top;
      break;
    case TableViewScrollPosition::Middle:
      y = r.midY() - in.top - visibleHeight / 2;
      break;
    case TableViewScrollPosition::Bottom:
      y = r.maxY() - in.top - visibleHeight;
      break;
    case TableViewScrollPosition::None:
      // Moves no further than needed: a row above the uncovered area goes to its top, one below
      // goes to its bottom, and a row already in view stays where it is.
      if (r.y < visibleTop)
        y = r.y - in.top;
      else if (r.maxY() > visibleTop + visibleHeight)
        y = r.maxY() - in.top - visibleHeight;
      break;
  }
  const Point lo = minimumContentOffset(), hi = maximumContentOffset();
  // Rows near either end cannot always reach the position asked for, so the offset is held to the
  // scrollable range.
  setContentOffsetAnimated({b.x, std::clamp(y, lo.y, hi.y)}, animated);
  layoutIfNeeded();
}

// User actions -----------------------------------------------------------------

void TableView::userSelectRowAtIndexPath(const IndexPath& ip) {
  if (!allowsSelection_ || (editing_ && !allowsSelectionDuringEditing_)) return;
  auto keep = self<TableView>();
  auto d = delegate_.lock();
  std::optional<IndexPath> target = ip;
  // The delegate may answer with another row, which is then selected instead, or with nothing,
  // which cancels the tap.
  if (d) target = d->tableViewWillSelectRowAtIndexPath(*this, ip);
  if (!target) return;
  // In multiple selection mode a tap on a selected row takes the selection away, unless the
  // delegate refuses by returning nothing.
  if (allowsMultipleSelection_ && selected_.count(*target)) {
    std::optional<IndexPath> off = *target;
    if (d) off = d->tableViewWillDeselectRowAtIndexPath(*this, *target);
    if (off) {
      deselectRowAtIndexPathAnimated(*off, true);
      if (d) d->tableViewDidDeselectRowAtIndexPath(*this, *off);
    }
    return;
  }
  if (!allowsMultipleSelection_) {
    for (const auto& old : std::set<IndexPath>(selected_)) {
      if (old == *target) continue;
      std::optional<IndexPath> off = old;
      if (d) off = d->tableViewWillDeselectRowAtIndexPath(*this, old);
      // The delegate can keep an old row selected by returning nothing, even in single selection
      // mode.
      if (!off) continue;
      deselectRowAtIndexPathAnimated(*off, false);
      if (d) d->tableViewDidDeselectRowAtIndexPath(*this, *off);
    }
  }
  selected_.insert(*target);
  if (auto it = visible_.find(*target); it != visible_.end())
    it->second->setSelectedAnimated(true, false);
  // This is also sent when the tapped row was already selected in single selection mode.
  if (d) d->tableViewDidSelectRowAtIndexPath(*this, *target);
}

void TableView::userTappedAccessoryButton(const IndexPath& ip) {
  auto keep = self<TableView>();
  if (auto d = delegate_.lock()) d->tableViewAccessoryButtonTappedForRowWithIndexPath(*this, ip);
}

bool TableView::userSwipedToDeleteRow(const IndexPath& ip) {
  auto keep = self<TableView>();
  if (editing_ && !swipedRow_) return false;
  auto ds = dataSource_.lock();
  auto d = delegate_.lock();
  if (!ds || !ds->tableViewCanEditRowAtIndexPath(*this, ip)) return false;
  const auto style =
      d ? d->tableViewEditingStyleForRowAtIndexPath(*this, ip) : TableViewCellEditingStyle::Delete;
  if (style != TableViewCellEditingStyle::Delete) return false;
  // Closes a button open on another row first, so that just one is shown and that row's end is
  // reported before this row's beginning.
  endSwipeToDelete();
  if (d) d->tableViewWillBeginEditingRowAtIndexPath(*this, ip);
  swipedRow_ = ip;
  std::string title = "Delete";
  if (d) {
    if (auto t = d->tableViewTitleForDeleteConfirmationButtonForRowAtIndexPath(*this, ip))
      title = *t;
  }
  // Outside the view there is no cell to show the button on, but the row is still remembered in
  // swipedRow_.
  if (auto cell = cellForRowAtIndexPath(ip)) cell->showDeleteConfirmation(title);
  return true;
}

void TableView::userTappedEditingControl(const IndexPath& ip) {
  auto keep = self<TableView>();
  auto d = delegate_.lock();
  const auto style =
      d ? d->tableViewEditingStyleForRowAtIndexPath(*this, ip) : TableViewCellEditingStyle::Delete;
  // An insertion is committed at once. A deletion just opens the confirmation button, and
  // userTappedDeleteConfirmation commits it later.
  if (style == TableViewCellEditingStyle::Insert) {
    if (auto ds = dataSource_.lock()) {
      ds->tableViewCommitEditingStyleForRowAtIndexPath(*this, TableViewCellEditingStyle::Insert,
                                                       ip);
    }
    return;
  }
  if (style != TableViewCellEditingStyle::Delete) return;
  std::string title = "Delete";
  if (d) {
    if (auto t = d->tableViewTitleForDeleteConfirmationButtonForRowAtIndexPath(*this, ip))
      title = *t;
  }
  endSwipeToDelete();
  swipedRow_ = ip;
  if (auto cell = cellForRowAtIndexPath(ip)) cell->showDeleteConfirmation(title);
}

void TableView::userTappedDeleteConfirmation(const IndexPath& ip) {
  auto keep = self<TableView>();
  if (auto cell = cellForRowAtIndexPath(ip)) cell->hideDeleteConfirmation();
  // Remembered before the reset. The end of editing is reported only outside editing mode,
  // matching the willBeginEditing call that a swipe sent.
  const bool swiped = swipedRow_ && !editing_;
  // Cleared before the commit, because a data source that deletes the row there reaches
  // endSwipeToDelete through applyUpdate, which would otherwise report the end a second time.
  swipedRow_.reset();
  if (auto ds = dataSource_.lock()) {
    ds->tableViewCommitEditingStyleForRowAtIndexPath(*this, TableViewCellEditingStyle::Delete, ip);
  }
  if (swiped) {
    if (auto d = delegate_.lock()) d->tableViewDidEndEditingRowAtIndexPath(*this, ip);
  }
}

void TableView::endSwipeToDelete() {
  if (!swipedRow_) return;
  const IndexPath ip = *swipedRow_;
  // Cleared before the delegate is called, so a callback that leads back here finds nothing open
  // and the end is reported once.
  swipedRow_.reset();
  if (auto it = visible_.find(ip); it != visible_.end()) it->second->hideDeleteConfirmation();
  if (!editing_) {
    if (auto d = delegate_.lock()) d->tableViewDidEndEditingRowAtIndexPath(*this, ip);
  }
}

void TableView::touchesBegan(const Touches& touches) {
  if (touches.empty()) return;
  // The row is remembered even when it gets no highlight, since touchesEnded needs it to recognize
  // a tap.
  touchedRow_ = rowAtContentPoint(touches.front()->locationInView(this));
  if (!touchedRow_ || swipedRow_) return;
  auto d = delegate_.lock();
  if (d && !d->tableViewShouldHighlightRowAtIndexPath(*this, *touchedRow_)) return;
  if (!allowsSelection_ || (editing_ && !allowsSelectionDuringEditing_)) return;
  if (auto it = visible_.find(*touchedRow_); it != visible_.end()) {
    it->second->setHighlightedAnimated(true, false);
  }
}

void TableView::touchesMoved(const Touches& touches) {
  (void)touches;
}

void TableView::touchesEnded(const Touches& touches) {
  auto keep = self<TableView>();
  // Copied and cleared first, so a touch or reload started from a callback begins without the old
  // row.
  const auto row = touchedRow_;
  touchedRow_.reset();
  if (row) {
    if (auto it = visible_.find(*row); it != visible_.end())
      it->second->setHighlightedAnimated(false, false);
  }
  // A tap while a delete button shows only closes it.
  if (swipedRow_) {
    endSwipeToDelete();
    return;
  }
  if (touches.empty() || !row) return;
  // A tap counts only if the finger lifts on the row where it came down. Lifting on a header, a
  // footer or another row selects nothing.
  if (rowAtContentPoint(touches.front()->locationInView(this)) != row) return;
  userSelectRowAtIndexPath(*row);
}

void TableView::touchesCancelled(const Touches& touches) {
  (void)touches;
  // A cancelled touch removes the highlight but selects nothing, and an open delete button stays
  // open.
  if (touchedRow_) {
    if (auto it = visible_.find(*touchedRow_); it != visible_.end()) {
      it->second->setHighlightedAnimated(false, false);
    }
  }
  touchedRow_.reset();
}

}  // namespace ui
