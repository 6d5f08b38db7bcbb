#pragma once

#include <memory>
#include <optional>
#include <string>

#include "catalogue/model/ORVTileGeometry.h"
#include "places/ORVColor.h"
#include "platform/device/Location.h"

class ORVAnnotationMarker;
class ORVPlaceAnnotationRecord;

// Whatever the map shows as a marker: the places, the user's dropped pins and
// aggregates of several places. The map view reads these members; the place
// model never draws.
class ORVAnnotation {
 public:
  virtual ~ORVAnnotation() = default;

  virtual std::optional<std::string> title() const = 0;
  virtual std::optional<std::string> subtitle() const = 0;
  virtual device::Coordinate coordinate() const = 0;
  // The spherical-mercator position in metres (the tile grid's projection).
  virtual ORVMercatorPoint mercatorCoord() const = 0;
  // The marker currently showing the annotation, or null; held weakly.
  virtual std::shared_ptr<ORVAnnotationMarker> annotationView() const = 0;
  virtual void setAnnotationView(const std::weak_ptr<ORVAnnotationMarker>& view) = 0;
  // The user's annotation record of the place (pinned, bookmarked); null
  // means not pinned.
  virtual std::shared_ptr<ORVPlaceAnnotationRecord> mapObjectAnnotation() = 0;
  // The marker colour; nothing when the annotation has none.
  virtual std::optional<ORVColor> color() = 0;
  // Whether setCoordinate() moves the annotation (the map lets the user drag
  // only those); the default does not.
  virtual bool respondsToSetCoordinate() const { return false; }
  virtual void setCoordinate(const device::Coordinate&) {}
};
