#pragma once

#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace device {

// A geographic coordinate in degrees.
struct Coordinate {
  double latitude = 0;
  double longitude = 0;
  bool operator==(const Coordinate&) const = default;
};

// "LAT,LON" (blanks allowed around each number) with latitude in [-90, 90] and
// longitude in [-180, 180]; nothing for anything else.
std::optional<Coordinate> parseCoordinate(const std::string& text);

// The great-circle distance between two coordinates in metres, on a sphere of
// the Earth's mean radius (6 371 008.8 m): the distance between two locations
// as the platform reports it.
double distanceBetween(const Coordinate& a, const Coordinate& b);

// A position fix. Accuracies in metres (a negative horizontal accuracy means
// the coordinate is invalid, as on the platform), time in seconds since 1970.
struct Location {
  Coordinate coordinate;
  double altitude = 0;
  double horizontalAccuracy = 0;
  double verticalAccuracy = 0;
  double timestamp = 0;
  double course = -1;
  double speed = -1;
  bool operator==(const Location&) const = default;

  nlohmann::json toJson() const;
  // Nothing when the value lacks the coordinate.
  static std::optional<Location> fromJson(const nlohmann::json& value);
};

// A compass heading in degrees (0 north). A negative true heading means the
// true heading is not known.
struct Heading {
  double magneticHeading = 0;
  double trueHeading = -1;
  double headingAccuracy = 0;
  double timestamp = 0;
  bool operator==(const Heading&) const = default;

  nlohmann::json toJson() const;
  static std::optional<Heading> fromJson(const nlohmann::json& value);
};

// The error domain of the location provider and its codes.
inline constexpr const char* kLocationErrorDomain = "kCLErrorDomain";
inline constexpr long kLocationErrorLocationUnknown = 0;
inline constexpr long kLocationErrorDenied = 1;

struct LocationError {
  std::string domain = kLocationErrorDomain;
  long code = kLocationErrorLocationUnknown;
  std::string localizedDescription;
};

}  // namespace device
