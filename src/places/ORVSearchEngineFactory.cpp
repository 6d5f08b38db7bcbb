#include "places/ORVSearchEngineFactory.h"

#include "catalogue/model/ORVMap.h"
#include "places/ORVAddressMapObjectFactory.h"
#include "places/ORVMapObjectFactory.h"
#include "platform/base/Log.h"

namespace {

// Index maps get their engines from the index engine, which is not built yet.
void logNoIndexEngine(const ORVMap& map) {
  base::logWarning("places") << "map " << map.mapId()
                             << " is searched through its place index, which is not read yet";
}

}  // namespace

std::shared_ptr<ORVMapObjectSearchInterface> ORVSearchEngineFactory::getSearchEngine(
    const std::shared_ptr<ORVMap>& map) {
  if (!map) return nullptr;
  if (!map->supportsQuarrix()) return ORVMapObjectFactory::sharedInstance();
  logNoIndexEngine(*map);
  return nullptr;
}

std::shared_ptr<ORVAddressMapObjectSearchInterface> ORVSearchEngineFactory::getAddressSearchEngine(
    const std::shared_ptr<ORVMap>& map) {
  if (!map) return nullptr;
  if (!map->supportsQuarrix()) return std::make_shared<ORVAddressMapObjectFactory>();
  logNoIndexEngine(*map);
  return nullptr;
}
