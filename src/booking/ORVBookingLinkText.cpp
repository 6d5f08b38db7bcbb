/*
 * Makes the small text pieces that partner links are assembled from. The pieces build on each
 * other: deviceAppVersionLabel passes each of its parts through escapeString before joining them,
 * while setting only trims, so a caller has to escape a setting that goes into a query. Nothing is
 * kept between calls.
 */
#include "booking/ORVBookingLinkText.h"

#include <charconv>
#include <cmath>
#include <system_error>

#include "shell/ORVApplicationBundle.h"
#include "shell/ORVDeviceInformationSingleton.h"

namespace ORVBookingLinkText {

std::string escapeString(const std::string& text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    // Without the unsigned cast a byte above 0x7F could be negative and index outside kHex. "é"
    // (bytes C3 A9) becomes "%C3%A9".
    const auto byte = static_cast<unsigned char>(c);
    const bool letterOrDigit = (byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'Z') ||
                               (byte >= 'a' && byte <= 'z');
    if (letterOrDigit || c == '-' || c == '.' || c == '_' || c == '~' || c == '\'' || c == '*') {
      out += c;
    } else {
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 0x0f];
    }
  }
  return out;
}

std::string sixDecimals(double value) {
  char buffer[64];
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
  // A value whose digits do not fit the buffer, such as 1e300, ends here.
  if (result.ec != std::errc()) return "0.000000";
  return std::string(buffer, result.ptr);
}

std::int64_t radiusKilometresForMercatorSize(double width, double height) {
  // 3000 by 4000 metres has a diagonal of 5000, half is 2500, so the result is 3.
  return static_cast<std::int64_t>(
      std::ceil(std::sqrt(width * width + height * height) * 0.5 / 1000));
}

std::optional<std::string> setting(const char* key) {
  auto value = ORVApplicationBundle::stringForInfoDictionaryKey(key);
  if (!value) return std::nullopt;
  const auto first = value->find_first_not_of(" \t\r\n");
  // Blank-only text must leave here, since substr would throw on npos.
  if (first == std::string::npos) return std::nullopt;
  std::string text = value->substr(first, value->find_last_not_of(" \t\r\n") - first + 1);
  while (!text.empty() && text.back() == '/') text.pop_back();
  if (text.empty()) return std::nullopt;
  return text;
}

std::string deviceAppVersionLabel() {
  const std::string device = ORVDeviceInformationSingleton::getDeviceInformation().deviceString;
  const std::string name = ORVDeviceInformationSingleton::getAppName().value_or("");
  const std::string version =
      ORVApplicationBundle::stringForInfoDictionaryKey("CFBundleShortVersionString").value_or("");
  return escapeString(device) + "-" + escapeString(name) + "-" + escapeString(version);
}

}  // namespace ORVBookingLinkText
