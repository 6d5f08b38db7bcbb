#pragma once

#include <cstdint>
#include <memory>

class ORVBoundaryIndexable;
class ORVMap;

// Looks up the boundary record of a place's boundary id in the map's boundary
// index. No cache: every lookup searches the index. Any thread (the index
// serialises its searches).
class ORVBoundarySingleton {
 public:
  static std::shared_ptr<ORVBoundarySingleton> sharedInstance();

  // The record whose id is `boundaryId`: the first hit of a text search for
  // the id's decimal text, taken only when its id is the one asked for (a hit
  // "420" for a missing 42 would give a wrong district). Null without a
  // boundary index, without such a record, or when the index cannot be read
  // (logged).
  std::shared_ptr<ORVBoundaryIndexable> getBoundaryMap(std::int32_t boundaryId, ORVMap& map);
};
