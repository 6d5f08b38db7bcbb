#pragma once

#include <memory>
#include <string>

#include "mapview/view/ORVMarker.h"
#include "platform/device/Location.h"

// The user's position on the map: a translucent blue circle of the
// position's accuracy (shown from 25 points of radius on, tinting the whole
// view from 400), an arrow 14.5 points from the centre pointing along the
// compass heading, and the position image in the middle. Main thread.
class ORVLocationMarker : public ORVMarker {
 public:
  // initWithMetersPerPixel:annotation:reuseIdentifier: (`metersPerPixel`:
  // ground metres per unscaled map point; the annotation may be null).
  static std::shared_ptr<ORVLocationMarker> create(double metersPerPixel,
                                                   std::shared_ptr<ORVAnnotation> annotation,
                                                   const std::string& reuseIdentifier);
  ~ORVLocationMarker() override;

  static constexpr const char* kImage = "MapMarkerLocation.png";
  static constexpr const char* kArrowImage = "DirectionMarker";
  // The accuracy circle's colour: device RGB (0.1, 0.4, 0.89), alpha 0.15.
  static ui::Color accuracyColor();
  // The size of the position image at the last creation.
  static ui::Size locationImageSize();

  // Keeps the scale, resizes for the accuracy circle, centres on the
  // projected point x scale.
  void setNewScale(double scale) override;
  // Takes the horizontal accuracy; a new coordinate also resizes the view.
  void updateLocation(const device::Location& location);
  // Shows the arrow; the heading is kept unless heading updates are blocked;
  // the accuracy is stored doubled. Radians.
  void updateHeadingAndAccuracy(float heading, float accuracy);
  // Stores twice the accuracy (radians) and resizes.
  void setHeadingAccuracy(float accuracy);
  // Square bounds of 2.04f x the accuracy radius in points, at least 100 and
  // at most 800 points across.
  void adaptBoundingBox();

  void drawRect(gfx::GraphicsContext& context, const ui::Rect& rect) override;

  double heading() const { return heading_; }
  void setHeading(double heading) { heading_ = heading; }
  double headingAccuracy() const { return headingAccuracy_; }
  double positionAccuracy() const { return positionAccuracy_; }
  double metersPerPixel() const { return metersPerPixel_; }
  double viewScale() const { return viewScale_; }
  bool displayHeading() const { return displayHeading_; }
  bool blockHeadingUpdate() const { return blockHeadingUpdate_; }
  void setBlockHeadingUpdate(bool block) { blockHeadingUpdate_ = block; }
  const device::Coordinate& currentLocation() const { return currentLocation_; }
  // The accuracy circle's radius in view points.
  double accuracyRadius() const;

 private:
  ORVLocationMarker(double metersPerPixel, std::shared_ptr<ORVAnnotation> annotation);
  void drawArrow(gfx::GraphicsContext& context, double cx, double cy) const;

  double heading_;
  double headingAccuracy_;
  double positionAccuracy_ = 10;
  const double metersPerPixel_;
  double viewScale_ = 1;
  bool displayHeading_ = false;
  bool blockHeadingUpdate_ = false;
  device::Coordinate currentLocation_;
};
