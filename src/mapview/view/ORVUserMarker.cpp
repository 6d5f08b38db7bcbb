/*
 * A pin that becomes draggable with its selection and takes its callout along when it moves.
 * During a drag it has its own drawing, and its own image if pinned; otherwise ORVPin's drawing
 * applies.
 */
#include "mapview/view/ORVUserMarker.h"

#include "mapview/view/ORVCalloutView.h"
#include "platform/ui/ImageNamed.h"

std::shared_ptr<ORVUserMarker> ORVUserMarker::create(std::shared_ptr<ORVAnnotation> annotation,
                                                     const std::string& reuseIdentifier) {
  (void)reuseIdentifier;
  std::shared_ptr<ORVUserMarker> marker(new ORVUserMarker(std::move(annotation)));
  marker->setUp();
  return marker;
}

ORVUserMarker::ORVUserMarker(std::shared_ptr<ORVAnnotation> annotation)
    : ORVPin(std::move(annotation)) {}

ORVUserMarker::~ORVUserMarker() = default;

void ORVUserMarker::loadMarkerImage() {
  if (pinned()) {
    setImage(
        ui::imageNamed(dragState() == kDragStateDragging ? kPinnedDraggingImage : kPinnedImage));
  } else {
    setImage(ui::imageNamed(kUnpinnedImage));
  }
}

void ORVUserMarker::drawRect(gfx::GraphicsContext& context, const ui::Rect& rect) {
  // ORVPin::drawRect leaves out the dot and the star during a drag, so the star with its shadow is
  // drawn here first, beneath the image.
  if (dragState() == kDragStateDragging) fillSavedPlaceIconWithColorAndShowShadow(context, true);
  ORVPin::drawRect(context, rect);
}

void ORVUserMarker::setSelectedAnimated(bool selected, bool animated) {
  setUserInteractionEnabled(selected);
  setDraggable(selected);
  ORVPin::setSelectedAnimated(selected, animated);
}

void ORVUserMarker::setCenter(const ui::Point& center) {
  ORVPin::setCenter(center);
  if (const auto& callout = calloutView()) {
    const ui::Point offset = callout->offsetFromParent();
    // Keeps the callout's offset: centre (100, 50) with offset (0, -30) puts it at (100, 20).
    callout->setCenter({center.x + offset.x, center.y + offset.y});
  }
}
