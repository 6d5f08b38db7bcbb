#pragma once

#include <cstdint>
#include <optional>
#include <string>

// The hotel booking service, as far as places ask it; the hotel-booking
// subsystem implements it.
class ORVHotelBookingLinks {
 public:
  virtual ~ORVHotelBookingLinks() = default;
  // The partner's booking link of a hotel, from the partner page path stored
  // with the hotel (its add-on row or index record), the hotel's id and
  // whether that id is its unique id (else its id in the map database).
  // Nothing when no link can be made. Any thread; may ask the Hub for the
  // active user, so never call it while holding a map connection's lock.
  virtual std::optional<std::string> buildBookingUrlWithDataFromDBWithHotelIDIsUniqueID(
      const std::optional<std::string>& path, std::optional<std::int64_t> hotelId,
      bool isUniqueId) = 0;
};
