#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class ORVAddressMapObject;
class ORVMap;
class ORVMapObject;

// The house-number queries, answered by an SQL engine over a map's database
// (ORVAddressMapObjectFactory) and an engine over the map's place index. The
// address position is the map's setting for the order of street and house
// number in a written address (ORVAddressMapObject). Nothing throws; a
// failing query answers an empty list. Any thread.
class ORVAddressMapObjectSearchInterface {
 public:
  using Hits = std::vector<std::shared_ptr<ORVAddressMapObject>>;

  virtual ~ORVAddressMapObjectSearchInterface() = default;

  // One hit per house number of the road `street`.
  virtual Hits getAddressEntriesForMapEntryIDMapAddressPosition(ORVMapObject& street,
                                                                const std::shared_ptr<ORVMap>& map,
                                                                std::int64_t addressPosition) = 0;
  // The hits whose street's folded name contains `street` (already folded)
  // and whose house number matches `houseNumber` as typed (the SQL engine:
  // starts with it).
  virtual Hits
  getAddressEntriesForMapEntrySearchStringAddrSearchStringMapAddressPositionSortCriteria(
      const std::string& street, const std::string& houseNumber, const std::shared_ptr<ORVMap>& map,
      std::int64_t addressPosition, std::int64_t sortCriteria) = 0;
};
