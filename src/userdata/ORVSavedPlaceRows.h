#pragma once

#include <optional>
#include <string>

#include "platform/base/Database.h"

class ORVGenericMapObject;

// Helpers the saved-places records share for the rows they keep per place.
namespace savedplaces {

// Which identity of a place is tried after its local id.
enum class IdentityOrder { UniqueIdFirst, CatalogueIdFirst };

struct RowQuery {
  std::string sql;
  base::SqlArgs args;
};

// The query for the place's row of a table keyed by the place's local id:
// `keySelect` ("select * from Annotation where anno_mapobj_id") compared with
// the place's local id, else matched through the place cache by the place's
// unique id or catalogue id in the given order. Nothing for a place with none
// of the three.
std::optional<RowQuery> rowQueryForPlace(const ORVGenericMapObject& place, IdentityOrder order,
                                         const std::string& keySelect);

}  // namespace savedplaces
