#pragma once

#include <cstdint>

namespace quarrix {

// The geographic filter of a query: an inclusive box of latitude and
// longitude cells and, for an around-point filter, a centre and a radius.
// A latitude cell is the latitude in degrees times 10,000 (single precision),
// truncated toward zero, plus 900,000 (0 .. 1,800,000); a longitude cell the
// longitude times 10,000, truncated, plus 1,800,000 (0 .. 3,600,000). One
// cell is 0.0001 degree. A new query has noGeo true and every other field 0.
struct GeolocQuery {
  bool noGeo = true;
  bool isBoundingBox = false;
  int32_t minLatCell = 0;
  int32_t maxLatCell = 0;
  int32_t minLonCell = 0;
  int32_t maxLonCell = 0;
  float centerLat = 0;
  float centerLon = 0;
  uint32_t radius = 0;  // metres; 0 = no distance test

  static constexpr int32_t kMaxLatCell = 1800000;
  static constexpr int32_t kMaxLonCell = 3600000;

  // Documents around a point: stores centre and radius, and sets the box to
  // the latitude cell +- ceil(radius / 11) and a longitude range wide enough
  // to hold the circle at every latitude it spans (see the .cpp), both
  // clamped. A filter already set is intersected (larger minimum, smaller
  // maximum; an empty intersection matches nothing). Clears noGeo.
  void setAroundLatLng(float latitude, float longitude, uint32_t radiusInMeters);

  // Documents inside the box spanned by two opposite corners, in any order;
  // intersected with a filter already set as above. Clears noGeo, sets
  // isBoundingBox; the radius stays as it was.
  void setInsideBB(float latitude1, float longitude1, float latitude2, float longitude2);

  static int32_t latitudeCell(float latitude);
  static int32_t longitudeCell(float longitude);

 private:
  void intersect(int32_t minLat, int32_t maxLat, int32_t minLon, int32_t maxLon);
};

}  // namespace quarrix
