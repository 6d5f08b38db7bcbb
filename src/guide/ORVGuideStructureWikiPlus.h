#pragma once

#include "guide/ORVGuideStructure.h"

// The places that have a Wikipedia article; reloaded around a location
// (index maps), the article places of its types there.
class ORVGuideStructureWikiPlus : public ORVGuideStructure {
 public:
  using ORVGuideStructure::ORVGuideStructure;

  Result mapObjectFactoryObj() override;
  void loadMapObjectsForLocation(const device::Location& location) override;
  void releaseCaches() override;
};
