/*
 * Builds the short texts of the store's screens: filled-in templates, place lines and download
 * sizes in the form of the current locale.
 */
#include "store/ORVStoreText.h"

#include <cstdio>

#include <unicode/locid.h>
#include <unicode/numberformatter.h>
#include <unicode/unistr.h>

std::string ORVStoreText::format(const std::string& format,
                                 std::initializer_list<std::string> values) {
  std::string out = format;
  std::size_t from = 0;
  for (const std::string& value : values) {
    const auto at = out.find("%@", from);
    if (at == std::string::npos) break;
    // In "%@, %@" the value "Texas" replaces the first mark at 0, the search goes on from 5 and
    // finds the second mark at 7.
    out.replace(at, 2, value);
    // A value that itself holds "%@" is not filled again.
    from = at + value.size();
  }
  return out;
}

std::string ORVStoreText::stateAndCountry(const std::string& state, const std::string& country) {
  if (state.empty()) return country;
  if (country.empty()) return state;
  return format("%@, %@", {state, country});
}

std::string ORVStoreText::downloadSize(double megabytes) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::UnicodeString text =
      icu::number::NumberFormatter::withLocale(icu::Locale::getDefault())
          .precision(icu::number::Precision::maxFraction(1))
          .formatDouble(megabytes, status)
          .toString(status);
  // The fallback always writes one digit, so 12 becomes "12.0" where the formatter gives "12";
  // snprintf cuts a text too long for the buffer.
  if (U_FAILURE(status)) {
    char fallback[32];
    std::snprintf(fallback, sizeof fallback, "%.1f", megabytes);
    return fallback;
  }
  std::string out;
  text.toUTF8String(out);
  return out;
}
