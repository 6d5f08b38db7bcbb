#pragma once

#include <string>

#include "platform/ui/TableViewCell.h"

// The row of one detail of a place: the caption at the left, the value of
// several lines at the right, centred vertically. Main thread.
class ORVMapEntryDetailTableViewCell : public ui::TableViewCell {
 public:
  // The widest and highest a value is measured.
  static constexpr double kValueWidth = 210;
  static constexpr double kValueMaxHeight = 100;
  static constexpr double kRowPadding = 25;

  ORVMapEntryDetailTableViewCell(ui::TableViewCellStyle style, std::string reuseIdentifier);

  // The value's size in the bold label font within 210 x 100 points, cut at
  // the tail.
  static ui::Size getSizeWithText(const std::string& text);
  // The row height of a value: its measured height + 25; the caption does
  // not count.
  static double getCellHeightWithTextAndDetailText(const std::string& text,
                                                   const std::string& detailText);

  void layoutSubviews() override;
};
