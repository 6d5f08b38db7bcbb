#pragma once

#include <cstdint>
#include <optional>
#include <string>

// What list sorting reads of an entry.
class ORVSortableObject {
 public:
  virtual ~ORVSortableObject() = default;
  // Primary and secondary name keys.
  virtual std::optional<std::string> nameOrder1() const = 0;
  virtual std::optional<std::string> nameOrder2() const = 0;
  // Entries of a lower order come first.
  virtual std::int64_t sortOrder() const = 0;
  // Metres from the device's current position.
  virtual double distanceFromCurrentLocation() const = 0;
};
