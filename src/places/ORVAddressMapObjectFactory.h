#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "places/ORVAddressMapObjectSearchInterface.h"

namespace base {
class ResultSet;
}

// The house numbers of streets from a map database (table ORV_ADDRESSES), for
// maps searched without an offline index: every house number of one road, or
// the house numbers starting with a typed number in the streets whose folded
// name contains a typed text. Typed texts are bound, and the LIKE patterns
// escape "%", "_" and "\", so they match as typed. No limit applies.
//
// Threads: any thread. The statements run holding the map connection's lock
// and nothing else; the map's name and script are read before it is taken.
class ORVAddressMapObjectFactory : public ORVAddressMapObjectSearchInterface {
 public:
  // The process-wide instance; instances keep no state, so a fresh one
  // answers the same.
  static std::shared_ptr<ORVAddressMapObjectFactory> sharedInstance();

  // One hit per address row of the road, in the order the database returns
  // them; empty for a place without a map-database id.
  Hits getAddressEntriesForMapEntryIDMapAddressPosition(ORVMapObject& street,
                                                        const std::shared_ptr<ORVMap>& map,
                                                        std::int64_t addressPosition) override;
  // The sort criterion has no effect.
  Hits getAddressEntriesForMapEntrySearchStringAddrSearchStringMapAddressPositionSortCriteria(
      const std::string& street, const std::string& houseNumber, const std::shared_ptr<ORVMap>& map,
      std::int64_t addressPosition, std::int64_t sortCriteria) override;

  // The hits of rows of a street joined with its house numbers and district,
  // in row order.
  static Hits getEntriesFromResultSetAddressPositionMapNameLoadLocalized(
      base::ResultSet& rows, std::int64_t addressPosition,
      const std::optional<std::string>& mapName, bool loadLocalized);
};
