#pragma once

#include <optional>
#include <string>

// Dates are seconds as double. The program mostly counts from 1970; some
// stored values count from the 2001 reference date and are converted here.
namespace base::dates {

inline constexpr double kReferenceDateOffset = 978307200.0;  // 2001-01-01 00:00:00 UTC

inline double fromReferenceDate(double secondsSince2001) {
  return secondsSince2001 + kReferenceDateOffset;
}
inline double toReferenceDate(double secondsSince1970) {
  return secondsSince1970 - kReferenceDateOffset;
}

// Now by the process clock, in seconds since 1970.
double now();

// "2026-12-12T16:40:33Z" (UTC, whole seconds).
std::string formatIso8601(double secondsSince1970);
// Parses "YYYY-MM-DDTHH:MM:SS" with an optional fraction and "Z" or "+hh:mm".
std::optional<double> parseIso8601(const std::string& text);
// Formats with strftime in UTC.
std::string formatUtc(double secondsSince1970, const char* format);

}  // namespace base::dates

namespace base {

// A random (version 4) UUID in upper case, "E621E1F8-C36C-495A-93FC-0C247A3E6E5F".
std::string makeUuid();

}  // namespace base
