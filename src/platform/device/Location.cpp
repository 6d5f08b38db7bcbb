#include "platform/device/Location.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>

#include <nlohmann/json.hpp>

namespace device {
namespace {

// A whole text as one finite number (blanks around it allowed).
std::optional<double> parseNumber(const std::string& text) {
  std::size_t begin = text.find_first_not_of(" \t");
  std::size_t end = text.find_last_not_of(" \t");
  if (begin == std::string::npos) return std::nullopt;
  std::string s = text.substr(begin, end - begin + 1);
  if (s.find_first_not_of("0123456789+-.eE") != std::string::npos) return std::nullopt;
  errno = 0;
  char* stop = nullptr;
  double value = std::strtod(s.c_str(), &stop);
  if (errno != 0 || stop != s.c_str() + s.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

std::optional<double> number(const nlohmann::json& value, const char* key) {
  auto it = value.find(key);
  if (it == value.end() || !it->is_number()) return std::nullopt;
  return it->get<double>();
}

}  // namespace

double distanceBetween(const Coordinate& a, const Coordinate& b) {
  constexpr double kMeanRadius = 6371008.8;
  constexpr double kRadians = 0.017453292519943295;
  const double phi1 = a.latitude * kRadians;
  const double phi2 = b.latitude * kRadians;
  const double dPhi = phi2 - phi1;
  const double dLambda = (b.longitude - a.longitude) * kRadians;
  const double h = std::sin(dPhi / 2) * std::sin(dPhi / 2) +
                   std::cos(phi1) * std::cos(phi2) * std::sin(dLambda / 2) * std::sin(dLambda / 2);
  return 2 * kMeanRadius * std::asin(std::sqrt(std::min(1.0, h)));
}

std::optional<Coordinate> parseCoordinate(const std::string& text) {
  auto comma = text.find(',');
  if (comma == std::string::npos || text.find(',', comma + 1) != std::string::npos) {
    return std::nullopt;
  }
  auto lat = parseNumber(text.substr(0, comma));
  auto lon = parseNumber(text.substr(comma + 1));
  if (!lat || !lon || *lat < -90 || *lat > 90 || *lon < -180 || *lon > 180) return std::nullopt;
  return Coordinate{*lat, *lon};
}

nlohmann::json Location::toJson() const {
  return {{"latitude", coordinate.latitude},
          {"longitude", coordinate.longitude},
          {"altitude", altitude},
          {"horizontalAccuracy", horizontalAccuracy},
          {"verticalAccuracy", verticalAccuracy},
          {"timestamp", timestamp},
          {"course", course},
          {"speed", speed}};
}

std::optional<Location> Location::fromJson(const nlohmann::json& value) {
  if (!value.is_object()) return std::nullopt;
  auto lat = number(value, "latitude");
  auto lon = number(value, "longitude");
  if (!lat || !lon) return std::nullopt;
  Location l;
  l.coordinate = {*lat, *lon};
  l.altitude = number(value, "altitude").value_or(0);
  l.horizontalAccuracy = number(value, "horizontalAccuracy").value_or(0);
  l.verticalAccuracy = number(value, "verticalAccuracy").value_or(0);
  l.timestamp = number(value, "timestamp").value_or(0);
  l.course = number(value, "course").value_or(-1);
  l.speed = number(value, "speed").value_or(-1);
  return l;
}

nlohmann::json Heading::toJson() const {
  return {{"magneticHeading", magneticHeading},
          {"trueHeading", trueHeading},
          {"headingAccuracy", headingAccuracy},
          {"timestamp", timestamp}};
}

std::optional<Heading> Heading::fromJson(const nlohmann::json& value) {
  if (!value.is_object()) return std::nullopt;
  auto magnetic = number(value, "magneticHeading");
  if (!magnetic) return std::nullopt;
  Heading h;
  h.magneticHeading = *magnetic;
  h.trueHeading = number(value, "trueHeading").value_or(-1);
  h.headingAccuracy = number(value, "headingAccuracy").value_or(0);
  h.timestamp = number(value, "timestamp").value_or(0);
  return h;
}

}  // namespace device
