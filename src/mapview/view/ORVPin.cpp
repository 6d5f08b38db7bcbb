/*
 * Draws and places the marker of one place, switching between a dot and a star by the pinned
 * state. create builds the object and then runs setUp, which loads the image and sets the
 * placement. Later setPinned changes both together, while setNewScale recomputes the centre from
 * the projected point and the current offsets. Colour takes part only in drawing, so a new one
 * just asks for a redraw.
 */
#include "mapview/view/ORVPin.h"

#include "mapview/view/ORVMapAnnotationUtil.h"
#include "places/ORVAnnotation.h"
#include "platform/gfx/GraphicsContext.h"
#include "platform/gfx/Path.h"
#include "platform/ui/ImageNamed.h"

namespace {

// The star of a saved place, outer and inner, in points of the pin.
constexpr ui::Point kOuterStar[] = {{13, 0},  {8.5, 7.5}, {1, 8.5},   {7, 14.5}, {5.5, 23},
                                    {13, 19}, {20.5, 23}, {19, 14.5}, {25, 8.5}, {17.5, 7.5}};
constexpr ui::Point kInnerStar[] = {{13, 3},  {9.5, 9},     {4, 9.5},   {8.5, 14}, {7.5, 20.5},
                                    {13, 17}, {18.5, 20.5}, {17.5, 14}, {22, 9.5}, {16.5, 9}};

template <std::size_t N>
gfx::Path polygon(const ui::Point (&points)[N]) {
  gfx::Path path;
  path.moveTo(points[0]);
  for (std::size_t i = 1; i < N; ++i) path.lineTo(points[i]);
  path.closeSubpath();
  return path;
}

// The unpinned pin's dot.
constexpr ui::Point kDotCentre{12.5, 13.5};
constexpr double kDotRadius = 9;

}  // namespace

std::shared_ptr<ORVPin> ORVPin::create(std::shared_ptr<ORVAnnotation> annotation,
                                       const std::string& reuseIdentifier) {
  (void)reuseIdentifier;
  // setUp runs after the constructor because loadMarkerImage is virtual: called during
  // construction it would not reach a subclass's override.
  std::shared_ptr<ORVPin> pin(new ORVPin(std::move(annotation)));
  pin->setUp();
  return pin;
}

ORVPin::ORVPin(std::shared_ptr<ORVAnnotation> annotation) : ORVMarker(std::move(annotation)) {
  setCanShowCallout(true);
}

ORVPin::~ORVPin() = default;

void ORVPin::setUp() {
  loadMarkerImage();
  setPinnedOffset(annotation() && ORVMapAnnotationUtil::isPinned(*annotation()));
}

void ORVPin::setPinned(bool pinned) {
  setPinnedOffset(pinned);
  // loadMarkerImage picks the image by pinned_, so the flag has to change before that call.
  pinned_ = pinned;
  loadMarkerImage();
}

void ORVPin::setPinColor(const ui::Color& color) {
  pinColor_ = color;
  setNeedsDisplay();
}

void ORVPin::setPinnedOffset(bool pinned) {
  if (pinned) {
    layer().setAnchorPoint({0.5, 1.0});
    xOffsetFromCenter_ = 0;
    // The anchor is the bottom edge, so moving it down by half the height brings the frame's
    // middle onto the map point: with a height of 30 and a point at y = 100, the frame runs from
    // 85 to 115.
    yOffsetFromCenter_ = frame().height / 2;
  } else {
    layer().setAnchorPoint({static_cast<double>(0.3f), 0.89});
    xOffsetFromCenter_ = 0;
    yOffsetFromCenter_ = 0;
  }
}

void ORVPin::setNewScale(double scale) {
  setPinnedOffset(pinned_);
  const ui::Point p = projectedPoint();
  // The y offset is in view points and stays unscaled, so the marker keeps its place on the map
  // point at each scale; projected (10, 20) at scale 2 with a y offset of 15 gives (20, 55).
  setCenter({p.x * scale + xOffsetFromCenter_ * scale, p.y * scale + yOffsetFromCenter_});
}

ui::Point ORVPin::anchorPoint() const {
  const ui::Rect f = frame();
  return {f.x + f.width / 2, f.y + f.height};
}

void ORVPin::loadMarkerImage() {
  setImage(ui::imageNamed(pinned_ ? kPinnedImage : kImage));
}

void ORVPin::drawRect(gfx::GraphicsContext& context, const ui::Rect& rect) {
  if (dragState() != kDragStateDragging) {
    if (pinned_) {
      fillSavedPlaceIconWithColorAndShowShadow(context, false);
    } else {
      context.saveGState();
      context.setFillColor(pinColor_);
      context.setStrokeColor(pinColor_);
      context.beginPath();
      context.addEllipseInRect(
          {kDotCentre.x - kDotRadius, kDotCentre.y - kDotRadius, 2 * kDotRadius, 2 * kDotRadius});
      context.drawPath();
      context.restoreGState();
    }
  }
  ORVMarker::drawRect(context, rect);
}

void ORVPin::fillSavedPlaceIconWithColorAndShowShadow(gfx::GraphicsContext& context, bool shadow) {
  // Brightness x 0.8 with hue, saturation and alpha kept: the brightness of
  // a colour is its largest part, so every part scales alike.
  const ui::Color dark{pinColor_.red * 0.8, pinColor_.green * 0.8, pinColor_.blue * 0.8,
                       pinColor_.alpha};
  context.saveGState();
  if (shadow) {
    // The drawing layer has no blurred shadows: the star's shadow is the
    // star again, 2 points lower, in the shadow's translucent black.
    context.saveGState();
    context.translateCTM(0, 2);
    context.setFillColor(ui::Color::black().withAlpha(1.0 / 3));
    context.beginPath();
    context.addPath(polygon(kOuterStar));
    context.fillPath();
    // Undoes the 2-point shift, so the dark star lands in its own place and not on its shadow.
    context.restoreGState();
  }
  context.setFillColor(dark);
  context.beginPath();
  context.addPath(polygon(kOuterStar));
  context.fillPath();
  // The smaller star covers the middle of the dark one and leaves a rim, 3 points deep at the top
  // tip.
  context.setFillColor(pinColor_);
  context.beginPath();
  context.addPath(polygon(kInnerStar));
  context.fillPath();
  context.restoreGState();
}
