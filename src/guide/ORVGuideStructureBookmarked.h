#pragma once

#include <memory>
#include <string>

#include "guide/ORVGuideStructure.h"

class ORVPersonalList;

// The places of one personal list (of filterToMap, or of all maps), by
// relevance on index maps. Without a list it loads nothing.
class ORVGuideStructureBookmarked : public ORVGuideStructure {
 public:
  using ORVGuideStructure::ORVGuideStructure;

  const std::shared_ptr<ORVPersonalList>& list() const { return list_; }
  void setList(std::shared_ptr<ORVPersonalList> list) { list_ = std::move(list); }

  Result mapObjectFactoryObj() override;
  // Orders the loaded places by distance, nearest first, without loading
  // (the argument is not used).
  void loadMapObjectsForLocation(const device::Location& location) override;
  void releaseCaches() override;
  std::string guideStructureScreenDescriptor() const override;

 private:
  std::shared_ptr<ORVPersonalList> list_;
};
