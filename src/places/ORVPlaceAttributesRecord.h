#pragma once

#include <memory>
#include <optional>
#include <string>

#include "places/ORVColor.h"
#include "places/ORVHubRecord.h"

class ORVMapObject;

// The user's note and pin colour of one place; the saved-places subsystem
// implements it on its Hub record.
class ORVPlaceAttributesRecord : public ORVHubRecord {
 public:
  virtual std::optional<std::string> note() const = 0;
  // Stores nothing for an empty text; a change marks the record changed and,
  // unless it is loading, asks for a push.
  virtual void setNote(std::optional<std::string> note) = 0;
  virtual std::optional<ORVColor> color() const = 0;
  // The same for the pin colour.
  virtual void setColor(std::optional<ORVColor> color) = 0;
  // Points the record at its place, which it must not keep alive; a record
  // that does not refer to its place ignores it.
  virtual void setMapobj(const std::weak_ptr<ORVMapObject>& place) { (void)place; }
};
