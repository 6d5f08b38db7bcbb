#pragma once

#include <string>

// The stay dates of the hotel search, in the device calendar (the default
// time zone and locale). Dates are seconds since 1970.
namespace ORVHotelStayDates {

// `date` moved by `days` calendar days at the same time of day (a day
// across a daylight-saving change is 23 or 25 hours long).
double addingCalendarDays(double date, int days);
// "EEE dd MMM yyyy" in the default locale and time zone ("Sat 28 Mar 2026").
std::string formatted(double date);

}  // namespace ORVHotelStayDates
