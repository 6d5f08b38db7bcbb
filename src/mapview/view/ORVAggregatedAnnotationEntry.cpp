/*
 * Holds the state of an aggregate and derives its mercator point from the coordinate on demand,
 * keeping the result until the coordinate changes.
 */
#include "mapview/view/ORVAggregatedAnnotationEntry.h"

ORVAggregatedAnnotationEntry::ORVAggregatedAnnotationEntry(const device::Coordinate& coordinate,
                                                           long numberOfAggregatedPins,
                                                           std::vector<ORVColor> colors)
    : coordinate_(coordinate),
      numberOfAggregatedPins_(numberOfAggregatedPins),
      colors_(std::move(colors)) {}

ORVAggregatedAnnotationEntry::~ORVAggregatedAnnotationEntry() = default;

bool ORVAggregatedAnnotationEntry::isEqual(const ORVAggregatedAnnotationEntry& other) const {
  // There is no tolerance: the same doubles are needed for a match. Count and colours play no
  // part.
  return this == &other || (coordinate_.latitude == other.coordinate_.latitude &&
                            coordinate_.longitude == other.coordinate_.longitude);
}

void ORVAggregatedAnnotationEntry::setCoordinate(const device::Coordinate& coordinate) {
  coordinate_ = coordinate;
  // Without this reset mercatorCoord() would go on answering the old place.
  mercatorCoord_.reset();
}

ORVMercatorPoint ORVAggregatedAnnotationEntry::mercatorCoord() const {
  // Fills the cache from a const method without a lock, so first reads must not run at the same
  // time.
  if (!mercatorCoord_) {
    mercatorCoord_ =
        ORVTileGrid::mercatorFromCoordinate(coordinate_.latitude, coordinate_.longitude);
  }
  return *mercatorCoord_;
}
