/*
 * Formats a day for the hotel form with ICU, giving an empty text if the formatter can't be made.
 */
#include "booking/screens/ORVHotelStayDates.h"

#include <memory>

#include <unicode/smpdtfmt.h>

namespace ORVHotelStayDates {

std::string formatted(double date) {
  UErrorCode status = U_ZERO_ERROR;
  icu::SimpleDateFormat format(icu::UnicodeString("EEE dd MMM yyyy"), status);
  if (U_FAILURE(status)) return {};
  icu::UnicodeString text;
  // ICU counts milliseconds, so 86400 seconds go in as 86400000.
  format.format(date * 1000.0, text);
  std::string out;
  text.toUTF8String(out);
  return out;
}

}  // namespace ORVHotelStayDates
