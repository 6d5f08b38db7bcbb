/*
 * Reads the category table into linked nodes on the first lookup and answers later lookups from
 * memory. Both lookups go through synchronizedLoadFromBundle(), whose once-flag runs load() a
 * single time. load() fills two containers that the lookups share: an id map for all levels and a
 * list of the level-1 nodes. These two hold the tree together, since nodes refer to their
 * ancestors weakly.
 */
#include "places/ORVMapObjectTypeFactory.h"

#include "places/ORVMapObjectType.h"
#include "platform/base/Database.h"
#include "platform/base/InstalledService.h"
#include "platform/base/Log.h"
#include "shell/ORVApplicationBundle.h"
#include "shell/ORVLocalization.h"

namespace {

constexpr const char* kMapObjectTypeFactoryLog = "categories";

base::InstalledService<ORVMapObjectTypeFactory> sharedFactory;

// Ids and sort orders are stored as 32-bit integers.
std::int64_t int32Column(const base::ResultSet& row, const char* column) {
  // The cast keeps the low 32 bits, so a stored 4294967295 reads as -1.
  return static_cast<std::int32_t>(row.int64Value(column));
}

}  // namespace

std::shared_ptr<ORVMapObjectTypeFactory> ORVMapObjectTypeFactory::sharedInstance() {
  return sharedFactory.getOrInstall([] { return std::make_shared<ORVMapObjectTypeFactory>(); });
}

void ORVMapObjectTypeFactory::resetSharedInstanceForTesting() {
  sharedFactory.reset();
}

ORVMapObjectTypeFactory::ORVMapObjectTypeFactory(std::optional<std::string> databasePath)
    : databasePath_(std::move(databasePath)) {}

ORVMapObjectTypeFactory::~ORVMapObjectTypeFactory() = default;

std::shared_ptr<ORVMapObjectType> ORVMapObjectTypeFactory::categoryByCategoryId(
    std::int64_t categoryId) {
  synchronizedLoadFromBundle();
  const auto it = allCategories_.find(categoryId);
  return it == allCategories_.end() ? nullptr : it->second;
}

const std::vector<std::shared_ptr<ORVMapObjectType>>& ORVMapObjectTypeFactory::categoryOneTypes() {
  synchronizedLoadFromBundle();
  return categoryOneTypes_;
}

void ORVMapObjectTypeFactory::synchronizedLoadFromBundle() {
  // load() must not call a lookup on the same factory: entering call_once again on this flag from
  // inside would deadlock.
  std::call_once(loadOnce_, [this] { load(); });
}

ORVColor ORVMapObjectTypeFactory::colorFromResult(const base::ResultSet& row) {
  // Dividing by 255.0 rather than 255 keeps the fraction: 51 gives 0.2, where integer division
  // would give 0.
  return {row.int64Value("cat1_red") / 255.0, row.int64Value("cat1_green") / 255.0,
          row.int64Value("cat1_blue") / 255.0, row.int64Value("cat1_alpha") / 255.0};
}

void ORVMapObjectTypeFactory::load() {
  const auto path = databasePath_
                        ? databasePath_
                        : ORVApplicationBundle::pathForResource(kDatabaseName, kDatabaseType);
  base::Database db;
  if (!path || !db.open(*path, base::OpenMode::ReadOnly)) {
    base::logError(kMapObjectTypeFactoryLog)
        << "no category tree: cannot open "
        << (path ? *path : std::string(kDatabaseName) + "." + kDatabaseType);
    return;
  }

  allCategories_[kSavedPlaceCategoryId] = std::make_shared<ORVMapObjectType>(
      kSavedPlaceCategoryId, ORVLocalization::localizedString("My saved place"), 0,
      ORVColor::redColor());

  // The loop compares a row only with the current nodes, so equal ids must be adjacent. Rows
  // (cat1, cat2, type) of (1, 10, 100), (1, 11, 110), (2, 11, 200) give level-1 nodes 1 and 2,
  // nodes 10 and 11 under 1, and another node 11 under 2, which is the one a lookup of 11 finds.
  auto rows = db.query("select * from orv_obj_type order by cat1_id, cat2_id, obj_type_id");
  if (!rows.valid()) {
    base::logError(kMapObjectTypeFactoryLog)
        << "cannot read the categories of " << *path << ": " << db.lastErrorMessage();
    return;
  }
  std::shared_ptr<ORVMapObjectType> level1;
  std::shared_ptr<ORVMapObjectType> level2;
  while (rows.next()) {
    const ORVColor color = colorFromResult(rows);
    const std::int64_t cat1 = int32Column(rows, "cat1_id");
    if (!level1 || level1->categoryID() != cat1) {
      level1 = std::make_shared<ORVMapObjectType>(cat1, rows.textValue("cat1"),
                                                  int32Column(rows, "cat1_sort_order"), color);
      allCategories_[cat1] = level1;
      categoryOneTypes_.push_back(level1);
      // A new level 1 always starts a new level 2, so that no node lands under
      // a level-2 node of another level-1 category.
      level2.reset();
    }
    const std::int64_t cat2 = int32Column(rows, "cat2_id");
    if (!level2 || level2->categoryID() != cat2) {
      level2 = std::make_shared<ORVMapObjectType>(cat2, rows.textValue("cat2"),
                                                  int32Column(rows, "cat2_sort_order"), color);
      // Attached before any leaf is added to it: a leaf copies its root from level2, which would
      // otherwise still be its own root.
      level1->addChildCategory(level2);
      allCategories_[cat2] = level2;
    }
    if (const auto cat3 = rows.getText("cat3")) {
      const std::int64_t type = int32Column(rows, "obj_type_id");
      auto node =
          std::make_shared<ORVMapObjectType>(type, *cat3, int32Column(rows, "sort_order"), color);
      level2->addChildCategory(node);
      allCategories_[type] = node;
    }
  }
  // Nodes read before the failure stay in the tree.
  if (rows.failed()) {
    base::logError(kMapObjectTypeFactoryLog)
        << "the category rows of " << *path << " stop early: " << db.lastErrorMessage();
  }
}
