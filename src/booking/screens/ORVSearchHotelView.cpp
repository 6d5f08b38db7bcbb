/*
 * Builds the availability form in code and shows the values it is handed; it keeps no numbers or
 * dates of its own. The constructor creates the controls at fixed frames for a 320 point width,
 * sets how they follow a wider screen, fills in the localised texts and adds the controls as
 * subviews. The update methods then only replace text, so the owner has to call them after each
 * change and once at the start, as the date and count fields begin empty.
 */
#include "booking/screens/ORVSearchHotelView.h"

#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"
#include "platform/ui/TextField.h"
#include "shell/ORVLocalization.h"

namespace {

const ui::Color kFormBlue{0, 0.478, 1.0, 1};

// The height of the frame is not fitted to the font, so a larger size needs a taller frame from
// the caller.
std::shared_ptr<ui::Label> formLabel(const ui::Rect& frame, double size, bool bold) {
  auto label = std::make_shared<ui::Label>(frame);
  label->setFont(bold ? ui::Font::boldSystem(size) : ui::Font::system(size));
  label->setTextColor(ui::Color::black());
  label->setBackgroundColor(ui::Color::clear());
  return label;
}

// Sets colours for the normal and the disabled state, so a caller that disables a button at a
// limit gets the grey title without further work.
std::shared_ptr<ui::Button> formButton(const ui::Rect& frame, const std::string& title,
                                       double fontSize) {
  auto button = ui::Button::buttonWithType(ui::ButtonType::System);
  button->setFrame(frame);
  button->setTitleForState(title, ui::kControlStateNormal);
  button->setTitleColorForState(kFormBlue, ui::kControlStateNormal);
  button->setTitleColorForState(ui::Color{0.75, 0.75, 0.75, 1}, ui::kControlStateDisabled);
  button->titleLabel()->setFont(ui::Font::boldSystem(fontSize));
  button->layer().setBorderWidth(1);
  button->layer().setBorderColor(ui::Color{0.8, 0.8, 0.8, 1});
  button->layer().setCornerRadius(6);
  return button;
}

}  // namespace

ORVSearchHotelView::ORVSearchHotelView() : ui::View(ui::Rect(0, 0, kWidth, kHeight)) {
  setBackgroundColor(ui::Color{0.96, 0.96, 0.96, 1});
  setAutoresizingMask(ui::kAutoresizingFlexibleWidth);

  // Rows share a left edge at 10 and a right edge at 310: the date field ends at 140 + 170, the
  // plus buttons at 272 + 38 and the check button at 110 + 200.
  arrivalDesc_ = formLabel(ui::Rect(10, 10, 128, 32), 15, true);
  arrivalField_ = std::make_shared<ui::TextField>(ui::Rect(140, 10, 170, 32));
  arrivalField_->setBorderStyle(ui::TextBorderStyle::RoundedRect);
  arrivalField_->setFont(ui::Font::system(15));
  arrivalField_->setTextAlignment(ui::TextAlignment::Center);
  arrivalField_->setBackgroundColor(ui::Color::white(1));
  departure_ = formLabel(ui::Rect(10, 46, 300, 22), 14, false);
  departure_->setTextColor(ui::Color{0.35, 0.35, 0.35, 1});

  nightsDesc_ = formLabel(ui::Rect(10, 74, 170, 34), 15, true);
  nightsMinus_ = formButton(ui::Rect(190, 74, 38, 34), "-", 20);
  nights_ = formLabel(ui::Rect(230, 74, 40, 34), 17, true);
  nights_->setTextAlignment(ui::TextAlignment::Center);
  nightsPlus_ = formButton(ui::Rect(272, 74, 38, 34), "+", 20);

  guestsDesc_ = formLabel(ui::Rect(10, 114, 170, 34), 15, true);
  guestsMinus_ = formButton(ui::Rect(190, 114, 38, 34), "-", 20);
  guests_ = formLabel(ui::Rect(230, 114, 40, 34), 17, true);
  guests_->setTextAlignment(ui::TextAlignment::Center);
  guestsPlus_ = formButton(ui::Rect(272, 114, 38, 34), "+", 20);

  // The last row ends at 154 + 34 = 188, which leaves 8 points to kHeight; another row needs a
  // larger kHeight too.
  clear_ = formButton(ui::Rect(10, 154, 90, 34), "", 15);
  check_ = formButton(ui::Rect(110, 154, 200, 34), "", 15);
  clear_->setAccessibilityIdentifier("hotelSearch.clear");
  check_->setAccessibilityIdentifier("hotelSearch.check");
  check_->setBackgroundColor(kFormBlue);
  // Replaces the blue title from formButton, which would vanish on the blue background.
  check_->setTitleColorForState(ui::Color::white(1), ui::kControlStateNormal);

  // On a wider screen the values and buttons keep to the right edge.
  arrivalField_->setAutoresizingMask(ui::kAutoresizingFlexibleLeftMargin);
  departure_->setAutoresizingMask(ui::kAutoresizingFlexibleWidth);
  // The element type is spelled out because labels and buttons have no common type to deduce.
  for (const auto& view : std::initializer_list<std::shared_ptr<ui::View>>{
           nightsMinus_, nights_, nightsPlus_, guestsMinus_, guests_, guestsPlus_}) {
    view->setAutoresizingMask(ui::kAutoresizingFlexibleLeftMargin);
  }
  // Grows instead of moving: at a width of 375 it stays at x = 110 and becomes 255 wide.
  check_->setAutoresizingMask(ui::kAutoresizingFlexibleWidth);

  arrivalDesc_->setText(ORVLocalization::localizedString("Check-in Date"));
  nightsDesc_->setText(ORVLocalization::localizedString("Number of Nights"));
  guestsDesc_->setText(ORVLocalization::localizedString("Guests per Room"));
  clear_->setTitleForState(ORVLocalization::localizedString("Clear"), ui::kControlStateNormal);
  check_->setTitleForState(ORVLocalization::localizedString("Check Availability"),
                           ui::kControlStateNormal);

  for (const auto& view : std::initializer_list<std::shared_ptr<ui::View>>{
           arrivalDesc_, arrivalField_, departure_, nightsDesc_, nightsMinus_, nights_, nightsPlus_,
           guestsDesc_, guestsMinus_, guests_, guestsPlus_, clear_, check_}) {
    addSubview(view);
  }
}

ORVSearchHotelView::~ORVSearchHotelView() = default;

// Despite the name, the target is the text field, not a label.
void ORVSearchHotelView::updateArrivalDateLabel(const std::string& text) {
  arrivalField_->setText(text);
}

// Despite the name, the target is a label; the caller passes the date already formatted.
void ORVSearchHotelView::updateDepartureDateTextfield(const std::string& text) {
  departure_->setText(ORVLocalization::localizedString("Check-out Date") + ": " + text);
}

// Shows the number as given; limits are up to the caller.
void ORVSearchHotelView::updateNumberOfNightsLabel(std::int64_t nights) {
  nights_->setText(std::to_string(nights));
}

void ORVSearchHotelView::updateNumberOfGuestLabel(std::int64_t guests) {
  guests_->setText(std::to_string(guests));
}
