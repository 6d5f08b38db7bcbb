#pragma once

#include <memory>

class ORVMap;

// A map found by one of the Hub's map searches (a place found in a map, or a
// map near the current position), as a row of a map list. The list model reads
// only its map: the catalogue record the search thread linked to it. The Hub's
// result types derive from it.
class ORVMapListSearchResult {
 public:
  virtual ~ORVMapListSearchResult() = default;
  // The catalogue record of the map found; nothing while none is linked.
  virtual std::shared_ptr<ORVMap> map() const = 0;
};
