/*
 * Resolves a boundary id to its record through a text search on the map's index, then checks the
 * id of the first hit before returning it.
 */
#include "places/ORVBoundarySingleton.h"

#include <string>

#include "catalogue/model/ORVMap.h"
#include "places/ORVBoundaryIndexable.h"
#include "platform/base/Log.h"
#include "searchindex/objects/QXHit.h"
#include "searchindex/objects/QXIndex.h"
#include "searchindex/objects/QXSearchQuery.h"
#include "searchindex/objects/QXSearchResult.h"

std::shared_ptr<ORVBoundarySingleton> ORVBoundarySingleton::sharedInstance() {
  static const auto instance = std::make_shared<ORVBoundarySingleton>();
  return instance;
}

std::shared_ptr<ORVBoundaryIndexable> ORVBoundarySingleton::getBoundaryMap(std::int32_t boundaryId,
                                                                           ORVMap& map) {
  const auto index = map.boundaryIndex();
  if (!index) return nullptr;
  try {
    // The signed decimal text matches the form ORVBoundaryIndexable::getUID() gives: a stored id
    // of 4294967295 is searched as "-1".
    const auto query = QXSearchQuery::queryWithString(std::to_string(boundaryId));
    const auto result = index->search(*query);
    if (!result || result->nbTotalHits() == 0 || result->hits().empty()) return nullptr;
    auto record =
        std::dynamic_pointer_cast<ORVBoundaryIndexable>(result->hits().front()->userData());
    // The cast brings the unsigned stored id to the signed form of the argument. A hit whose data
    // is of another type has become null in the cast above and ends here too.
    if (!record || static_cast<std::int32_t>(record->boundaryID()) != boundaryId) return nullptr;
    return record;
  } catch (const std::exception& error) {
    base::logError("places") << "boundary " << boundaryId << " of map " << map.mapId()
                             << " cannot be read: " << error.what();
    return nullptr;
  }
}
