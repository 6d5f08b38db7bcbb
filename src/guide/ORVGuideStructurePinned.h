#pragma once

#include <string>

#include "guide/ORVGuideStructure.h"

// The user's pinned places (of filterToMap, or of all maps), by relevance on
// index maps.
class ORVGuideStructurePinned : public ORVGuideStructure {
 public:
  using ORVGuideStructure::ORVGuideStructure;

  Result mapObjectFactoryObj() override;
  // Orders the loaded places by distance, nearest first (the argument is not
  // used).
  void loadMapObjectsForLocation(const device::Location& location) override;
  void releaseCaches() override;
  std::string guideStructureScreenDescriptor() const override;
};
