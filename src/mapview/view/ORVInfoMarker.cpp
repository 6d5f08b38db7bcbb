/*
 * Builds markers in two steps: the private constructor only hands the annotation to the base
 * class, then the factory sets the image, the callout flag and the accessibility identifier, so
 * callers receive a fully configured marker.
 */
#include "mapview/view/ORVInfoMarker.h"

#include "platform/ui/ImageNamed.h"

std::shared_ptr<ORVInfoMarker> ORVInfoMarker::create(std::shared_ptr<ORVAnnotation> annotation,
                                                     const std::string& type,
                                                     const std::string& reuseIdentifier) {
  (void)type, (void)reuseIdentifier;
  std::shared_ptr<ORVInfoMarker> marker(new ORVInfoMarker(std::move(annotation)));
  marker->setImage(ui::imageNamed(kImage));
  marker->setCanShowCallout(true);
  marker->setAccessibilityIdentifier("map.marker.info");
  return marker;
}

ORVInfoMarker::ORVInfoMarker(std::shared_ptr<ORVAnnotation> annotation)
    : ORVMarker(std::move(annotation)) {}

ORVInfoMarker::~ORVInfoMarker() = default;
