#pragma once

#include <memory>

#include "platform/ui/TableViewCell.h"

// A hotel's review score on the place screen: the grade and score, and the
// number of reviews below it. Loaded from the layout
// "ORVBookingHotelTableViewCell". Main thread.
class ORVBookingHotelTableViewCell : public ui::TableViewCell {
 public:
  static constexpr const char* kLayoutName = "ORVBookingHotelTableViewCell";

  ORVBookingHotelTableViewCell();

  const std::shared_ptr<ui::Label>& scoreLabel() const { return scoreLabel_; }
  const std::shared_ptr<ui::Label>& secondaryScoreLabel() const { return secondaryScoreLabel_; }

 private:
  std::shared_ptr<ui::Label> scoreLabel_;
  std::shared_ptr<ui::Label> secondaryScoreLabel_;
};

// The tours partner's ticket row of the place screen. Loaded from the layout
// "ORVGetYourGuideBookTicketCell". Main thread.
class ORVGetYourGuideBookTicketCell : public ui::TableViewCell {
 public:
  static constexpr const char* kLayoutName = "ORVGetYourGuideBookTicketCell";

  ORVGetYourGuideBookTicketCell();

  const std::shared_ptr<ui::Label>& bookTicketLabel() const { return bookTicketLabel_; }

 private:
  std::shared_ptr<ui::Label> bookTicketLabel_;
};
