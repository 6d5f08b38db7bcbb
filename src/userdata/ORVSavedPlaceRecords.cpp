/*
 * Forwards each request for a place's record to a static maker of the annotation or attributes
 * class and returns the result as its base record type, so callers need not know the concrete
 * classes; it keeps no state of its own.
 */
#include "userdata/ORVSavedPlaceRecords.h"

#include "userdata/ORVHubMapObjAttributes.h"
#include "userdata/ORVMapObjectAnnotation.h"

std::shared_ptr<ORVPlaceAnnotationRecord> ORVSavedPlaceRecords::annotationForMapObject(
    ORVMapObject& place, std::optional<ORVColor> pinColor) {
  return ORVMapObjectAnnotation::initWithMapObjAndPinColor(place, pinColor);
}

// The pinned state is passed through explicitly here, where annotationForMapObject leaves it to
// the maker it calls.
std::shared_ptr<ORVPlaceAnnotationRecord> ORVSavedPlaceRecords::annotationForMapObjectPinned(
    ORVMapObject& place, std::optional<ORVColor> pinColor, bool pinned) {
  return ORVMapObjectAnnotation::initWithMapObjAndPinColorPinned(place, pinColor, pinned);
}

std::shared_ptr<ORVPlaceAnnotationRecord> ORVSavedPlaceRecords::emptyAnnotationForMapObject(
    ORVMapObject& place) {
  return ORVMapObjectAnnotation::emptyForMapObject(place);
}

std::shared_ptr<ORVPlaceAnnotationRecord> ORVSavedPlaceRecords::annotationWithJoinedResultSet(
    ORVMapObject& place, const base::ResultSet& row) {
  return ORVMapObjectAnnotation::initWithJoinedResultSet(place, row);
}

std::shared_ptr<ORVPlaceAttributesRecord> ORVSavedPlaceRecords::attributesForMapObject(
    ORVMapObject& place, std::optional<ORVColor> pinColor) {
  return ORVHubMapObjAttributes::initWithMapObjAndPinColor(place, pinColor);
}

std::shared_ptr<ORVPlaceAttributesRecord>
ORVSavedPlaceRecords::attributesWithoutLoadingForMapObject(ORVMapObject& place,
                                                           std::optional<ORVColor> pinColor) {
  // Takes the same arguments as the maker used by attributesForMapObject, so calling the wrong one
  // of the two would still compile.
  return ORVHubMapObjAttributes::initWithMapObjWithoutLoadingAndPinColor(place, pinColor);
}

// Builds from a row the caller has already read, hence its exemption from the queue rule.
std::shared_ptr<ORVPlaceAttributesRecord> ORVSavedPlaceRecords::attributesWithResultSet(
    ORVMapObject& place, const base::ResultSet& row) {
  return ORVHubMapObjAttributes::initWithResultSetRs(place, row);
}
