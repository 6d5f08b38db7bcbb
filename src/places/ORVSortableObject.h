#pragma once

#include <cstdint>
#include <string>
#include <variant>

// A name key of list sorting: nothing, a text or a whole number (a house
// number sorts by its value). Nothing sorts first; one list compares keys of
// one kind.
using ORVSortKey = std::variant<std::monostate, std::string, std::int64_t>;

// What list sorting reads of an entry.
class ORVSortableObject {
 public:
  virtual ~ORVSortableObject() = default;
  // Primary and secondary name keys.
  virtual ORVSortKey nameOrder1() const = 0;
  virtual ORVSortKey nameOrder2() const = 0;
  // Entries of a lower order come first.
  virtual std::int64_t sortOrder() const = 0;
  // Metres from the device's current position.
  virtual double distanceFromCurrentLocation() const = 0;
};
