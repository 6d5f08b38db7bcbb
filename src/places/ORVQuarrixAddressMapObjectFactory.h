#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "places/ORVAddressMapObjectSearchInterface.h"

// The house-number queries of a map searched through its place index: the
// house numbers come from the compressed list in each road's record.
// Nothing throws; any thread.
class ORVQuarrixAddressMapObjectFactory final : public ORVAddressMapObjectSearchInterface {
 public:
  // One hit per house number of the road, in the list's order; none for a
  // road without a list.
  Hits getAddressEntriesForMapEntryIDMapAddressPosition(ORVMapObject& street,
                                                        const std::shared_ptr<ORVMap>& map,
                                                        std::int64_t addressPosition) override;
  // The house numbers of the places the index engine finds by the street
  // text, in result order, that contain the typed number without its
  // apostrophes, ignoring case ("1" finds 1, 10, 21 and 1a; "12A" finds 12a).
  Hits getAddressEntriesForMapEntrySearchStringAddrSearchStringMapAddressPositionSortCriteria(
      const std::string& street, const std::string& houseNumber, const std::shared_ptr<ORVMap>& map,
      std::int64_t addressPosition, std::int64_t sortCriteria) override;

  // Whether `houseNumber` contains `text` (apostrophes removed from the
  // text), ignoring case by full Unicode case folding.
  static bool houseNumberContains(const std::string& houseNumber, const std::string& text);
};
