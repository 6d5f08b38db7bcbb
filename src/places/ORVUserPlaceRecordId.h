#pragma once

#include <cstdint>
#include <optional>

// The local id of the user's place that a Hub record of that place (its pin
// record or its attributes record) belongs to. The saved-places records
// implement it beside their place-model interface, so that the receiver of
// their change notifications finds the place again. Any thread.
class ORVUserPlaceRecordId {
 public:
  virtual ~ORVUserPlaceRecordId() = default;
  // Nothing when the record does not know its place.
  virtual std::optional<std::int64_t> mapObjId() const = 0;
};
