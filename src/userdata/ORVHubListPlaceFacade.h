#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "places/ORVHubPlaceFacade.h"

class ORVHubListMapObj;

// The data facade as the place model asks it, with the lists that hold a place
// answered here: the memberships are rows of the user's lists, which live in
// user data above the Hub. Every other question goes to the facade it was made
// over (`below`, the Hub's place-cache facade in the program). Any thread but the Hub database
// queue's.
class ORVHubListPlaceFacade final : public ORVHubPlaceFacadeLayer {
 public:
  explicit ORVHubListPlaceFacade(std::shared_ptr<ORVHubPlaceFacade> below);

  // The place's memberships not removed, by list id, found by the first
  // identity the place has: its local id, else its catalogue id, else its
  // unique id (both through the place cache). Each membership carries the
  // place's local id, nothing when the place has none. No identity, no
  // query; empty for a place on no list.
  static std::map<std::int64_t, std::shared_ptr<ORVHubListMapObj>> membershipsForMapObject(
      const ORVMapObject& place);

  // The lists of the place's memberships, by list id. A membership whose list
  // is deleted (its rows stay until the deletion is pushed) or missing is left
  // out, as the list counts leave it out.
  ORVPersonalListsById listsForMapObject(const ORVMapObject& place) override;
};
