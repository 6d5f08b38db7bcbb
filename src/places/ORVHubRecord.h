#pragma once

#include <cstdint>

// What the place model uses of a record of the local Hub database; the Hub's
// record base class implements it.
class ORVHubRecord {
 public:
  // Persist states, shared by every record: a push sends every record whose
  // state is not kStateInSync.
  static constexpr std::int32_t kStateInSync = 0;
  static constexpr std::int32_t kStateNew = 1;
  static constexpr std::int32_t kStateDeleted = 2;  // the row stays until the push reports it
  static constexpr std::int32_t kStateChanged = 3;

  virtual ~ORVHubRecord() = default;

  virtual std::int32_t currentState() const = 0;
  // Sets the persist state; unless the record is loading, it then writes
  // itself after its delay.
  virtual void setCurrentState(std::int32_t state) = 0;
  // The loading mark: while set, changes neither write the record nor mark
  // the local data changed.
  virtual void setPersisted(bool persisted) = 0;
};
