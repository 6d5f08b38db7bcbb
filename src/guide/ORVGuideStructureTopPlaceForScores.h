#pragma once

#include "guide/ORVGuideStructure.h"

// The top places by score (id 28, "Top Places", set by its creator), paged on
// index maps: the first page comes with the first read, later pages continue
// the query the engine stored in the result. The SQL engine does not answer
// it, so the list is empty on maps without a place index. Reloaded around a
// location, the places of its types there.
class ORVGuideStructureTopPlaceForScores : public ORVGuideStructure {
 public:
  using ORVGuideStructure::ORVGuideStructure;

  Result mapObjectFactoryObj() override;
  // Appends the page named by the cache's lastPage (`page` is not used).
  void loadMapObjectsAtPage(std::int64_t page) override;
  void releaseCaches() override;
};
