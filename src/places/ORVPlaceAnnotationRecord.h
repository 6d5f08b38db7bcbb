#pragma once

#include <memory>
#include <optional>

#include "places/ORVHubRecord.h"

class ORVMapObject;

// The user's annotation of one place (pinned and bookmarked); the saved-places
// subsystem implements it on its Hub record. A place without one is not
// pinned. Setting the persist state (a new record stays new unless it is
// deleted) triggers the record's delayed write. "pinnedChange" is posted with
// the record as sender (a const ORVPlaceAnnotationRecord*).
class ORVPlaceAnnotationRecord : public ORVHubRecord {
 public:
  // Whether the user pinned the place; nothing when never set.
  virtual std::optional<bool> pinned() const = 0;
  // On a change the record becomes changed (or deleted when the place is
  // neither pinned nor bookmarked) and, unless it is loading, posts
  // "pinnedChange" with itself and asks for a push.
  virtual void setPinned(std::optional<bool> pinned) = 0;
  // The same state rule and push, without a notification.
  virtual void setBookmarked(bool bookmarked) = 0;
  // The annotated place, which the record does not keep alive; null when it
  // is gone or the record has none.
  virtual std::shared_ptr<ORVMapObject> mapObj() const { return nullptr; }
};
