#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "places/ORVAnnotation.h"

// An annotation standing for several unpinned places of one map tile, drawn
// as the combined pin with their count and up to three of their colours.
// Made by the annotation manager. Two aggregates are equal when their
// coordinates are (exactly); the mercator point is computed from the
// coordinate on first read. Title, subtitle, the user's annotation record and
// the single colour are empty. Main thread once made.
class ORVAggregatedAnnotationEntry : public ORVAnnotation {
 public:
  ORVAggregatedAnnotationEntry(const device::Coordinate& coordinate, long numberOfAggregatedPins,
                               std::vector<ORVColor> colors);
  ~ORVAggregatedAnnotationEntry() override;

  // How many places it stands for.
  long numberOfAggregatedPins() const { return numberOfAggregatedPins_; }
  void setNumberOfAggregatedPins(long count) { numberOfAggregatedPins_ = count; }
  // The distinct pin colours of those places in the order they were first
  // seen (the combined pin takes the first three in this order).
  const std::vector<ORVColor>& colors() const { return colors_; }
  void setColors(std::vector<ORVColor> colors) { colors_ = std::move(colors); }

  bool isEqual(const ORVAggregatedAnnotationEntry& other) const;

  // ORVAnnotation
  std::optional<std::string> title() const override { return std::nullopt; }
  std::optional<std::string> subtitle() const override { return std::nullopt; }
  device::Coordinate coordinate() const override { return coordinate_; }
  // Moves the aggregate; the mercator point is computed again on its next read.
  void setCoordinate(const device::Coordinate& coordinate) override;
  ORVMercatorPoint mercatorCoord() const override;
  std::shared_ptr<ORVAnnotationMarker> annotationView() const override {
    return annotationView_.lock();
  }
  void setAnnotationView(const std::weak_ptr<ORVAnnotationMarker>& view) override {
    annotationView_ = view;
  }
  std::shared_ptr<ORVPlaceAnnotationRecord> mapObjectAnnotation() override { return nullptr; }
  std::optional<ORVColor> color() override { return std::nullopt; }

 private:
  device::Coordinate coordinate_;
  mutable std::optional<ORVMercatorPoint> mercatorCoord_;
  long numberOfAggregatedPins_;
  std::vector<ORVColor> colors_;
  std::weak_ptr<ORVAnnotationMarker> annotationView_;
};
