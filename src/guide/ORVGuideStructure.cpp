#include "guide/ORVGuideStructure.h"

void ORVGuideStructure::addChildGuideStructure(const std::shared_ptr<ORVGuideStructure>& child) {
  if (!child) return;
  child->parent_ = weak_from_this();
  children_.push_back(child);
}
