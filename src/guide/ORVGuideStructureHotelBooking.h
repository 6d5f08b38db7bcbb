#pragma once

#include <cstdint>
#include <vector>

#include "guide/ORVGuideStructure.h"

// The hotels of an availability search: the add-on database's hotels with
// these catalogue ids in the map of the hotel booking manager's current
// search. It keeps its places when caches are released (the hotel booking
// manager extends them with availability data). Without a hotel booking
// manager, or without its search node, it loads nothing.
class ORVGuideStructureHotelBooking : public ORVGuideStructure {
 public:
  explicit ORVGuideStructureHotelBooking(std::vector<std::int64_t> orvaneIDsOfHotels);

  const std::vector<std::int64_t>& orvaneIDsOfHotels() const { return orvaneIDsOfHotels_; }
  void setOrvaneIDsOfHotels(std::vector<std::int64_t> ids) { orvaneIDsOfHotels_ = std::move(ids); }

  Result mapObjectFactoryObj() override;
  // Loads the hotels again and puts them in the cache nearest first (the
  // argument is not used).
  void loadMapObjectsForLocation(const device::Location& location) override;
  void releaseCaches() override {}

 private:
  // The hotels as the engine answers them now.
  Result queryHotels();

  std::vector<std::int64_t> orvaneIDsOfHotels_;
};
