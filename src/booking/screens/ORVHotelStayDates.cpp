#include "booking/screens/ORVHotelStayDates.h"

#include <memory>

#include <unicode/calendar.h>
#include <unicode/smpdtfmt.h>

namespace ORVHotelStayDates {

double addingCalendarDays(double date, int days) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::Calendar> calendar(icu::Calendar::createInstance(status));
  if (U_FAILURE(status)) return date + days * 86400.0;
  calendar->setTime(date * 1000.0, status);
  calendar->add(UCAL_DATE, days, status);
  const UDate moved = calendar->getTime(status);
  return U_FAILURE(status) ? date + days * 86400.0 : moved / 1000.0;
}

std::string formatted(double date) {
  UErrorCode status = U_ZERO_ERROR;
  icu::SimpleDateFormat format(icu::UnicodeString("EEE dd MMM yyyy"), status);
  if (U_FAILURE(status)) return {};
  icu::UnicodeString text;
  format.format(date * 1000.0, text);
  std::string out;
  text.toUTF8String(out);
  return out;
}

}  // namespace ORVHotelStayDates
