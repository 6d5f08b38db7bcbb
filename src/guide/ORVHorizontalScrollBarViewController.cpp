/*
 * Feeds a sideways-scrolling strip with tabs and columns built from arrays that a host delegate
 * supplies, and turns taps into calls to that host. A layout pass of the strip first asks for the
 * number of sections, which fetches the arrays anew; counts, widths and views are then answered
 * from those arrays. Taps and selection by index store a section and a column, both counted from
 * 1, and reload the strip so that the cells show the new highlight. Copies of the tabs, kept
 * outside the strip's scrolling content, are placed and removed as the strip reports sections
 * reaching an edge, and the positions it reports become the targets of taps on tabs.
 */
#include "guide/ORVHorizontalScrollBarViewController.h"

#include <numbers>

#include "guide/ORVGuideUser.h"
#include "guide/ORVHotelFilter.h"
#include "places/ORVMapObjectType.h"
#include "platform/ui/ImageNamed.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "shell/ORVLocalization.h"
#include "shell/ui/ORVUserInterfaceUtil.h"

namespace {

ui::Color darkGrey() {
  return ui::Color::white(1.0 / 3);
}

// The label of a tab: its title turned to read upwards.
constexpr int kTabLabelTag = -11;

}  // namespace

ORVHorizontalScrollBarViewController::ORVHorizontalScrollBarViewController() = default;

// The strip is handed out through horizontalScrollBar() and may outlive the controller, so it is
// left without a source or delegate. scroll_ is null when the view was never loaded.
ORVHorizontalScrollBarViewController::~ORVHorizontalScrollBarViewController() {
  if (scroll_) {
    scroll_->setDataSource({});
    scroll_->setScrollBarViewDelegate({});
  }
}

void ORVHorizontalScrollBarViewController::loadView() {
  auto root = std::make_shared<ui::View>(ui::Rect(0, 0, screenWidth_, kHeight));
  root->setBackgroundColor(ui::Color::white(1));
  root->setAutoresizingMask(ui::kAutoresizingFlexibleWidth);
  // The strip fills the root view, and its flexible width lets it follow when setScreenWidth()
  // resizes the root.
  scroll_ = std::make_shared<ORVHorizontalScrollBarView>(root->bounds());
  scroll_->setDataSource(self<ORVHorizontalScrollBarViewController>());
  scroll_->setScrollBarViewDelegate(self<ORVHorizontalScrollBarViewController>());
  scroll_->setAutoresizingMask(ui::kAutoresizingFlexibleWidth);
  scroll_->setShowsHorizontalScrollIndicator(false);
  scroll_->setShowsVerticalScrollIndicator(false);
  scroll_->setAlwaysBounceVertical(false);
  scroll_->setAlwaysBounceHorizontal(true);
  // The colour of the columns' background pattern ("cellbkg").
  scroll_->setBackgroundColor(ui::Color::white(0.95));
  root->addSubview(scroll_);
  setView(root);
}

// Before the view is loaded the width is just stored, and loadView() picks it up. Asking
// isViewLoaded() first keeps view() from loading it here.
void ORVHorizontalScrollBarViewController::setScreenWidth(double width) {
  screenWidth_ = width;
  if (!isViewLoaded()) return;
  ui::Rect f = view()->frame();
  f.width = width;
  view()->setFrame(f);
}

bool ORVHorizontalScrollBarViewController::hasSort() const {
  return sortArray_ && !sortArray_->empty();
}
bool ORVHorizontalScrollBarViewController::hasTypes() const {
  return typeArray_ && !typeArray_->empty();
}
bool ORVHorizontalScrollBarViewController::hasFriends() const {
  return friendArray_ && !friendArray_->empty();
}
bool ORVHorizontalScrollBarViewController::hasHotelFilters() const {
  return hotelFilterArray_ && !hotelFilterArray_->empty();
}

// Columns count from 1 and the array from 0, so stored column 3 gives index 2. A cleared selection
// has column 0 and gives -1, as does a selected hotel filter, since hasTypes() is false then.
std::int64_t ORVHorizontalScrollBarViewController::selectedType() const {
  return selectedSection_ == 2 && hasTypes() && selectedColumn_ > 0 ? selectedColumn_ - 1 : -1;
}

// The index counts columns, so when an "All" column leads the section, 0 stands for it and not for
// the first friend.
std::int64_t ORVHorizontalScrollBarViewController::selectedFriend() const {
  return selectedSection_ == 3 && hasFriends() && selectedColumn_ > 0 ? selectedColumn_ - 1 : -1;
}

// Takes an index from 0 and stores it as a column from 1. The selection is stored before the host
// is told, so a host that reads selectedType() or selectedFriend() in the callback gets the new
// value.
void ORVHorizontalScrollBarViewController::selectColumn(std::int64_t section, std::int64_t index) {
  // Called for its side effect: it loads the view if needed, and scroll_ exists only after that.
  view();
  selectedSection_ = section;
  selectedColumn_ = index + 1;
  scroll_->setSelectedCellWithSectionAndColumn(static_cast<std::uint64_t>(section),
                                               static_cast<std::uint64_t>(index + 1));
  if (auto d = delegate_.lock()) {
    if (section == 2) {
      d->horizontalScrollBarTypeTappedSelected(index, true);
    } else {
      d->horizontalScrollBarFriendTappedSelected(index, true);
    }
  }
  // Comes last, so the cells made by the next pass reflect both the new selection and whatever the
  // host changed in its callback.
  scroll_->reloadData();
}

// typeArray_ is filled by refreshArrays() and not by this call, so a selection made before the
// strip has first asked for its sections does nothing.
void ORVHorizontalScrollBarViewController::setSelectedType(std::int64_t index) {
  if (!typeArray_ || index < 0 || index >= static_cast<std::int64_t>(typeArray_->size())) return;
  selectColumn(2, index);
}

void ORVHorizontalScrollBarViewController::setSelectedFriend(std::int64_t index) {
  if (!friendArray_ || index < 0) return;
  selectColumn(3, index);
}

void ORVHorizontalScrollBarViewController::setDefaultSectionSelection() {
  // A present sort array puts the Sort tab at place 0, and a non-empty type array puts the Type
  // tab at place 1, which is why entry 1 is the offset to use. That entry is 0 until the strip
  // reports a position for the tab. Stuck tabs are built with the help of scroll_, so their
  // presence also means that it exists.
  if (sortArray_ && sortArray_->size() >= 2 && typeArray_ && typeArray_->size() >= 2 &&
      overlayViews_.size() >= 2) {
    scroll_->setContentOffset(ui::Point(overlayOffsets_[1], 0));
  }
}

void ORVHorizontalScrollBarViewController::reloadData() {
  view();
  scroll_->setContentOffset(ui::Point(0, 0));
  // Sections and columns count from 1, so 0 matches no cell and nothing is highlighted.
  selectedSection_ = 0;
  selectedColumn_ = 0;
  scroll_->setDefaultSection(2);
  if (!firstStart_) {
    for (const auto& tab : overlayViews_) tab->removeFromSuperview();
    // Emptying this list is what makes the next refreshArrays() build the stuck tabs again, since
    // it does so just when the list is empty. The offsets and states are indexed by the same
    // places and must be cleared along with it.
    overlayViews_.clear();
    overlayOffsets_.clear();
    overlayStatus_.clear();
    scroll_->resetScrollbar();
  }
  scroll_->reloadData();
  firstStart_ = false;
}

// Finds the column's ordinal, its place in the strip's index paths, and then the subview that
// carries it as a tag. Returns null before the view is loaded.
std::shared_ptr<ui::View> ORVHorizontalScrollBarViewController::visibleColumn(
    std::int64_t section, std::int64_t column) const {
  if (!scroll_) return nullptr;
  const auto& paths = scroll_->indexPathsArray();
  for (std::size_t ordinal = 0; ordinal < paths.size(); ++ordinal) {
    if (paths[ordinal] !=
        ui::IndexPath::forRow(static_cast<int>(column), static_cast<int>(section))) {
      continue;
    }
    for (const auto& view : scroll_->subviews()) {
      if (view->tag() != static_cast<int>(ordinal)) continue;
      // Matching the tag is not enough, because tabs are tagged with their section's place and
      // these numbers overlap the ordinals: a tab and a column can both carry 1. The sort column
      // is a plain view like a tab, so it is known by holding the sort control; other columns are
      // known by their cell type.
      if (section == 1
              ? (sortControl_ && sortControl_->superview() == view.get())
              : std::dynamic_pointer_cast<ORVHorizontalScrollBarViewCell>(view) != nullptr) {
        return view;
      }
    }
  }
  return nullptr;
}

// --- Data source ------------------------------------------------------------------

void ORVHorizontalScrollBarViewController::refreshArrays() {
  const auto d = delegate_.lock();
  sortArray_ = d ? d->horizontalScrollBarGetSortBarFields() : std::nullopt;
  typeArray_ = d ? d->horizontalScrollBarGetTypes() : std::nullopt;
  // A host that does not offer hotel filters leaves the former array in place, while the other
  // arrays become empty optionals when there is no host.
  if (d && d->answersHorizontalScrollBarGetHotelFilters()) {
    hotelFilterArray_ = d->horizontalScrollBarGetHotelFilters();
  }
  friendArray_ = d ? d->horizontalScrollBarGetFriends() : std::nullopt;
  // Sort is counted whether or not there are sort fields, so the count runs from 1 to 4.
  usedSections_ = 1 + (hasTypes() ? 1 : 0) + (hasFriends() ? 1 : 0) + (hasHotelFilters() ? 1 : 0);
  // Must follow the array assignments, since the tabs are chosen by the column counts those arrays
  // give.
  if (overlayViews_.empty()) buildStuckTabs();
  // Fewer sections leave more room around the sort control. With types and friends the count is 3,
  // the padding 12, and the sort column 2 * 12 + 240 = 264 points wide.
  segmentedControlPadding_ = 42 - 10 * usedSections_;
}

std::int64_t ORVHorizontalScrollBarViewController::numberOfSectionsInTableView(
    ORVHorizontalScrollBarView&) {
  // Fetching here lets the counts, widths and views asked for afterwards rest on the same arrays.
  // The number of sections stays 3 even when some are empty; those report no columns, so Type
  // remains 2 and Friends 3.
  refreshArrays();
  return 3;
}

std::uint64_t ORVHorizontalScrollBarViewController::horizontalScrollBarViewNumberOfColumnsInSection(
    ORVHorizontalScrollBarView&, std::int64_t section) {
  switch (section) {
    case 1:
      return sortArray_ ? 1 : 0;
    case 2:
      // A type array that is present but empty gives 0 here and does not fall through to the hotel
      // filters. The cell method tests in the same order, and the two must agree.
      if (typeArray_) return typeArray_->size();
      return hotelFilterArray_ ? hotelFilterArray_->size() : 0;
    case 3: {
      if (!friendArray_) return 0;
      const auto d = delegate_.lock();
      return friendArray_->size() + (d && d->horizontalScrollBarShouldAddAllFriendsCell() ? 1 : 0);
    }
    default:
      return 0;
  }
}

std::shared_ptr<ui::View>
ORVHorizontalScrollBarViewController::horizontalScrollBarViewCellForColumnAtIndexPath(
    ORVHorizontalScrollBarView& bar, const ui::IndexPath& indexPath) {
  const std::int64_t section = indexPath.section;
  const std::int64_t column = indexPath.row;
  if (section == 1) {
    const double padding = static_cast<double>(segmentedControlPadding_);
    auto holder =
        std::make_shared<ui::View>(ui::Rect(0, 0, 2 * padding + kSortControlWidth, kHeight));
    holder->setBackgroundColor(ui::Color::clear());
    // A new control is made each time the sort column is asked for, replacing the one in
    // sortControl_. Its chosen segment would be lost, so it is restored below from
    // selectedSegmentedControlState_.
    sortControl_ =
        std::make_shared<ui::SegmentedControl>(sortArray_.value_or(std::vector<std::string>{}));
    sortControl_->setFrame(ui::Rect(padding, 15, kSortControlWidth, 35));
    // The controller owns the control, so an action holding the controller strongly would keep
    // both alive in a cycle.
    std::weak_ptr<ORVHorizontalScrollBarViewController> weak =
        self<ORVHorizontalScrollBarViewController>();
    sortControl_->addTargetActionForControlEvents(ui::makeAction("segmentedControllPressed:",
                                                                 [weak](ui::Object*) {
                                                                   if (auto s = weak.lock()) {
                                                                     s->segmentedControllPressed();
                                                                   }
                                                                 }),
                                                  ui::kControlEventValueChanged);
    if (selectedSegmentedControlState_ != -1) {
      sortControl_->setSelectedSegmentIndex(static_cast<int>(selectedSegmentedControlState_));
    }
    holder->addSubview(sortControl_);
    return holder;
  }
  if (section != 2 && section != 3) return nullptr;
  auto cell = bar.dequeueReusableColumnCell();
  // A pooled cell still carries the texts, images and highlight of its former column. Everything a
  // later branch may leave unset is cleared here, or an old selection frame could show on another
  // column.
  if (cell) {
    cell->titleLabel()->setText("");
    cell->titleLabel()->setTextColor(darkGrey());
    cell->columnImageView()->setImage(ui::Image());
    cell->overlayImageView()->setImage(ui::Image());
    cell->shadowImageView()->setImage(ui::Image());
  } else {
    cell = ORVHorizontalScrollBarViewCell::loadFromNib();
    cell->titleLabel()->setTextColor(darkGrey());
  }
  cell->setOpaque(true);
  cell->setBackgroundColor(ui::Color::clear());
  // Column 1 becomes index 0. A column of 0 would wrap to a huge unsigned value, which the size
  // checks below reject.
  const auto at = static_cast<std::size_t>(column - 1);
  if (section == 2) {
    if (typeArray_ && at < typeArray_->size()) {
      const auto& type = (*typeArray_)[at];
      cell->titleLabel()->setText(type ? type->nameLocalized() : "");
      cell->columnImageView()->setImage(ORVUserInterfaceUtil::categoryImageForCat(type.get()));
    } else if (!typeArray_ && hotelFilterArray_ && at < hotelFilterArray_->size()) {
      const auto& filter = (*hotelFilterArray_)[at];
      cell->titleLabel()->setText(filter ? filter->name : "");
      if (filter) cell->columnImageView()->setImage(filter->image);
    }
  } else {
    const auto d = delegate_.lock();
    const bool all = d && d->horizontalScrollBarShouldAddAllFriendsCell();
    if (all && column == 1) {
      cell->titleLabel()->setText(ORVLocalization::localizedString("All"));
      cell->columnImageView()->setImage(ui::imageNamed("avatar_all"));
    } else if (friendArray_) {
      // With the "All" column in front, column 2 is friend 0; without it, column 1 is.
      const std::size_t index = static_cast<std::size_t>(column - (all ? 2 : 1));
      if (index < friendArray_->size() && (*friendArray_)[index]) {
        const auto& user = *(*friendArray_)[index];
        cell->titleLabel()->setText(user.mainUser() ? ORVLocalization::localizedString("Me")
                                                    : user.name().value_or(""));
        cell->columnImageView()->setImage(user.userImage());
      }
    }
  }
  if (section == selectedSection_ && column == selectedColumn_) {
    cell->overlayImageView()->setImage(ui::imageNamed("cell_frame"));
    cell->titleLabel()->setTextColor(selectedTextColor());
  }
  return cell;
}

std::string ORVHorizontalScrollBarViewController::sectionTitle(std::int64_t section) {
  // A title from the host wins, even an empty one; the bar's own is used when the host returns no
  // value.
  if (const auto d = delegate_.lock()) {
    if (auto title = d->horizontalScrollBarGetTitleForHeaderInSection(section)) return *title;
  }
  static const char* const kTitles[] = {"Sort", "Type", "Friends"};
  return section >= 1 && section <= 3 ? ORVLocalization::localizedString(kTitles[section - 1]) : "";
}

// Finds the parts by their negative tags, which cannot clash with the tab's own tag, a place
// counted from 1. A missing part is skipped.
void ORVHorizontalScrollBarViewController::setTabLook(ui::View& tab, bool active) {
  if (auto background =
          std::dynamic_pointer_cast<ui::ImageView>(tab.viewWithTag(kTabBackgroundTag))) {
    background->setImage(ui::imageNamed(active ? "active_tab" : "inactive_tab_with_border"));
  }
  if (auto label = std::dynamic_pointer_cast<ui::Label>(tab.viewWithTag(kTabLabelTag))) {
    label->setTextColor(active ? selectedTextColor() : darkGrey());
  }
}

std::shared_ptr<ui::View> ORVHorizontalScrollBarViewController::makeTab(std::int64_t section,
                                                                        double width, bool active) {
  auto tab = std::make_shared<ui::View>(ui::Rect(0, 0, width, kHeight));
  auto background = std::make_shared<ui::ImageView>(ui::Rect(0, 0, kTabWidth, kHeight));
  background->setImage(ui::imageNamed("active_tab"));
  background->setTag(kTabBackgroundTag);
  tab->addSubview(background);
  // The label is laid out lying down, 66 by 20 points, and then turned a quarter about its centre.
  // Centred at (10, 33), it covers the upright 20 by 66 tab.
  auto label = std::make_shared<ui::Label>(ui::Rect(0, 0, kHeight, kTabWidth));
  label->setTextAlignment(ui::TextAlignment::Center);
  label->setFont(ui::Font::system(11));
  label->setBackgroundColor(ui::Color::clear());
  label->setText(sectionTitle(section));
  label->setTransform(ui::AffineTransform::rotation(-std::numbers::pi / 2));
  label->setCenter(ui::Point(kTabWidth / 2, kHeight / 2));
  label->setTag(kTabLabelTag);
  tab->addSubview(label);
  // Lies at a negative x, just left of the tab, so it falls on the content beside it.
  auto shadow = std::make_shared<ui::ImageView>(ui::Rect(-5, 0, 5, kHeight));
  shadow->setImage(ui::imageNamed("shadow_and_border"));
  tab->addSubview(shadow);
  setTabLook(*tab, active);
  // Stuck tabs take the inactive look's colour until they are shown.
  std::weak_ptr<ORVHorizontalScrollBarViewController> weak =
      self<ORVHorizontalScrollBarViewController>();
  // The tab holds its recognizer, so a strong capture would form a cycle. The tag is read at the
  // time of the tap because it is set after this method returns.
  std::weak_ptr<ui::View> weakTab = tab;
  tab->addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>(
      ui::makeAction("handleSingleTapOnHorizontalScrollBarSection:", [weak, weakTab](ui::Object*) {
        auto s = weak.lock();
        auto t = weakTab.lock();
        if (s && t) s->tabTapped(t->tag());
      })));
  return tab;
}

std::shared_ptr<ui::View>
ORVHorizontalScrollBarViewController::horizontalScrollBarViewCellHeaderViewForSection(
    ORVHorizontalScrollBarView&, std::int64_t section) {
  return makeTab(section, kTabWidth, true);
}

void ORVHorizontalScrollBarViewController::buildStuckTabs() {
  // A stuck tab for every section with columns (the column view's rule), so
  // the column view never asks for one that does not exist.
  for (std::int64_t section = 1; section <= 3; ++section) {
    overlayStatus_.push_back(0);
    if (horizontalScrollBarViewNumberOfColumnsInSection(*scroll_, section) == 0) continue;
    // The width given here lasts until the tab is first shown, when it gets a frame of kTabWidth.
    auto tab = makeTab(section, kStuckTabWidth, false);
    // The tag is the place among the non-empty sections plus one, and tabTapped() subtracts the
    // one again. With no sort column, the Type tab is first and gets tag 1.
    tab->setTag(static_cast<int>(overlayViews_.size()) + 1);
    overlayViews_.push_back(tab);
    overlayOffsets_.push_back(0.0);
  }
}

// --- Delegate -----------------------------------------------------------------------

double ORVHorizontalScrollBarViewController::horizontalScrollBarViewWidthForSectionHeaderAtSection(
    ORVHorizontalScrollBarView&, std::int64_t) {
  return kTabWidth;
}

double ORVHorizontalScrollBarViewController::horizontalScrollBarViewWidthForColumnAtIndexPath(
    ORVHorizontalScrollBarView&, const ui::IndexPath& indexPath) {
  if (indexPath.section == 1) {
    // Must equal the width of the holder made for the sort column, which uses the same formula.
    return 2 * static_cast<double>(segmentedControlPadding_) + kSortControlWidth;
  }
  return kColumnWidth;
}

// A tap on the selected column clears it, and any other tap replaces the selection. The host is
// told before the new selection is stored, so selectedType() and selectedFriend() still give the
// former one during its callback.
void ORVHorizontalScrollBarViewController::horizontalScrollBarViewDidSelectViewAtIndexPathWithView(
    ORVHorizontalScrollBarView&, const ui::IndexPath& indexPath,
    const std::shared_ptr<ui::View>& column) {
  if (auto last = highlightedColumn_.lock()) last->titleLabel()->setTextColor(darkGrey());
  const std::int64_t section = indexPath.section;
  const std::int64_t tapped = indexPath.row;
  // Worked out before the host is called, so a reloadData() from within the callback, which clears
  // the selection, does not change the outcome of this tap.
  const bool deselect = section == selectedSection_ && tapped == selectedColumn_;
  const auto d = delegate_.lock();
  if (d) {
    if (section == 2) {
      if (hasTypes()) {
        d->horizontalScrollBarTypeTappedSelected(tapped - 1, !deselect);
      } else if (hasHotelFilters()) {
        d->horizontalScrollBarHotelFilterTappedSelected(tapped - 1, !deselect);
      }
    } else if (section == 3 && hasFriends()) {
      d->horizontalScrollBarFriendTappedSelected(tapped - 1, !deselect);
    }
  }
  if (deselect) {
    // The section may stay as it is, since no column has number 0.
    selectedColumn_ = 0;
  } else {
    selectedSection_ = section;
    selectedColumn_ = tapped;
  }
  // Held weakly because the cell belongs to the strip, which may pool or drop it. For a view that
  // is not such a cell this becomes null.
  highlightedColumn_ = std::dynamic_pointer_cast<ORVHorizontalScrollBarViewCell>(column);
  scroll_->reloadData();
}

void ORVHorizontalScrollBarViewController::
    showSectionViewOverlayAtSectionOfTotalSectionsAtSideWithPosition(std::int64_t k, std::int64_t n,
                                                                     int side, double position) {
  // The places come from the strip, while the tabs may have been cleared or rebuilt, so a place
  // without a tab is ignored.
  if (k < 0 || k >= static_cast<std::int64_t>(overlayViews_.size())) return;
  const auto at = static_cast<std::size_t>(k);
  const auto& tab = overlayViews_[at];
  // The tab goes into the root view and not into the strip, so it stays put while the content
  // scrolls.
  view()->addSubview(tab);
  overlayOffsets_[at] = position;
  if (side == 1) {
    overlayStatus_[at] = 1;
    // Tabs stuck on the right are packed against the edge in section order. At a width of 320 with
    // n = 3, tab 1 starts at 320 - 2 * 20 = 280 and tab 2 at 300.
    tab->setFrame(
        ui::Rect(screenWidth_ - static_cast<double>(n - k) * kTabWidth, 0, kTabWidth, kHeight));
    setTabLook(*tab, false);
  } else {
    overlayStatus_[at] = -1;
    tab->setFrame(ui::Rect(static_cast<double>(k) * kTabWidth, 0, kTabWidth, kHeight));
    // Tabs on the left line up from 0 in steps of 20, and the last to stick is the active one, so
    // the tab before it gives up that look.
    if (k > 0) setTabLook(*overlayViews_[at - 1], false);
    setTabLook(*tab, true);
  }
}

void ORVHorizontalScrollBarViewController::removeSectionViewAtSectionAtSideWithPosition(
    std::int64_t k, int side, double position) {
  if (k < 0 || k >= static_cast<std::int64_t>(overlayViews_.size())) return;
  const auto at = static_cast<std::size_t>(k);
  overlayViews_[at]->removeFromSuperview();
  overlayStatus_[at] = 0;
  overlayOffsets_[at] = position;
  // Undoes the hand-over made when this tab stuck on the left: the tab before it is again the last
  // one there and becomes active.
  if (side == 2 && k > 0) setTabLook(*overlayViews_[at - 1], true);
}

void ORVHorizontalScrollBarViewController::tabTapped(int tag) {
  // Place k has tag k + 1, so valid tags run from 1 to the number of offsets. An untagged tab,
  // with tag 0, is ignored.
  if (tag < 1 || static_cast<std::size_t>(tag) > overlayOffsets_.size()) return;
  scroll_->setContentOffsetAnimated(
      ui::Point(overlayOffsets_[static_cast<std::size_t>(tag - 1)], 0), true);
}

void ORVHorizontalScrollBarViewController::segmentedControllPressed() {
  if (!sortControl_) return;
  // Stored before the host is told, so that a control built again by a reload from within the
  // callback shows the new segment.
  selectedSegmentedControlState_ = sortControl_->selectedSegmentIndex();
  if (auto d = delegate_.lock())
    d->horizontalScrollBarSortOrderSegmentedControllChanged(*sortControl_);
}
