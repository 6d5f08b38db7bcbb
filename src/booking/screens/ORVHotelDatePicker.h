#pragma once

#include <functional>
#include <memory>

#include "platform/ui/View.h"

namespace ui {
class Button;
class Label;
}  // namespace ui

// A date picker in date mode: the chosen day between an earliest and a
// latest date, stepped a calendar day at a time by the buttons at its
// sides (a button is disabled at its bound). Dates are seconds since 1970;
// days are those of the device calendar. Main thread.
class ORVHotelDatePicker : public ui::View {
 public:
  static constexpr double kHeight = 162;

  explicit ORVHotelDatePicker(const ui::Rect& frame);
  ~ORVHotelDatePicker() override;

  double date() const { return date_; }
  // Kept between the bounds.
  void setDate(double date);
  double minimumDate() const { return minimumDate_; }
  void setMinimumDate(double date);
  double maximumDate() const { return maximumDate_; }
  void setMaximumDate(double date);

  // A calendar day earlier or later, within the bounds.
  void stepDays(int days);

  const std::shared_ptr<ui::Label>& dateLabel() const { return label_; }
  const std::shared_ptr<ui::Button>& previousDayButton() const { return previous_; }
  const std::shared_ptr<ui::Button>& nextDayButton() const { return next_; }

 private:
  void refresh();

  double date_ = 0;
  double minimumDate_ = 0;
  double maximumDate_ = 0;
  std::shared_ptr<ui::Label> label_;
  std::shared_ptr<ui::Button> previous_;
  std::shared_ptr<ui::Button> next_;
};
