#pragma once

class ORVMapObject;

// The personal-list service, as far as places ask it; the saved-places
// subsystem implements it. Main thread.
class ORVPersonalListService {
 public:
  virtual ~ORVPersonalListService() = default;
  // Removes the place from every list of the service's list cache.
  virtual void removeFromAllList(ORVMapObject& place) = 0;
};
