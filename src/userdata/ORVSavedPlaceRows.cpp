/*
 * Builds a parameterised query for a place's row from the first identity the place has, local id
 * first.
 */
#include "userdata/ORVSavedPlaceRows.h"

#include "places/ORVGenericMapObject.h"

namespace savedplaces {

std::optional<RowQuery> rowQueryForPlace(const ORVGenericMapObject& place, IdentityOrder order,
                                         const std::string& keySelect) {
  // With local id 7 the key is compared directly, giving "...=?" and {7}; the order is not
  // consulted.
  if (const auto local = place.localMapObjectId()) return RowQuery{keySelect + "=?", {*local}};
  const auto byUnique = [&]() -> std::optional<RowQuery> {
    if (!place.uniqueId()) return std::nullopt;
    // The table is keyed by local id, so the subquery translates the unique id into local ids
    // first.
    return RowQuery{keySelect + " in (select Local_MapObj_ID from mapobject where uniqueid=?)",
                    {*place.uniqueId()}};
  };
  const auto byCatalogue = [&]() -> std::optional<RowQuery> {
    if (!place.orvaneId()) return std::nullopt;
    return RowQuery{keySelect + " in (select Local_MapObj_ID from mapobject where Orvane_ID=?)",
                    {*place.orvaneId()}};
  };
  if (order == IdentityOrder::UniqueIdFirst) {
    if (auto query = byUnique()) return query;
    return byCatalogue();
  }
  if (auto query = byCatalogue()) return query;
  return byUnique();
}

}  // namespace savedplaces
