#pragma once

#include <memory>

class ORVMap;

// A service that follows the installed-map pool's active map: the search
// thread (which searches the active map) and the ratings cache (which loads
// the featured ratings of the active map's database). Their modules install
// them with ORVMapDatabasePool::setSearchThread() and setRatingsCache().
//
// Called on the thread that changes the active map (the main thread), with no
// lock of the catalogue held.
class ORVActiveMapFollower {
 public:
  virtual ~ORVActiveMapFollower() = default;
  // `map` is the new active map, or nothing.
  virtual void followActiveMap(const std::shared_ptr<ORVMap>& map) = 0;
};
