#include "places/ORVSearchEngineFactory.h"

#include "catalogue/model/ORVMap.h"
#include "places/ORVMapObjectFactory.h"
#include "platform/base/Log.h"

std::shared_ptr<ORVMapObjectSearchInterface> ORVSearchEngineFactory::getSearchEngine(
    const std::shared_ptr<ORVMap>& map) {
  if (!map) return nullptr;
  if (!map->supportsQuarrix()) return ORVMapObjectFactory::sharedInstance();
  base::logWarning("places") << "map " << map->mapId()
                             << " is searched through its place index, which is not read yet";
  return nullptr;
}
