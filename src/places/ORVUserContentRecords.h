#pragma once

#include <memory>
#include <optional>

#include "places/ORVColor.h"

namespace base {
class ResultSet;
}
class ORVMapObject;
class ORVPlaceAnnotationRecord;
class ORVPlaceAttributesRecord;

// Makes the saved-places records of a place; the saved-places subsystem
// implements it. The place lives in a std::shared_ptr (weak_from_this() gives
// a handle to it); a record must not keep it alive.
class ORVUserContentRecords {
 public:
  virtual ~ORVUserContentRecords() = default;

  // The place's annotation, loaded from its Hub-database row inside the
  // database queue, or a new one; null when none can be made.
  virtual std::shared_ptr<ORVPlaceAnnotationRecord> annotationForMapObject(
      ORVMapObject& place, std::optional<ORVColor> pinColor) = 0;
  // The same, new with the given pinned flag when the place has no row.
  virtual std::shared_ptr<ORVPlaceAnnotationRecord> annotationForMapObjectPinned(
      ORVMapObject& place, std::optional<ORVColor> pinColor, bool pinned) = 0;
  // An annotation of the place that is neither pinned nor bookmarked, made
  // without reading or writing anything.
  virtual std::shared_ptr<ORVPlaceAnnotationRecord> emptyAnnotationForMapObject(
      ORVMapObject& place) = 0;
  // The place's annotation from a row of the place cache joined with its
  // annotation: the annotation's own columns, with its state and time in
  // "anno_persistState" and "anno_lastUpdated". Called inside the Hub
  // database queue, on its thread. Null when none can be made.
  virtual std::shared_ptr<ORVPlaceAnnotationRecord> annotationWithJoinedResultSet(
      ORVMapObject& place, const base::ResultSet& row) = 0;
  // The place's note and pin colour, loaded from its row, or new with
  // `pinColor`; null when none can be made.
  virtual std::shared_ptr<ORVPlaceAttributesRecord> attributesForMapObject(
      ORVMapObject& place, std::optional<ORVColor> pinColor) = 0;
  // The same without reading the database.
  virtual std::shared_ptr<ORVPlaceAttributesRecord> attributesWithoutLoadingForMapObject(
      ORVMapObject& place, std::optional<ORVColor> pinColor) = 0;
  // The place's note and pin colour from a row with the columns of the Hub's
  // attributes table; called by the query engines inside the Hub database
  // queue, on its thread. Null when none can be made.
  virtual std::shared_ptr<ORVPlaceAttributesRecord> attributesWithResultSet(
      ORVMapObject& place, const base::ResultSet& row) = 0;
};
