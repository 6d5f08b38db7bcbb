#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "guide/ORVHorizontalScrollBarView.h"
#include "platform/ui/ViewController.h"

class ORVGuideUser;
class ORVMapObjectType;
struct ORVHotelFilter;
namespace ui {
class SegmentedControl;
}  // namespace ui

// What the sort and filter bar asks of its host and tells it. The bar asks
// for the arrays on every layout pass of its columns (every scroll step), so
// the host answers from data it holds. A host answers nothing (not an empty
// array) for sort fields and friends it does not have. Main thread.
class ORVHorizontalScrollBarViewControllerDelegate {
 public:
  virtual ~ORVHorizontalScrollBarViewControllerDelegate() = default;
  // The sort fields' titles in segment order; nothing or none hides the Sort
  // section.
  virtual std::optional<std::vector<std::string>> horizontalScrollBarGetSortBarFields() = 0;
  // One Type column per category; a list, even empty, takes the Type section
  // from the hotel filters.
  virtual std::optional<std::vector<std::shared_ptr<ORVMapObjectType>>>
  horizontalScrollBarGetTypes() = 0;
  // One Friends column per user ("Me" for the device's own user).
  virtual std::optional<std::vector<std::shared_ptr<ORVGuideUser>>>
  horizontalScrollBarGetFriends() {
    return std::nullopt;
  }
  // Whether the host offers hotel filters; without it the bar keeps the
  // filters it had.
  virtual bool answersHorizontalScrollBarGetHotelFilters() const { return false; }
  // The hotel filters, shown in the Type section when there are no types.
  virtual std::optional<std::vector<std::shared_ptr<ORVHotelFilter>>>
  horizontalScrollBarGetHotelFilters() {
    return std::nullopt;
  }
  // Whether an "All" column leads the Friends section.
  virtual bool horizontalScrollBarShouldAddAllFriendsCell() { return false; }
  // The user picked a sort segment (selectedSegmentedControlState is set).
  virtual void horizontalScrollBarSortOrderSegmentedControllChanged(
      ui::SegmentedControl& control) = 0;
  // A Type column was selected (true) or its selection tapped away (false).
  virtual void horizontalScrollBarTypeTappedSelected(std::int64_t index, bool selected) = 0;
  // A Friends column: with the "All" column, index 0 is all friends and i
  // friend i - 1; without it, i is friend i.
  virtual void horizontalScrollBarFriendTappedSelected(std::int64_t index, bool selected) {
    (void)index;
    (void)selected;
  }
  virtual void horizontalScrollBarHotelFilterTappedSelected(std::int64_t index, bool selected) {
    (void)index;
    (void)selected;
  }
  // A title for a section's tabs (1 Sort, 2 Type, 3 Friends); nothing keeps
  // the bar's own.
  virtual std::optional<std::string> horizontalScrollBarGetTitleForHeaderInSection(
      std::int64_t section) {
    (void)section;
    return std::nullopt;
  }
};

// The sort and filter bar: a 66-point strip that a list puts in its table
// header, scrolling sideways through up to three sections: Sort (a
// segmented control of the sort fields), Type (a 52-point column per
// category, or per hotel filter) and Friends (a column per author of the
// list's ratings, optionally led by "All"). Each non-empty section starts
// with a 20-point tab bearing its title; the tabs of sections scrolled out
// of sight stay stuck at the left or right edge, and a tap on a tab scrolls
// to its section. After every reload the bar opens on the Type section. At
// most one filter column (Type or Friends) is selected; a second tap clears
// it. The bar sorts and filters nothing: it reports to its host.
//
// The columns live in an ORVHorizontalScrollBarView, whose data source and
// delegate the bar is; only columns in sight exist. Main thread only.
class ORVHorizontalScrollBarViewController : public ui::ViewController,
                                             public ORVHorizontalScrollBarViewDataSource,
                                             public ORVHorizontalScrollBarViewDelegate {
 public:
  static constexpr double kHeight = 66;
  static constexpr double kTabWidth = 20;
  static constexpr double kStuckTabWidth = 25;
  static constexpr double kColumnWidth = 52;
  static constexpr double kSortControlWidth = 240;
  // The tag of a tab's background image.
  static constexpr int kTabBackgroundTag = -10;

  ORVHorizontalScrollBarViewController();
  ~ORVHorizontalScrollBarViewController() override;

  void loadView() override;

  std::weak_ptr<ORVHorizontalScrollBarViewControllerDelegate> delegate() const { return delegate_; }
  void setDelegate(std::weak_ptr<ORVHorizontalScrollBarViewControllerDelegate> delegate) {
    delegate_ = std::move(delegate);
  }
  double screenWidth() const { return screenWidth_; }
  void setScreenWidth(double width);
  // The selected sort segment, -1 for none; setting it only stores it (the
  // control shows it when next built).
  std::int64_t selectedSegmentedControlState() const { return selectedSegmentedControlState_; }
  void setSelectedSegmentedControlState(std::int64_t state) {
    selectedSegmentedControlState_ = state;
  }
  // The index of the selected type (or friend), -1 for none.
  std::int64_t selectedType() const;
  std::int64_t selectedFriend() const;
  // Selects that column as a tap would (the delegate hears it) and brings it
  // into view on the next layout.
  void setSelectedType(std::int64_t index);
  void setSelectedFriend(std::int64_t index);
  // With two sort fields, two types and two stuck tabs: scrolls to the Type
  // section.
  void setDefaultSectionSelection();
  // Asks the delegate again, clears the selection and rebuilds the bar; it
  // opens on the Type section.
  void reloadData();

  // 32, 22, 12 or 2 points around the sort control, by the sections in use.
  std::int64_t segmentedControlPadding() const { return segmentedControlPadding_; }
  std::int64_t numberOfUsedHorizontalScrollBarSections() const { return usedSections_; }
  const std::optional<std::vector<std::string>>& sortArray() const { return sortArray_; }
  const std::optional<std::vector<std::shared_ptr<ORVMapObjectType>>>& typeArray() const {
    return typeArray_;
  }
  const std::optional<std::vector<std::shared_ptr<ORVGuideUser>>>& friendArray() const {
    return friendArray_;
  }
  const std::optional<std::vector<std::shared_ptr<ORVHotelFilter>>>& hotelFilterArray() const {
    return hotelFilterArray_;
  }
  std::int64_t selectedSection() const { return selectedSection_; }
  std::int64_t selectedColumn() const { return selectedColumn_; }
  std::shared_ptr<ORVHorizontalScrollBarView> horizontalScrollBar() const { return scroll_; }
  // The sort control last made, or null.
  std::shared_ptr<ui::SegmentedControl> sortControl() const { return sortControl_; }
  // The shown view of a column (section from 1, column from 1), or null when
  // it is out of sight.
  std::shared_ptr<ui::View> visibleColumn(std::int64_t section, std::int64_t column) const;
  const std::vector<std::shared_ptr<ui::View>>& overlayViews() const { return overlayViews_; }
  const std::vector<double>& overlayViewsOffsetPosition() const { return overlayOffsets_; }
  const std::vector<int>& overlayViewsStatus() const { return overlayStatus_; }
  static ui::Color selectedTextColor() { return ui::Color{0, 0.3, 0.5, 0.8}; }

  // --- ORVHorizontalScrollBarViewDataSource --------------------------------------
  std::int64_t numberOfSectionsInTableView(ORVHorizontalScrollBarView& view) override;
  std::uint64_t horizontalScrollBarViewNumberOfColumnsInSection(ORVHorizontalScrollBarView& view,
                                                                std::int64_t section) override;
  std::shared_ptr<ui::View> horizontalScrollBarViewCellForColumnAtIndexPath(
      ORVHorizontalScrollBarView& view, const ui::IndexPath& indexPath) override;
  std::shared_ptr<ui::View> horizontalScrollBarViewCellHeaderViewForSection(
      ORVHorizontalScrollBarView& view, std::int64_t section) override;

  // --- ORVHorizontalScrollBarViewDelegate ----------------------------------------
  double horizontalScrollBarViewWidthForSectionHeaderAtSection(ORVHorizontalScrollBarView& view,
                                                               std::int64_t section) override;
  double horizontalScrollBarViewWidthForColumnAtIndexPath(ORVHorizontalScrollBarView& view,
                                                          const ui::IndexPath& indexPath) override;
  void horizontalScrollBarViewDidSelectViewAtIndexPathWithView(
      ORVHorizontalScrollBarView& view, const ui::IndexPath& indexPath,
      const std::shared_ptr<ui::View>& column) override;
  void showSectionViewOverlayAtSectionOfTotalSectionsAtSideWithPosition(std::int64_t k,
                                                                        std::int64_t n, int side,
                                                                        double position) override;
  void removeSectionViewAtSectionAtSideWithPosition(std::int64_t k, int side,
                                                    double position) override;

 private:
  void refreshArrays();
  void buildStuckTabs();
  std::shared_ptr<ui::View> makeTab(std::int64_t section, double width, bool active);
  static void setTabLook(ui::View& tab, bool active);
  std::string sectionTitle(std::int64_t section);
  void segmentedControllPressed();
  void tabTapped(int tag);
  void selectColumn(std::int64_t section, std::int64_t index);
  // Whether a section's array is there and not empty.
  bool hasSort() const;
  bool hasTypes() const;
  bool hasFriends() const;
  bool hasHotelFilters() const;

  std::weak_ptr<ORVHorizontalScrollBarViewControllerDelegate> delegate_;
  double screenWidth_ = 0;
  std::int64_t selectedSegmentedControlState_ = -1;
  std::optional<std::vector<std::string>> sortArray_;
  std::optional<std::vector<std::shared_ptr<ORVMapObjectType>>> typeArray_;
  std::optional<std::vector<std::shared_ptr<ORVGuideUser>>> friendArray_;
  std::optional<std::vector<std::shared_ptr<ORVHotelFilter>>> hotelFilterArray_;
  std::int64_t usedSections_ = 1;
  std::int64_t segmentedControlPadding_ = 32;
  std::int64_t selectedSection_ = 0;
  std::int64_t selectedColumn_ = 0;
  std::weak_ptr<ORVHorizontalScrollBarViewCell> highlightedColumn_;
  std::vector<std::shared_ptr<ui::View>> overlayViews_;
  std::vector<double> overlayOffsets_;
  std::vector<int> overlayStatus_;
  bool firstStart_ = true;
  std::shared_ptr<ORVHorizontalScrollBarView> scroll_;
  std::shared_ptr<ui::SegmentedControl> sortControl_;
};
