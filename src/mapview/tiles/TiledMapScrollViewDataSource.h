#pragma once

#include <cstdint>

#include "catalogue/model/ORVTileGeometry.h"
#include "platform/device/Location.h"
#include "platform/gfx/Geometry.h"
#include "platform/gfx/Image.h"

// What the tiled map view asks of its tile source (ORVMapTileDataSource).
// tileImageForTileCoord() and originTileAtResolution() are called on the
// view's drawing threads, several at a time; the others on the main thread.
class TiledMapScrollViewDataSource {
 public:
  virtual ~TiledMapScrollViewDataSource() = default;

  // The image of one tile, or a null image when there is none.
  virtual gfx::Image tileImageForTileCoord(const ORVTileCoord& tile) = 0;
  // The tile of zoom `zoom` that holds the top-left corner of the map rectangle.
  virtual ORVTileCoord originTileAtResolution(int zoom) = 0;
  // Size of the map rectangle in points at the maximum zoom.
  virtual gfx::Size mapSize() const = 0;
  // The map rectangle in mercator metres, origin at its south-west corner.
  virtual ORVMercatorRect getProjectedBounds() const = 0;
  // Sets the map rectangle from a map's corners and zoom range.
  virtual void setMapCordinateTopLeftBottomRightMinResolutionMaxResolution(
      const device::Coordinate& topLeft, const device::Coordinate& bottomRight,
      std::int32_t minResolution, std::int32_t maxResolution) = 0;
  virtual std::int32_t minResolution() const = 0;
  virtual std::int32_t maxResolution() const = 0;
  // Points at the maximum zoom between the map and the rectangle's edges:
  // how far the view may scroll before it re-centres on another map.
  virtual double boundaryLeft() const = 0;
  virtual double boundaryTop() const = 0;
  virtual double boundaryRight() const = 0;
  virtual double boundaryBottom() const = 0;
  // The system is short of memory: drop what can be rebuilt.
  virtual void memoryWarning() = 0;
};
