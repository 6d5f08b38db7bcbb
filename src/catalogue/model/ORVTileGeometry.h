#pragma once

#include <cstdint>

// The tile grid of the whole map display: spherical mercator on a sphere of
// radius 6 378 137 m, a square planet of side 40 075 016.68 m whose west and
// south edges lie at -20 037 508.34 m, square tiles of 320 points, zooms 1 to
// 18. The map model, the tile source, the tile cache and the map view share
// these value types and formulas.

// One tile: the column counted from the west edge of the world, the row
// counted from the north edge, and the zoom.
struct ORVTileCoord {
  std::uint32_t x = 0;
  std::uint32_t y = 0;
  std::int16_t zoom = 0;

  // The value that stands for "no tile": x and y all ones, zoom -1.
  static constexpr ORVTileCoord empty() { return {0xFFFFFFFFu, 0xFFFFFFFFu, -1}; }
  constexpr bool isEmpty() const { return x == 0xFFFFFFFFu && y == 0xFFFFFFFFu && zoom == -1; }
  bool operator==(const ORVTileCoord&) const = default;
};

// A point of the mercator plane in metres; the northing grows northwards.
struct ORVMercatorPoint {
  double easting = 0;
  double northing = 0;
  bool operator==(const ORVMercatorPoint&) const = default;
};

struct ORVMercatorSize {
  double width = 0;
  double height = 0;
  bool operator==(const ORVMercatorSize&) const = default;
};

// A rectangle of the mercator plane in metres. Which corner the origin is
// (top-left or bottom-left) depends on the producer; every operation that
// takes or returns one says which.
struct ORVMercatorRect {
  ORVMercatorPoint origin;
  ORVMercatorSize size;
  bool operator==(const ORVMercatorRect&) const = default;
};

// The grid's constants and conversions. Pure functions, any thread.
class ORVTileGrid {
 public:
  ORVTileGrid() = delete;

  static constexpr double kEarthRadius = 6378137.0;
  static constexpr double kPlanetOrigin = -20037508.34;  // west and south edge, metres
  static constexpr double kPlanetSide = 40075016.68;     // metres
  static constexpr int kTileSide = 320;                  // points
  static constexpr int kMinZoom = 1;
  static constexpr int kMaxZoom = 18;
  static constexpr double kDegreesToRadians = 0.017453292519943295;

  // Spherical mercator of a coordinate in degrees: easting = R x lambda,
  // northing = R x ln(tan(pi/4 + phi/2)). Not clamped to the planet.
  static ORVMercatorPoint mercatorFromCoordinate(double latitude, double longitude);
  // Back to degrees: longitude = easting / R, latitude = 2 x atan(exp(northing
  // / R)) - pi/2, each times 57.29577951308232.
  static void coordinateFromMercator(ORVMercatorPoint point, double& latitude, double& longitude);
  // The easting brought into the planet by adding or subtracting its side
  // (an infinite or NaN easting is returned as it is).
  static double wrapEasting(double easting);

  // The tile holding `point` at `zoom`. The zoom is narrowed to single
  // precision, rounded to the nearest whole number (halves away from zero) and
  // limited to 1..18. The easting is first brought into the planet (an
  // infinite easting is left alone); a negative column or row becomes 0 and
  // one beyond the 32-bit range becomes the largest value.
  static ORVTileCoord pointToTile(ORVMercatorPoint point, double zoom);
};
