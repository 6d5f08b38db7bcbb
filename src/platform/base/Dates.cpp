/*
 * Turns seconds since 1970 into UTC text and back, and makes random identifiers. Formatting goes
 * through one strftime wrapper, while parsing rebuilds the seconds with timegm, so the local time
 * zone plays no part in either direction.
 */
#include "platform/base/Dates.h"

#include <cmath>
#include <cstdio>
#include <ctime>
#include <random>

#include "platform/base/Clock.h"

namespace base::dates {

double now() {
  return clock().now();
}

std::string formatUtc(double secondsSince1970, const char* format) {
  // floor rather than truncation keeps times before 1970 in the right second: -0.5 becomes -1,
  // which is 23:59:59 on 1969-12-31.
  std::time_t t = static_cast<std::time_t>(std::floor(secondsSince1970));
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buffer[128];
  // strftime returns 0 when the text does not fit in the buffer, so the result is then an empty
  // string.
  std::size_t n = std::strftime(buffer, sizeof buffer, format, &tm);
  return std::string(buffer, n);
}

std::string formatIso8601(double secondsSince1970) {
  return formatUtc(secondsSince1970, "%Y-%m-%dT%H:%M:%SZ");
}

std::optional<double> parseIso8601(const std::string& text) {
  int y, mo, d, h, mi, consumed = 0;
  double s;
  // %n stores how many characters were read but is not counted in the return value, hence 6 for
  // seven conversions.
  if (std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%lf%n", &y, &mo, &d, &h, &mi, &s, &consumed) !=
      6) {
    return std::nullopt;
  }
  if (mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || s < 0 || s >= 61) {
    return std::nullopt;
  }
  std::tm tm{};
  tm.tm_year = y - 1900;
  tm.tm_mon = mo - 1;
  tm.tm_mday = d;
  tm.tm_hour = h;
  tm.tm_min = mi;
  double whole = std::floor(s);
  tm.tm_sec = static_cast<int>(whole);
  double result = static_cast<double>(timegm(&tm)) + (s - whole);
  std::string rest = text.substr(static_cast<std::size_t>(consumed));
  if (rest.empty() || rest == "Z") return result;
  int oh = 0, om = 0;
  char sign = rest[0];
  if ((sign == '+' || sign == '-') && (std::sscanf(rest.c_str() + 1, "%2d:%2d", &oh, &om) == 2 ||
                                       std::sscanf(rest.c_str() + 1, "%2d%2d", &oh, &om) == 2)) {
    double offset = oh * 3600.0 + om * 60.0;
    // The text holds local time, so a positive offset is subtracted: 12:00:00+05:30 loses 19800
    // seconds and gives 06:30:00 UTC.
    return sign == '+' ? result - offset : result + offset;
  }
  return std::nullopt;
}

}  // namespace base::dates

namespace base {

std::string makeUuid() {
  // One engine for each thread, so callers need no lock.
  thread_local std::mt19937_64 engine{std::random_device{}()};
  unsigned char b[16];
  for (int i = 0; i < 16; i += 8) {
    std::uint64_t v = engine();
    for (int j = 0; j < 8; ++j) b[i + j] = static_cast<unsigned char>(v >> (8 * j));
  }
  // The high half of byte 6 becomes 4, the version; the top two bits of byte 8 become binary 10,
  // the variant, so that byte prints as 80 to BF.
  b[6] = static_cast<unsigned char>((b[6] & 0x0F) | 0x40);
  b[8] = static_cast<unsigned char>((b[8] & 0x3F) | 0x80);
  char out[37];
  std::snprintf(out, sizeof out,
                "%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X", b[0], b[1],
                b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14],
                b[15]);
  return out;
}

}  // namespace base
