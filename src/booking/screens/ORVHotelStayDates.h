#pragma once

#include <string>

// The stay dates of the hotel search as the form shows them. Dates are
// seconds since 1970; the days are moved by the hotel booking manager's
// calendar.
namespace ORVHotelStayDates {
// "EEE dd MMM yyyy" in the default locale and time zone ("Sat 28 Mar 2026").
std::string formatted(double date);

}  // namespace ORVHotelStayDates
