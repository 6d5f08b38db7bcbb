#pragma once

#include <cstdint>
#include <optional>
#include <string>

// The pieces of text that the booking and tours partner links share. Pure
// functions, any thread; none depends on the process's locale.
namespace ORVBookingLinkText {

// The text percent-escaped (UTF-8, upper-case hex) for a query value: only
// ASCII letters and digits and - . _ ~ ' * stay as they are.
std::string escapeString(const std::string& text);

// A number with six decimals and a "." whatever the locale ("%f").
std::string sixDecimals(double value);

// Half the diagonal of a mercator rectangle (metres), in whole kilometres
// rounded up: the radius around a map's centre.
std::int64_t radiusKilometresForMercatorSize(double width, double height);

// A setting of the information file with blanks around it removed and
// without trailing "/"; nothing when absent or empty.
std::optional<std::string> setting(const char* key);

// The part of the links that tells the partner where a visitor came from:
// the device's hardware model, the application's display name and its short
// version, each escaped and joined by "-" ("" for a value that is missing).
std::string deviceAppVersionLabel();

}  // namespace ORVBookingLinkText
