#pragma once

#include "places/ORVUserContentRecords.h"

// The saved-places records as the place model makes them: annotations
// (ORVMapObjectAnnotation) and attributes (ORVHubMapObjAttributes) of places,
// loaded from the Hub database. Installed by ORVUserDataServices::install().
// Any thread but the Hub database queue's (except attributesWithResultSet).
class ORVSavedPlaceRecords final : public ORVUserContentRecords {
 public:
  std::shared_ptr<ORVPlaceAnnotationRecord> annotationForMapObject(
      ORVMapObject& place, std::optional<ORVColor> pinColor) override;
  std::shared_ptr<ORVPlaceAnnotationRecord> annotationForMapObjectPinned(
      ORVMapObject& place, std::optional<ORVColor> pinColor, bool pinned) override;
  std::shared_ptr<ORVPlaceAnnotationRecord> emptyAnnotationForMapObject(
      ORVMapObject& place) override;
  std::shared_ptr<ORVPlaceAnnotationRecord> annotationWithJoinedResultSet(
      ORVMapObject& place, const base::ResultSet& row) override;
  std::shared_ptr<ORVPlaceAttributesRecord> attributesForMapObject(
      ORVMapObject& place, std::optional<ORVColor> pinColor) override;
  std::shared_ptr<ORVPlaceAttributesRecord> attributesWithoutLoadingForMapObject(
      ORVMapObject& place, std::optional<ORVColor> pinColor) override;
  std::shared_ptr<ORVPlaceAttributesRecord> attributesWithResultSet(
      ORVMapObject& place, const base::ResultSet& row) override;
};
