/*
 * Converts between degrees, mercator metres and tile indices. pointToTile() settles the zoom,
 * wraps the easting, scales both axes to the number of tiles per side and narrows the results to
 * integers; the northing is not wrapped, only limited by that last step.
 */
#include "catalogue/model/ORVTileGeometry.h"

#include <cmath>
#include <limits>

namespace {

constexpr double kPi = 3.14159265358979323846;

std::uint32_t toTileIndex(double value) {
  // Written as a negated comparison so that NaN also ends here and never reaches the cast.
  if (!(value > 0)) return 0;  // negative, zero and NaN
  if (value >= 4294967295.0) return std::numeric_limits<std::uint32_t>::max();
  return static_cast<std::uint32_t>(value);  // truncates toward zero
}

int gridZoom(double zoom) {
  const float narrowed = static_cast<float>(zoom);
  if (std::isnan(narrowed)) return ORVTileGrid::kMinZoom;
  // Both limits are tested before rounding, so lround() never sees an infinite or huge value. 2.5
  // gives 3.
  if (narrowed >= static_cast<float>(ORVTileGrid::kMaxZoom)) return ORVTileGrid::kMaxZoom;
  if (narrowed <= static_cast<float>(ORVTileGrid::kMinZoom)) return ORVTileGrid::kMinZoom;
  return static_cast<int>(std::lround(narrowed));
}

}  // namespace

void ORVTileGrid::coordinateFromMercator(ORVMercatorPoint point, double& latitude,
                                         double& longitude) {
  constexpr double kRadiansToDegrees = 57.29577951308232;
  longitude = point.easting / kEarthRadius * kRadiansToDegrees;
  latitude = (2 * std::atan(std::exp(point.northing / kEarthRadius)) - kPi / 2) * kRadiansToDegrees;
}

double ORVTileGrid::wrapEasting(double easting) {
  constexpr double kEast = -kPlanetOrigin;
  if (!std::isfinite(easting)) return easting;
  // Far-off values would need millions of steps; fold them first.
  if (std::fabs(easting) > 64 * kPlanetSide) {
    // fmod() keeps the sign and leaves less than one planet side, so at most one step of the loops
    // below remains.
    easting = std::fmod(easting, kPlanetSide);
  }
  while (easting < kPlanetOrigin) easting += kPlanetSide;
  while (easting > kEast) easting -= kPlanetSide;
  return easting;
}

ORVMercatorPoint ORVTileGrid::mercatorFromCoordinate(double latitude, double longitude) {
  const double phi = latitude * kDegreesToRadians;
  const double lambda = longitude * kDegreesToRadians;
  return {kEarthRadius * lambda, kEarthRadius * std::log(std::tan(kPi / 4 + phi / 2))};
}

ORVTileCoord ORVTileGrid::pointToTile(ORVMercatorPoint point, double zoom) {
  const int z = gridZoom(zoom);
  const double n = std::ldexp(1.0, z);
  const double easting = wrapEasting(point.easting);
  // At zoom 1, n is 2, so the point (0, 0) gives column 1 and row 1.
  const double column = (easting - kPlanetOrigin) / kPlanetSide * n;
  const double row = (-kPlanetOrigin - point.northing) / kPlanetSide * n;
  return {toTileIndex(column), toTileIndex(row), static_cast<std::int16_t>(z)};
}
