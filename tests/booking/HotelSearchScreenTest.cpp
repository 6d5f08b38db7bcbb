#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>

#include "booking/screens/ORVHotelDatePicker.h"
#include "booking/screens/ORVHotelStayDates.h"
#include "booking/screens/ORVSearchHotelView.h"
#include "guide/ListScreenTestSupport.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextField.h"

namespace {

// Runs in the "Europe/Lisbon" time zone and the "de_DE" locale, restoring
// both afterwards.
class LisbonZone {
 public:
  LisbonZone() : zone_(icu::TimeZone::createDefault()), locale_(icu::Locale::getDefault()) {
    icu::TimeZone::adoptDefault(icu::TimeZone::createTimeZone("Europe/Lisbon"));
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(icu::Locale("de_DE"), status);
  }
  ~LisbonZone() {
    icu::TimeZone::adoptDefault(zone_.release());
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(locale_, status);
  }
  LisbonZone(const LisbonZone&) = delete;
  LisbonZone& operator=(const LisbonZone&) = delete;

 private:
  std::unique_ptr<icu::TimeZone> zone_;
  icu::Locale locale_;
};

// 2026-03-28 23:30 in Lisbon (UTC+0, the night before summer time).
constexpr double kLateBeforeSpring = 1774740600;
// 2026-10-25 00:30 in Lisbon (UTC+1, the night winter time starts).
constexpr double kEarlyOnAutumnChange = 1792884600;

TEST(HotelStayDatesTest, CheckOutCountsCalendarDaysAcrossDaylightSavingChanges) {
  LisbonZone lisbon;
  struct Case {
    double checkIn;
    int nights;
    const char* checkOut;
  };
  // 86,400 seconds a night would name 30 March for one night from 23:30
  // on 28 March, and 25 October again for one night from 00:30 that day.
  const Case cases[] = {
      {kLateBeforeSpring, 1, "So. 29 März 2026"},
      {kLateBeforeSpring, 2, "Mo. 30 März 2026"},
      {kEarlyOnAutumnChange, 1, "Mo. 26 Okt. 2026"},
      {kEarlyOnAutumnChange, 30, "Di. 24 Nov. 2026"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(
        ORVHotelStayDates::formatted(ORVHotelStayDates::addingCalendarDays(c.checkIn, c.nights)),
        c.checkOut)
        << c.checkIn << " + " << c.nights;
  }
  EXPECT_EQ(ORVHotelStayDates::formatted(kLateBeforeSpring), "Sa. 28 März 2026");
  // The spring day has 23 hours, the autumn day 25.
  EXPECT_EQ(ORVHotelStayDates::addingCalendarDays(kLateBeforeSpring, 1) - kLateBeforeSpring,
            23 * 3600);
  EXPECT_EQ(ORVHotelStayDates::addingCalendarDays(kEarlyOnAutumnChange, 1) - kEarlyOnAutumnChange,
            25 * 3600);
}

TEST(HotelDatePickerTest, StepsCalendarDaysWithinItsBounds) {
  LisbonZone lisbon;
  ORVHotelDatePicker picker(ui::Rect(0, 0, 320, ORVHotelDatePicker::kHeight));
  picker.setMaximumDate(ORVHotelStayDates::addingCalendarDays(kLateBeforeSpring, 2));
  picker.setMinimumDate(kLateBeforeSpring);
  picker.setDate(kLateBeforeSpring - 86400);
  EXPECT_EQ(picker.date(), kLateBeforeSpring);
  EXPECT_FALSE(picker.previousDayButton()->isEnabled());
  picker.nextDayButton()->sendActionsForControlEvents(ui::kControlEventTouchUpInside);
  picker.stepDays(1);
  EXPECT_EQ(picker.dateLabel()->text(), "Mo. 30 März 2026");
  EXPECT_FALSE(picker.nextDayButton()->isEnabled());
  picker.stepDays(1);
  EXPECT_EQ(picker.dateLabel()->text(), "Mo. 30 März 2026");
  EXPECT_TRUE(picker.previousDayButton()->isEnabled());
}

class HotelSearchFormTest : public guidetest::GuideTest {};

TEST_F(HotelSearchFormTest, FormShowsItsTextsAndValues) {
  ORVSearchHotelView form;
  EXPECT_EQ(form.arrivalDateDescriptionLabel()->text(), "Check-in Date");
  EXPECT_EQ(form.numberOfNightsDescriptionLabel()->text(), "Number of Nights");
  EXPECT_EQ(form.numberOfGuestsDescriptionLabel()->text(), "Guests per Room");
  EXPECT_EQ(form.clearButton()->titleForState(ui::kControlStateNormal), "Clear");
  EXPECT_EQ(form.checkAvailabilityButton()->titleForState(ui::kControlStateNormal),
            "Check Availability");
  form.updateArrivalDateLabel("Sat 28 Mar 2026");
  form.updateDepartureDateTextfield("Sun 29 Mar 2026");
  form.updateNumberOfNightsLabel(30);
  form.updateNumberOfGuestLabel(2);
  EXPECT_EQ(form.arrivalDateTextField()->text(), "Sat 28 Mar 2026");
  EXPECT_EQ(form.departureDateLabel()->text(), "Check-out Date: Sun 29 Mar 2026");
  EXPECT_EQ(form.numberOfNightsLabel()->text(), "30");
  EXPECT_EQ(form.numberOfGuestsLabel()->text(), "2");
}

}  // namespace
