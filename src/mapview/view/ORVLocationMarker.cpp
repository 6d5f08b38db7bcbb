/*
 * Turns a position accuracy in metres, a compass heading and the zoom into one square view.
 * Accuracy, metres per point and scale give a radius in points, which sizes the bounds and, at
 * drawing time, decides between no circle, a circle and a full tint. A zoom or a new coordinate
 * resizes the view, while a heading update just asks for a redraw. Of these, only the zoom step
 * sets the view's centre, from the projected point.
 */
#include "mapview/view/ORVLocationMarker.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/gfx/BitmapContext.h"
#include "platform/gfx/GraphicsContext.h"
#include "platform/ui/ImageNamed.h"
#include "platform/ui/Screen.h"

namespace {

constexpr double kPi = std::numbers::pi;
// The accuracy circle's bounds grow by this single-precision factor.
constexpr double kBoundsFactor = static_cast<double>(2.04f);
constexpr double kSmallestRadius = 100;
constexpr double kLargestSide = 800;
constexpr double kCircleShownFrom = 25;
// Half of kLargestSide: from this radius on a circle would outgrow the largest bounds, so a plain
// fill replaces it.
constexpr double kCircleTintsAllFrom = 400;
constexpr double kArrowDistance = 14.5;
constexpr double kArrowOrigin = 6;

// One size shared by all markers, overwritten by each new one and readable without an instance; 0
// by 0 until the first creation or after a missing image.
ui::Size& recordedImageSize() {
  static ui::Size size;
  return size;
}

}  // namespace

ui::Color ORVLocationMarker::accuracyColor() {
  return ui::Color::rgb(0.1, 0.4, 0.89, 0.15);
}

ui::Size ORVLocationMarker::locationImageSize() {
  return recordedImageSize();
}

std::shared_ptr<ORVLocationMarker> ORVLocationMarker::create(
    double metersPerPixel, std::shared_ptr<ORVAnnotation> annotation,
    const std::string& reuseIdentifier) {
  (void)reuseIdentifier;
  return std::shared_ptr<ORVLocationMarker>(
      new ORVLocationMarker(metersPerPixel, std::move(annotation)));
}

ORVLocationMarker::ORVLocationMarker(double metersPerPixel,
                                     std::shared_ptr<ORVAnnotation> annotation)
    : ORVMarker(std::move(annotation)),
      heading_(kPi / 4),
      headingAccuracy_(kPi / 6),
      metersPerPixel_(metersPerPixel) {
  const ui::Image image = ui::imageNamed(kImage);
  setImage(image);
  recordedImageSize() = image.isNull() ? ui::Size{} : image.size();
  setOpaque(false);
  setNeedsDisplay();
}

ORVLocationMarker::~ORVLocationMarker() = default;

double ORVLocationMarker::accuracyRadius() const {
  // An accuracy of 10 m at 0.5 m per point and scale 2 gives 40 points. metersPerPixel_ must not
  // be zero.
  return positionAccuracy_ / metersPerPixel_ * viewScale_;
}

void ORVLocationMarker::setNewScale(double scale) {
  // Stored first, because adaptBoundingBox() reads it through accuracyRadius().
  viewScale_ = scale;
  adaptBoundingBox();
  const ui::Point p = projectedPoint();
  setCenter({p.x * scale, p.y * scale});
}

void ORVLocationMarker::updateLocation(const device::Location& location) {
  positionAccuracy_ = location.horizontalAccuracy;
  if (location.coordinate.latitude != currentLocation_.latitude ||
      location.coordinate.longitude != currentLocation_.longitude) {
    currentLocation_ = location.coordinate;
    adaptBoundingBox();
  }
}

void ORVLocationMarker::updateHeadingAndAccuracy(float heading, float accuracy) {
  displayHeading_ = true;
  // While blocked, the arrow still appears and the accuracy is still taken; only the angle stays
  // as it was.
  if (!blockHeadingUpdate_) heading_ = heading;
  headingAccuracy_ = 2.0 * accuracy;
  setNeedsDisplay();
}

void ORVLocationMarker::setHeadingAccuracy(float accuracy) {
  headingAccuracy_ = 2.0 * accuracy;
  adaptBoundingBox();
}

void ORVLocationMarker::adaptBoundingBox() {
  const double r = accuracyRadius();
  // The lower limit applies to the radius, so the smallest side is about 204. A radius of 150
  // gives about 306, and from about 392 on the side stays at 800.
  const double side = std::min(kBoundsFactor * std::max(r, kSmallestRadius), kLargestSide);
  setBounds({0, 0, side, side});
  setNeedsDisplay();
}

void ORVLocationMarker::drawRect(gfx::GraphicsContext& context, const ui::Rect& rect) {
  const ui::Rect b = bounds();
  const double cx = static_cast<float>(b.width / 2);
  const double cy = static_cast<float>(b.height / 2);
  const double r = accuracyRadius();
  context.saveGState();
  if (r > kCircleShownFrom) {
    context.setFillColor(accuracyColor());
    if (r < kCircleTintsAllFrom) {
      // The bounds are square: the circle is centred at (cx, cx).
      context.fillEllipseInRect({cx - r, cx - r, 2 * r, 2 * r});
    } else {
      // The whole area being drawn: the view's own.
      context.fillRect(rect.intersection(context.clipBoundingBox()));
    }
  }
  // The accuracy acts only as a switch here: zero or a negative value hides the arrow. The
  // position image is drawn afterwards and covers any overlap.
  if (displayHeading_ && headingAccuracy_ > 0) drawArrow(context, cx, cy);
  const ui::Image image = this->image();
  if (!image.isNull()) {
    const ui::Size size = image.size();
    context.drawImage(image, {cx - size.width / 2, cy - size.height / 2, size.width, size.height});
  }
  context.restoreGState();
}

void ORVLocationMarker::drawArrow(gfx::GraphicsContext& context, double cx, double cy) const {
  const ui::Image arrow = ui::imageNamed(kArrowImage);
  if (arrow.isNull()) return;
  // The direction from the centre to the arrow, with y growing downwards: heading 0 gives -pi/2,
  // straight up, and heading pi/2 gives 0, to the right.
  const double a = heading_ - kPi / 2;
  const ui::Size size = arrow.size();
  // The arrow turned by the heading, drawn off screen at the device's scale
  // in a box that holds it turned by a.
  const ui::Rect turned =
      gfx::transformRect({0, 0, size.width, size.height}, ui::AffineTransform::rotation(a));
  const double scale = ui::Screen::mainScreen().scale();
  // Rounded up so that a fraction of a pixel is not cut off: a 12 by 12 arrow at heading pi/4
  // needs 16.97 points, which is 34 pixels at scale 2. The minimum of 1 avoids an empty bitmap.
  const int w = std::max(1, static_cast<int>(std::ceil(turned.width * scale)));
  const int h = std::max(1, static_cast<int>(std::ceil(turned.height * scale)));
  auto offscreen = gfx::BitmapContext::create(w, h, gfx::BitmapFormat::PremultipliedRGBA);
  if (!offscreen) return;
  // Scaling comes first, so the shift and the arrow's size below are in points, not pixels.
  offscreen->scaleCTM(scale, scale);
  // Puts the arrow's middle at (6, 6) in the bitmap. The final drawImage subtracts the same 6,
  // which leaves the middle exactly kArrowDistance from the view's centre.
  offscreen->translateCTM(kArrowOrigin, kArrowOrigin);
  offscreen->rotateCTM(heading_);
  // Images draw upright here: no flip is needed to keep the arrow upright.
  offscreen->drawImage(arrow, {-size.width / 2, -size.height / 2, size.width, size.height});
  const ui::Image drawn = offscreen->makeImage(scale);
  const float sinA = std::sin(static_cast<float>(a));
  const float cosA = std::cos(static_cast<float>(a));
  context.drawImage(
      drawn, {cx + kArrowDistance * cosA - kArrowOrigin, cy + kArrowDistance * sinA - kArrowOrigin,
              turned.width, turned.height});
}
