#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "places/ORVColor.h"

namespace base {
class ResultSet;
}
class ORVMapObjectType;

// The category tree of places, read once from the category database
// "category_names.sqlite" (table orv_obj_type, one row per object type with
// its level-2 and level-1 category) and kept in memory.
//
// Loading walks the rows ordered by cat1_id, cat2_id, obj_type_id. A row makes
// a level-1 node when its cat1_id differs from the current one, a level-2 node
// when its cat2_id differs from the current one or its level 1 changed (so a
// level-2 id found under two level-1 categories gives a node under each, and
// a type always lands under a node of its own row's level 1), and a level-3
// node when cat3 is not NULL. Every node takes the colour of its row's level 1.
// A later node with an id already registered replaces it in the id lookup.
// Besides the rows, the tree holds the synthetic category 100001 of the
// places the user created ("My saved place", red, its own root, not a level-1
// entry).
//
// A database that does not open leaves the tree empty (the synthetic node
// too); that is logged once and never retried. A failing query is logged and
// leaves only the synthetic node.
//
// Threads: any thread. The first lookup loads the tree under the factory's
// lock; callers arriving meanwhile wait for it. After that the tree is only read.
class ORVMapObjectTypeFactory {
 public:
  static constexpr std::int64_t kSavedPlaceCategoryId = 100001;
  static constexpr const char* kDatabaseName = "category_names";
  static constexpr const char* kDatabaseType = "sqlite";

  // The one factory, reading the category database of the application package.
  static std::shared_ptr<ORVMapObjectTypeFactory> sharedInstance();
  // Drops the shared factory so the next sharedInstance() reads the package
  // again. Tests only, while no other thread uses the tree.
  static void resetSharedInstanceForTesting();

  // A factory reading the database at `databasePath`; nothing: the
  // application package's "category_names.sqlite", looked up when loading.
  explicit ORVMapObjectTypeFactory(std::optional<std::string> databasePath = std::nullopt);
  ~ORVMapObjectTypeFactory();
  ORVMapObjectTypeFactory(const ORVMapObjectTypeFactory&) = delete;
  ORVMapObjectTypeFactory& operator=(const ORVMapObjectTypeFactory&) = delete;

  // The node with this id, or null. Loads the tree first.
  std::shared_ptr<ORVMapObjectType> categoryByCategoryId(std::int64_t categoryId);
  // The level-1 nodes in load order. Loads the tree first.
  const std::vector<std::shared_ptr<ORVMapObjectType>>& categoryOneTypes();
  // Loads the tree unless it was loaded (or tried) before.
  void synchronizedLoadFromBundle();

  // The level-1 colour of the current row: cat1_red, cat1_green, cat1_blue and
  // cat1_alpha, each divided by 255.
  static ORVColor colorFromResult(const base::ResultSet& row);

 private:
  void load();

  std::optional<std::string> databasePath_;
  std::once_flag loadOnce_;
  // Written once inside loadOnce_, read-only after.
  std::map<std::int64_t, std::shared_ptr<ORVMapObjectType>> allCategories_;
  std::vector<std::shared_ptr<ORVMapObjectType>> categoryOneTypes_;
};
