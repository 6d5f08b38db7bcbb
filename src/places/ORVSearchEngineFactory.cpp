/*
 * Both choosers check for a missing map first and then ask the same flag of the map, so a map's
 * place search and its house-number search come from the same kind of engine; the SQL place engine
 * is the one object here that callers share.
 */
#include "places/ORVSearchEngineFactory.h"

#include "catalogue/model/ORVMap.h"
#include "places/ORVAddressMapObjectFactory.h"
#include "places/ORVMapObjectFactory.h"
#include "places/ORVQuarrixAddressMapObjectFactory.h"
#include "places/ORVQuarrixMapObjectFactory.h"

std::shared_ptr<ORVMapObjectSearchInterface> ORVSearchEngineFactory::getSearchEngine(
    const std::shared_ptr<ORVMap>& map) {
  if (!map) return nullptr;
  if (!map->supportsQuarrix()) return ORVMapObjectFactory::sharedInstance();
  return std::make_shared<ORVQuarrixMapObjectFactory>();
}

std::shared_ptr<ORVAddressMapObjectSearchInterface> ORVSearchEngineFactory::getAddressSearchEngine(
    const std::shared_ptr<ORVMap>& map) {
  if (!map) return nullptr;
  if (!map->supportsQuarrix()) return std::make_shared<ORVAddressMapObjectFactory>();
  return std::make_shared<ORVQuarrixAddressMapObjectFactory>();
}
