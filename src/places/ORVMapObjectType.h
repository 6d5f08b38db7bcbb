#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "places/ORVColor.h"

// One node of the three-level category tree: a level-1 group, a level-2 kind
// of place or a level-3 object type (the type stored on places); all levels
// share one id space. Nodes are made and linked by ORVMapObjectTypeFactory,
// which owns them; they live in std::shared_ptr.
//
// Parent and root are held weakly: a node never keeps its ancestors alive,
// and once an ancestor is gone the reference reads as null.
//
// Threads: after the tree is loaded every field is only read, from any
// thread, except objectCount, which only the main thread's list screens use.
class ORVMapObjectType : public std::enable_shared_from_this<ORVMapObjectType> {
 public:
  // A node that is its own root, without parent or children.
  ORVMapObjectType(std::int64_t categoryID, std::string nameLocalized, std::int64_t sortOrder,
                   ORVColor color);
  ORVMapObjectType(const ORVMapObjectType&) = delete;
  ORVMapObjectType& operator=(const ORVMapObjectType&) = delete;

  std::int64_t categoryID() const { return categoryID_; }
  // The display name, as the category database stores it.
  const std::string& nameLocalized() const { return nameLocalized_; }
  // The position among siblings when a screen sorts them.
  std::int64_t sortOrder() const { return sortOrder_; }
  // The level-1 colour of the row that created the node.
  const ORVColor& color() const { return color_; }

  // The level-1 ancestor; the node itself for a level-1 node and for the
  // synthetic category of the user's places.
  std::shared_ptr<ORVMapObjectType> rootCategory() const;
  // The parent; null on level-1 nodes.
  std::shared_ptr<ORVMapObjectType> parentCategory() const { return parent_.lock(); }
  // Children in the order they were added.
  const std::vector<std::shared_ptr<ORVMapObjectType>>& childCategories() const {
    return children_;
  }
  bool isRoot() const { return ownRoot_; }

  // Appends `child` and makes this node its parent and this node's root its
  // root. This node must live in a std::shared_ptr.
  void addChildCategory(const std::shared_ptr<ORVMapObjectType>& child);

  // Scratch counter for list screens (the number of places of this category
  // in the list they show); the tree never sets it. Main thread.
  std::int64_t objectCount() const { return objectCount_; }
  void setObjectCount(std::int64_t count) { objectCount_ = count; }

  // "categoryID: <id>, name: <name>, sortOrder: <n>, objectCount=<n>".
  std::string description() const;
  // The category id (equality stays identity).
  std::size_t hash() const { return static_cast<std::size_t>(categoryID_); }

 private:
  std::int64_t categoryID_;
  std::string nameLocalized_;
  std::int64_t sortOrder_;
  ORVColor color_;
  bool ownRoot_ = true;
  std::weak_ptr<ORVMapObjectType> root_;  // used when !ownRoot_
  std::weak_ptr<ORVMapObjectType> parent_;
  std::vector<std::shared_ptr<ORVMapObjectType>> children_;
  std::int64_t objectCount_ = 0;
};
