/*
 * Shows one day between two buttons and moves it by calendar days within a range. Setting a date
 * pulls it into the range, whereas a step that would leave the range is refused and changes
 * nothing. Both end in refresh, which keeps the label and the two buttons in line with the stored
 * date.
 */
#include "booking/screens/ORVHotelDatePicker.h"

#include <algorithm>

#include "booking/ORVHotelBookingSearchManager.h"
#include "booking/screens/ORVHotelStayDates.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"

ORVHotelDatePicker::ORVHotelDatePicker(const ui::Rect& frame) : ui::View(frame) {
  setBackgroundColor(ui::Color::white(1));
  const double w = frame.width;
  label_ = std::make_shared<ui::Label>(ui::Rect(50, (kHeight - 40) / 2, w - 100, 40));
  label_->setFont(ui::Font::boldSystem(20));
  label_->setTextAlignment(ui::TextAlignment::Center);
  label_->setAutoresizingMask(ui::kAutoresizingFlexibleWidth);
  addSubview(label_);
  previous_ = ui::Button::buttonWithType(ui::ButtonType::System);
  previous_->setFrame(ui::Rect(4, (kHeight - 44) / 2, 44, 44));
  previous_->setTitleForState("<", ui::kControlStateNormal);
  previous_->titleLabel()->setFont(ui::Font::boldSystem(24));
  next_ = ui::Button::buttonWithType(ui::ButtonType::System);
  next_->setFrame(ui::Rect(w - 48, (kHeight - 44) / 2, 44, 44));
  next_->setTitleForState(">", ui::kControlStateNormal);
  next_->titleLabel()->setFont(ui::Font::boldSystem(24));
  next_->setAutoresizingMask(ui::kAutoresizingFlexibleLeftMargin);
  addSubview(previous_);
  addSubview(next_);
  // The actions hold a bare pointer to the picker, so the buttons must not fire after it is gone.
  previous_->addTargetActionForControlEvents(
      ui::makeAction("previousDay:", [this](ui::Object*) { stepDays(-1); }),
      ui::kControlEventTouchUpInside);
  next_->addTargetActionForControlEvents(
      ui::makeAction("nextDay:", [this](ui::Object*) { stepDays(1); }),
      ui::kControlEventTouchUpInside);
}

ORVHotelDatePicker::~ORVHotelDatePicker() = default;

void ORVHotelDatePicker::setDate(double date) {
  // The upper bound is raised to the lower one if they cross, because std::clamp needs them in
  // order. With minimum 100 and maximum still 0, the date becomes 100.
  date_ = std::clamp(date, minimumDate_, std::max(minimumDate_, maximumDate_));
  refresh();
}

void ORVHotelDatePicker::setMinimumDate(double date) {
  minimumDate_ = date;
  // Setting the same date again pulls it inside the new bound and refreshes the buttons.
  setDate(date_);
}

void ORVHotelDatePicker::setMaximumDate(double date) {
  maximumDate_ = date;
  setDate(date_);
}

void ORVHotelDatePicker::stepDays(int days) {
  const double moved = ORVHotelBookingSearchManager::addingCalendarDays(date_, days);
  if (moved < minimumDate_ || moved > maximumDate_) return;
  date_ = moved;
  refresh();
}

void ORVHotelDatePicker::refresh() {
  label_->setText(ORVHotelStayDates::formatted(date_));
  // The bounds are moments, not whole days: with a minimum of 10 March 15:00, 11 March 15:00 can
  // still step back, as it lands exactly on the bound.
  previous_->setEnabled(ORVHotelBookingSearchManager::addingCalendarDays(date_, -1) >=
                        minimumDate_);
  next_->setEnabled(ORVHotelBookingSearchManager::addingCalendarDays(date_, 1) <= maximumDate_);
}
