#include "searchindex/search/GeolocQuery.h"

#include <algorithm>
#include <cmath>

namespace quarrix {

namespace {

// Metres of one latitude cell (0.0001 degree) on the sphere of the distance
// test (radius 6,372,797.5 m); one longitude cell is this times cos(latitude).
constexpr double kMetresPerCell = 11.1226;
// Longitude cells per metre never exceed this at low latitudes: the box keeps
// the historical width of radius / 7 wherever that already holds the circle
// (up to about 51 degrees), and widens only beyond.
constexpr double kHistoricalLonDivisor = 7.0;

int32_t clampCell(int64_t cell, int32_t maximum) {
  return static_cast<int32_t>(std::clamp<int64_t>(cell, 0, maximum));
}

// Degrees clamped to the valid range first (a value out of range, or not a
// number, must not reach the float-to-integer conversion).
float clampDegrees(float degrees, float limit) {
  if (!(degrees >= -limit)) return std::isnan(degrees) ? 0.0f : -limit;
  return std::min(degrees, limit);
}

}  // namespace

int32_t GeolocQuery::latitudeCell(float latitude) {
  return static_cast<int32_t>(clampDegrees(latitude, 90.0f) * 10000.0f) + 900000;
}

int32_t GeolocQuery::longitudeCell(float longitude) {
  return static_cast<int32_t>(clampDegrees(longitude, 180.0f) * 10000.0f) + 1800000;
}

void GeolocQuery::intersect(int32_t minLat, int32_t maxLat, int32_t minLon, int32_t maxLon) {
  if (noGeo) {
    minLatCell = minLat;
    maxLatCell = maxLat;
    minLonCell = minLon;
    maxLonCell = maxLon;
  } else {
    minLatCell = std::max(minLatCell, minLat);
    maxLatCell = std::min(maxLatCell, maxLat);
    minLonCell = std::max(minLonCell, minLon);
    maxLonCell = std::min(maxLonCell, maxLon);
  }
  noGeo = false;
}

void GeolocQuery::setAroundLatLng(float latitude, float longitude, uint32_t radiusInMeters) {
  centerLat = clampDegrees(latitude, 90.0f);
  centerLon = clampDegrees(longitude, 180.0f);
  radius = radiusInMeters;
  const int64_t latCell = latitudeCell(latitude);
  const int64_t lonCell = longitudeCell(longitude);
  const int64_t latDelta = (int64_t(radiusInMeters) + 10) / 11;  // ceil(radius / 11)

  // A longitude cell shrinks with cos(latitude): take the latitude of the
  // circle farthest from the equator, where the circle is widest in cells.
  const double farthest =
      std::min(90.0, std::fabs(double(centerLat)) + radiusInMeters / (kMetresPerCell * 10000.0));
  const double metresPerLonCell =
      std::min(kHistoricalLonDivisor, kMetresPerCell * std::cos(farthest * M_PI / 180.0));
  // Near a pole the circle may span every longitude.
  int64_t lonDelta = kMaxLonCell;
  if (metresPerLonCell > 0 && radiusInMeters / metresPerLonCell < kMaxLonCell) {
    lonDelta = static_cast<int64_t>(std::ceil(radiusInMeters / metresPerLonCell));
  }
  intersect(clampCell(latCell - latDelta, kMaxLatCell), clampCell(latCell + latDelta, kMaxLatCell),
            clampCell(lonCell - lonDelta, kMaxLonCell), clampCell(lonCell + lonDelta, kMaxLonCell));
}

void GeolocQuery::setInsideBB(float latitude1, float longitude1, float latitude2,
                              float longitude2) {
  const int32_t lat1 = clampCell(latitudeCell(latitude1), kMaxLatCell);
  const int32_t lat2 = clampCell(latitudeCell(latitude2), kMaxLatCell);
  const int32_t lon1 = clampCell(longitudeCell(longitude1), kMaxLonCell);
  const int32_t lon2 = clampCell(longitudeCell(longitude2), kMaxLonCell);
  intersect(std::min(lat1, lat2), std::max(lat1, lat2), std::min(lon1, lon2), std::max(lon1, lon2));
  isBoundingBox = true;
}

}  // namespace quarrix
