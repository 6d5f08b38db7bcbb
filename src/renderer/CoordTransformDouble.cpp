/*
 * Derives the scales once, so each vertex costs only simple arithmetic.
 */
#include "renderer/CoordTransformDouble.h"

namespace orvane {

// Width 256 over an extent 1024 wide gives scale 25, so an offset of 512 lands on pixel 128.
CoordTransformDouble::CoordTransformDouble(int width, int height, const Envelope<double>& extent)
    : width_(width),
      height_(height),
      scaleX_(extent.width() > 0 ? width * 100.0 / extent.width() : 0.0),
      scaleY_(extent.height() > 0 ? height * 100.0 / extent.height() : 0.0),
      minX_(extent.minx()),
      minY_(extent.miny()),
      maxX_(extent.maxx()),
      maxY_(extent.maxy()),
      extentHeight_(extent.maxy() - extent.miny()) {}

}  // namespace orvane
