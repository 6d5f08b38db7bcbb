#pragma once

#include "guide/ORVGuideStructure.h"

// The city's top places of its types.
class ORVGuideStructureTopPlaces : public ORVGuideStructure {
 public:
  using ORVGuideStructure::ORVGuideStructure;

  Result mapObjectFactoryObj() override;
  void releaseCaches() override;
};
