#pragma once

#include <optional>
#include <string>

// One row of the live hotel availability search, as far as a hotel place
// reads it; the hotel-booking subsystem's search result implements it.
class ORVHotelAvailabilityRow {
 public:
  virtual ~ORVHotelAvailabilityRow() = default;
  virtual std::optional<double> priceFrom() const = 0;
  virtual std::optional<double> priceTo() const = 0;
  virtual std::optional<std::string> picUrlLarge() const = 0;
  // Nothing when the row names no currency.
  virtual std::optional<std::string> currency() const = 0;
};
