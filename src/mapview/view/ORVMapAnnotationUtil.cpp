/*
 * Answers its questions from the annotation's record, dynamic type and colour, and keeps nothing
 * between calls.
 */
#include "mapview/view/ORVMapAnnotationUtil.h"

#include "mapview/view/ORVAggregatedAnnotationEntry.h"
#include "places/ORVAnnotation.h"
#include "places/ORVColor.h"
#include "places/ORVGenericMapObject.h"
#include "places/ORVPlaceAnnotationRecord.h"

bool ORVMapAnnotationUtil::isPinned(ORVAnnotation& annotation) {
  const auto record = annotation.mapObjectAnnotation();
  // A missing record and an unset flag both end as false.
  return record && record->pinned().value_or(false);
}

bool ORVMapAnnotationUtil::isEqual(const ORVAnnotation& a, const ORVAnnotation& b) {
  if (&a == &b) return true;
  // The type of `a` picks the comparison. When `b` is of another kind its cast gives null and the
  // answer is false, so a place never equals an aggregate.
  if (const auto* placeA = dynamic_cast<const ORVGenericMapObject*>(&a)) {
    const auto* placeB = dynamic_cast<const ORVGenericMapObject*>(&b);
    return placeB && placeA->isEqual(*placeB);
  }
  if (const auto* entryA = dynamic_cast<const ORVAggregatedAnnotationEntry*>(&a)) {
    const auto* entryB = dynamic_cast<const ORVAggregatedAnnotationEntry*>(&b);
    return entryB && entryA->isEqual(*entryB);
  }
  return false;
}

std::optional<gfx::Color> ORVMapAnnotationUtil::pinColor(ORVAnnotation& annotation) {
  const std::optional<ORVColor> color = annotation.color();
  // Passes "no colour" on to the caller, who chooses the fallback.
  if (!color) return std::nullopt;
  return drawingColor(*color);
}

gfx::Color ORVMapAnnotationUtil::drawingColor(const ORVColor& color) {
  return gfx::Color::rgb(color.red, color.green, color.blue, color.alpha);
}
