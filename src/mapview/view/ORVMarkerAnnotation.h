#pragma once

#include <string>
#include <vector>

#include "catalogue/model/ORVTileGeometry.h"
#include "platform/device/Location.h"
#include "platform/gfx/Color.h"

// What a marker and its callout need of the annotation they show: a place,
// a place the user created, or an aggregate standing for several pins. The
// places model declares its own annotation protocol without the view kit;
// the map screen, which sees both, hands the map view adapters of this
// interface. Main thread.
class ORVMarkerAnnotation {
 public:
  virtual ~ORVMarkerAnnotation() = default;

  // The callout's two lines.
  virtual std::string title() const = 0;
  virtual std::string subtitle() const = 0;
  virtual device::Coordinate coordinate() const = 0;
  // Spherical-mercator metres of the coordinate.
  virtual ORVMercatorPoint mercatorCoord() const = 0;
  // The colour of the place's pin.
  virtual gfx::Color color() const = 0;
  // Whether the annotation is a place that the user pinned (the pinned flag
  // of the user's annotation of the place).
  virtual bool isPinned() const = 0;
};

// An annotation standing for several places of one map tile.
class ORVAggregatedMarkerAnnotation : public ORVMarkerAnnotation {
 public:
  // How many places it stands for.
  virtual long numberOfAggregatedPins() const = 0;
  // The pin colours of those places, in the order they were first seen;
  // never empty.
  virtual std::vector<gfx::Color> colors() const = 0;
};
