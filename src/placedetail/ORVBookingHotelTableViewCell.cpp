/*
 * Builds two fixed table rows in code: a score above a smaller grey line, and a single centred
 * ticket label. The constructors set only fonts, colours and frames. The texts stay empty until a
 * caller sets them through the label getters.
 */
#include "placedetail/ORVBookingHotelTableViewCell.h"

#include "platform/ui/Label.h"

ORVBookingHotelTableViewCell::ORVBookingHotelTableViewCell()
    : ui::TableViewCell(ui::TableViewCellStyle::Default, kLayoutName),
      scoreLabel_(std::make_shared<ui::Label>(ui::Rect(15, 4, 290, 22))),
      secondaryScoreLabel_(std::make_shared<ui::Label>(ui::Rect(15, 24, 290, 16))) {
  setFrame({0, 0, 320, 44});
  scoreLabel_->setFont(ui::Font::boldSystem(17));
  secondaryScoreLabel_->setFont(ui::Font::system(12));
  secondaryScoreLabel_->setTextColor(ui::Color::white(0.5));
  // The frames overlap by 2 points (the score ends at 26, the second line starts at 24), so an
  // opaque background on the later label would cover the score's lower edge.
  for (const auto& label : {scoreLabel_, secondaryScoreLabel_}) {
    label->setAutoresizingMask(ui::kAutoresizingFlexibleWidth);
    label->setBackgroundColor(ui::Color::clear());
    contentView()->addSubview(label);
  }
}

ORVGetYourGuideBookTicketCell::ORVGetYourGuideBookTicketCell()
    : ui::TableViewCell(ui::TableViewCellStyle::Default, kLayoutName),
      bookTicketLabel_(std::make_shared<ui::Label>(ui::Rect(15, 0, 290, 44))) {
  setFrame({0, 0, 320, 44});
  bookTicketLabel_->setTextAlignment(ui::TextAlignment::Center);
  bookTicketLabel_->setTextColor(ui::Color{0, 122.0 / 255, 1, 1});
  bookTicketLabel_->setBackgroundColor(ui::Color::clear());
  contentView()->addSubview(bookTicketLabel_);
}
