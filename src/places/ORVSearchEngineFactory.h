#pragma once

#include <memory>

class ORVAddressMapObjectSearchInterface;
class ORVMap;
class ORVMapObjectSearchInterface;

// Chooses the engine that answers the place queries of a map: the shared SQL
// engine for maps searched through their database, an index engine, made
// for each call, for maps searched through their place index
// (ORVMap::supportsQuarrix); the same for the house-number queries. Any
// thread.
class ORVSearchEngineFactory {
 public:
  ORVSearchEngineFactory() = delete;

  // The engine of `map`: the shared SQL engine, or a new index engine; null
  // without a map.
  static std::shared_ptr<ORVMapObjectSearchInterface> getSearchEngine(
      const std::shared_ptr<ORVMap>& map);
  // The house-number engine of `map`: a new SQL or index engine; null
  // without a map.
  static std::shared_ptr<ORVAddressMapObjectSearchInterface> getAddressSearchEngine(
      const std::shared_ptr<ORVMap>& map);
};
