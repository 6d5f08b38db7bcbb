#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/ViewController.h"

class ORVMapObjectType;
namespace ui {
class Button;
class ScrollView;
class SegmentedControl;
}  // namespace ui

// What the sort and filter bar asks of its host and tells it. The bar asks
// again on every reload, so the host answers from data it holds.
class ORVHorizontalScrollBarViewControllerDelegate {
 public:
  virtual ~ORVHorizontalScrollBarViewControllerDelegate() = default;
  // The sort fields' titles in segment order; nothing or none hides the Sort
  // section.
  virtual std::optional<std::vector<std::string>> horizontalScrollBarGetSortBarFields() = 0;
  // One Type column per category.
  virtual std::optional<std::vector<std::shared_ptr<ORVMapObjectType>>>
  horizontalScrollBarGetTypes() = 0;
  // The user picked a sort segment (selectedSegmentedControlState is set).
  virtual void horizontalScrollBarSortOrderSegmentedControllChanged(
      ui::SegmentedControl& control) = 0;
  // A Type column was selected (true) or its selection tapped away (false).
  virtual void horizontalScrollBarTypeTappedSelected(std::int64_t index, bool selected) = 0;
};

// The sort and filter bar: a 66-point strip that a list puts in its table
// header, scrolling sideways, with a Sort section (a segmented control of
// the sort fields) and a Type section (one 52-point column per category,
// its icon over its name); each section starts with a 20-point tab bearing
// its title. The host sorts and filters; the bar only reports. At most one
// column is selected; a second tap on it clears the selection.
//
// So far what the map screen's search list uses; the guide's list screens
// will add the Friends and hotel-filter sections, the tabs that stay at the
// edges while scrolling and the reuse of columns. Main thread only.
class ORVHorizontalScrollBarViewController : public ui::ViewController {
 public:
  static constexpr double kHeight = 66;
  static constexpr double kTabWidth = 20;
  static constexpr double kColumnWidth = 52;
  static constexpr double kSortControlWidth = 240;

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
  // The index of the selected Type column, -1 for none.
  std::int64_t selectedType() const;
  // Selects Type column `index` as a tap would (the delegate hears it).
  void setSelectedType(std::int64_t index);
  // Asks the delegate again, rebuilds the sections and clears the column
  // selection; opens on the Type section when there are sort fields too.
  void reloadData();

  // 32, 22, 12 or 2 points around the sort control, by the sections in use.
  double segmentedControlPadding() const { return segmentedControlPadding_; }
  const std::optional<std::vector<std::string>>& sortArray() const { return sortArray_; }
  const std::optional<std::vector<std::shared_ptr<ORVMapObjectType>>>& typeArray() const {
    return typeArray_;
  }
  std::shared_ptr<ui::ScrollView> horizontalScrollBar() const { return scroll_; }
  std::shared_ptr<ui::SegmentedControl> sortControl() const { return sortControl_; }
  // The Type columns, in order.
  const std::vector<std::shared_ptr<ui::Button>>& typeColumns() const { return typeColumns_; }

 private:
  void rebuild();
  void typeColumnTapped(std::int64_t index);
  void segmentedControllPressed();
  std::shared_ptr<ui::View> makeTab(const std::string& title, double x);

  std::weak_ptr<ORVHorizontalScrollBarViewControllerDelegate> delegate_;
  double screenWidth_ = 0;
  std::int64_t selectedSegmentedControlState_ = -1;
  std::int64_t selectedColumn_ = 0;  // Type column from 1; 0 none
  double segmentedControlPadding_ = 32;
  std::optional<std::vector<std::string>> sortArray_;
  std::optional<std::vector<std::shared_ptr<ORVMapObjectType>>> typeArray_;
  std::shared_ptr<ui::ScrollView> scroll_;
  std::shared_ptr<ui::SegmentedControl> sortControl_;
  std::vector<std::shared_ptr<ui::Button>> typeColumns_;
};
