/*
 * Links the nodes of the category tree and answers a node's root, which each child copies from its
 * parent when it is attached.
 */
#include "places/ORVMapObjectType.h"

#include <utility>

ORVMapObjectType::ORVMapObjectType(std::int64_t categoryID, std::string nameLocalized,
                                   std::int64_t sortOrder, ORVColor color)
    : categoryID_(categoryID),
      nameLocalized_(std::move(nameLocalized)),
      sortOrder_(sortOrder),
      color_(color) {}

std::shared_ptr<ORVMapObjectType> ORVMapObjectType::rootCategory() const {
  if (ownRoot_) return std::const_pointer_cast<ORVMapObjectType>(shared_from_this());
  return root_.lock();
}

void ORVMapObjectType::addChildCategory(const std::shared_ptr<ORVMapObjectType>& child) {
  if (!child) return;
  children_.push_back(child);
  child->parent_ = weak_from_this();
  child->ownRoot_ = false;
  // The root is taken once, here, so a tree is linked from the top down: descendants that `child`
  // already has keep the root they had.
  child->root_ = rootCategory();
}

std::string ORVMapObjectType::description() const {
  return "categoryID: " + std::to_string(categoryID_) + ", name: " + nameLocalized_ +
         ", sortOrder: " + std::to_string(sortOrder_) +
         ", objectCount=" + std::to_string(objectCount_);
}
