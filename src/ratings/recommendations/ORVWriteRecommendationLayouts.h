#pragma once

#include <memory>
#include <string>

namespace ui {
class Label;
class SegmentedControl;
class TableView;
class TableViewCell;
class TextView;
class View;
}  // namespace ui

// The views of "Rate", built in code: the grouped table that is the screen's
// view, the two-line title, the header with the four-mark control and the
// one row with the text view, its placeholder and the remaining-characters
// counter. Sizes follow the screen's height (the shorter phones get a
// shorter row). Main thread.
class ORVWriteRecommendationLayouts {
 public:
  ORVWriteRecommendationLayouts() = delete;

  // The marks' images, left to right: values 0 to 3.
  static constexpr const char* kMarkImages[4] = {"heart", "smiley_like", "smiley_ok", "smiley_bad"};
  static constexpr double kHeaderHeight = 70;
  static constexpr double kControlWidth = 220;
  static constexpr double kControlHeight = 40;
  static constexpr double kControlTop = 15;
  // The row, its text view and the counter's top, on screens at least 568
  // points high and on shorter ones.
  static constexpr double kTallScreen = 568;
  static constexpr double kRowHeight = 218, kShortRowHeight = 130;
  static constexpr double kTextViewHeight = 215, kShortTextViewHeight = 127;
  static constexpr double kCounterTop = 198, kShortCounterTop = 110;
  static constexpr double kCounterWidth = 35, kCounterHeight = 21;

  // The screen's table: grouped, zero frame, neither bouncing nor scrolling,
  // flexible height.
  static std::shared_ptr<ui::TableView> table();
  // "Rate" and the place's name below it, in two centred bold lines, dark
  // red on phones and black on tablets.
  static std::shared_ptr<ui::Label> titleView(const std::string& rate, const std::string& placeName,
                                              bool tablet);
  // The table header `width` points wide with the mark control centred in it.
  static std::shared_ptr<ui::View> header(double width,
                                          const std::shared_ptr<ui::SegmentedControl>& control);
  // A mark control with the four images and no selection.
  static std::shared_ptr<ui::SegmentedControl> markControl();

  // The one row: a plain cell without selection highlight holding the text
  // view (with the placeholder inside it) and the counter.
  struct Row {
    std::shared_ptr<ui::TableViewCell> cell;
    std::shared_ptr<ui::TextView> textView;
    std::shared_ptr<ui::Label> placeholder;
    std::shared_ptr<ui::Label> counter;
  };
  static Row row(double width, const std::string& placeholderText);

  static double rowHeight();
};
