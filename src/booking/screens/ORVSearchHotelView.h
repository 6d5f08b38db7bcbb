#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/ui/View.h"

namespace ui {
class Button;
class Label;
class TextField;
}  // namespace ui

// The availability form above the hotel list: the check-in date field, the
// check-out line, nights and guests each with minus and plus buttons,
// "Clear" and "Check Availability". It only shows values; the hotel search
// screen wires the buttons and fills the labels. Main thread.
class ORVSearchHotelView : public ui::View {
 public:
  static constexpr double kWidth = 320;
  static constexpr double kHeight = 196;

  // Builds the outlets and sets the localised texts.
  ORVSearchHotelView();
  ~ORVSearchHotelView() override;

  void updateArrivalDateLabel(const std::string& text);
  // "Check-out Date: <text>".
  void updateDepartureDateTextfield(const std::string& text);
  void updateNumberOfNightsLabel(std::int64_t nights);
  void updateNumberOfGuestLabel(std::int64_t guests);

  const std::shared_ptr<ui::Label>& arrivalDateDescriptionLabel() const { return arrivalDesc_; }
  const std::shared_ptr<ui::Label>& numberOfNightsDescriptionLabel() const { return nightsDesc_; }
  const std::shared_ptr<ui::Label>& numberOfNightsLabel() const { return nights_; }
  const std::shared_ptr<ui::Label>& departureDateLabel() const { return departure_; }
  const std::shared_ptr<ui::Label>& numberOfGuestsDescriptionLabel() const { return guestsDesc_; }
  const std::shared_ptr<ui::Label>& numberOfGuestsLabel() const { return guests_; }
  const std::shared_ptr<ui::TextField>& arrivalDateTextField() const { return arrivalField_; }
  const std::shared_ptr<ui::Button>& decrementNightCountButton() const { return nightsMinus_; }
  const std::shared_ptr<ui::Button>& incrementNightCountButton() const { return nightsPlus_; }
  const std::shared_ptr<ui::Button>& decrementGuestCountButton() const { return guestsMinus_; }
  const std::shared_ptr<ui::Button>& incrementGuestCountButton() const { return guestsPlus_; }
  const std::shared_ptr<ui::Button>& clearButton() const { return clear_; }
  const std::shared_ptr<ui::Button>& checkAvailabilityButton() const { return check_; }

 private:
  std::shared_ptr<ui::Label> arrivalDesc_;
  std::shared_ptr<ui::Label> nightsDesc_;
  std::shared_ptr<ui::Label> nights_;
  std::shared_ptr<ui::Label> departure_;
  std::shared_ptr<ui::Label> guestsDesc_;
  std::shared_ptr<ui::Label> guests_;
  std::shared_ptr<ui::TextField> arrivalField_;
  std::shared_ptr<ui::Button> nightsMinus_;
  std::shared_ptr<ui::Button> nightsPlus_;
  std::shared_ptr<ui::Button> guestsMinus_;
  std::shared_ptr<ui::Button> guestsPlus_;
  std::shared_ptr<ui::Button> clear_;
  std::shared_ptr<ui::Button> check_;
};
