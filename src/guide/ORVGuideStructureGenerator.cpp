/*
 * Builds a map's category tree from the place counts in its database, up to three levels below the
 * root. One query yields the level-1 rows; for each of them buildChildren queries the next level
 * and calls itself again for the object types. Rows with enough places become nodes and small ones
 * are gathered into one Other node. A level that offers too little choice is not attached, and its
 * parent then lists places by its own id. The build holds the lock of the map's connection from
 * the first query to the last.
 */
#include "guide/ORVGuideStructureGenerator.h"

#include <cstdint>
#include <string>
#include <vector>

#include "catalogue/model/ORVMap.h"
#include "guide/ORVGuideStructure.h"
#include "platform/base/Database.h"
#include "platform/base/Log.h"
#include "platform/base/Mutex.h"
#include "shell/ORVLocalization.h"

namespace {

constexpr const char* kGuideStructureGeneratorLog = "guide";
// A category needs more places than this for a node of its own.
constexpr std::int64_t kOwnNodeThreshold = 10;
// Counts only where nodes are sorted by this key; in the tree itself Other comes last because it
// is appended last.
constexpr std::int64_t kOtherSortOrder = 1000;

// The columns of one child level: level 2 below a level-1 node, level 3
// below a level-2 node.
struct Level {
  // A value of 1 in this column gives a row its own node however few places it has.
  const char* forceColumn;
  const char* sortColumn;
  const char* idColumn;
  std::int32_t categoryType;
  bool leaf;  // object types never get children
};
constexpr Level kLevel2{"cat2_force_own_category", "cat2_sort_order", "cat2_id", 1, false};
constexpr Level kLevel3{"force_own_category", "sort_order", "obj_type_id", 2, true};

// Works for a single build: it borrows the map, the database and the root by reference, so it must
// not outlive the call that makes it.
class Builder {
 public:
  Builder(const std::shared_ptr<ORVMap>& map, base::Database& db, bool forPOISearch, bool indexMap,
          ORVGuideStructure& root)
      : map_(map),
        db_(db),
        plural_(forPOISearch ? "" : "_plural"),
        indexMap_(indexMap),
        root_(root) {}

  // Level 2 reads cat2 for a place search and cat2_plural otherwise.
  std::string nameColumn(int level) const { return "cat" + std::to_string(level) + plural_; }

  void build(bool forPOISearch) {
    const std::string name = nameColumn(1);
    // The 10 in the having clause equals kOwnNodeThreshold but is written out, so a change of the
    // threshold has to be made in both places.
    base::ResultSet rows =
        db_.query("select c.obj_type,cat1_id, cat1_sort_order SORT_ORDER, " + name +
                  " DISPLAY_NAME1, sum(obj_count) COUNTOVERTEN  from obj_type_counts c inner join "
                  "attachedcategorydb.orv_obj_type o on c.obj_type = o.obj_type_id where "
                  "cat1_do_not_show_in_list != 1 group by cat1_id, cat1_sort_order, " +
                  name + " having sum(obj_count) > 10 order by cat1_sort_order, COUNTOVERTEN DESC");
    logFailure(rows, "level-1 categories");
    while (rows.next()) {
      auto node = makeNode(rows, "cat1_id", "SORT_ORDER", "COUNTOVERTEN", 0);
      // On index maps a level-1 node lists by its own id even when it has children; elsewhere it
      // gets that id only if it stays childless.
      if (indexMap_) node->setBuiltTypeIDs({node->database_id()});
      // Outside a place search only the hotels category joins the root. The others are still
      // built, which enters their counts in the root's map, and are freed at the end of the loop
      // pass.
      if (forPOISearch || node->database_id() == ORVGuideStructure::kHotelsCategoryId) {
        root_.addSubStructure(node);
      }
      if (node->subObjectCounts() >= 1) buildChildren(*node, kLevel2);
      if (node->childGuideStructures().empty()) node->setBuiltTypeIDs({node->database_id()});
    }
  }

 private:
  std::shared_ptr<ORVGuideStructure> makeNode(const base::ResultSet& row, const char* idColumn,
                                              const char* sortColumn, const char* countColumn,
                                              std::int32_t categoryType) {
    auto node = std::make_shared<ORVGuideStructure>(row.textValue("DISPLAY_NAME1"));
    node->setDatabase_id(row.intValue(idColumn));
    node->setGuideStructureImageID(node->database_id());
    node->setSortOrder(row.intValue(sortColumn));
    node->setSubObjectCounts(row.intValue(countColumn));
    node->setCategoryType(categoryType);
    node->setGuideStructureMap(map_);
    // A later node with the same obj_type overwrites this count, and children are made after their
    // parent.
    root_.allCategoriesCount()[row.intValue("obj_type")] = node->subObjectCounts();
    return node;
  }

  // The children of `parent` from the rows of the next level; attached only
  // when they make a choice worth offering.
  void buildChildren(ORVGuideStructure& parent, const Level& level) {
    const int nameLevel = level.leaf ? 3 : 2;
    const std::string name = nameColumn(nameLevel);
    const std::string sql =
        level.leaf
            ? "select c.obj_type,force_own_category, sort_order, obj_type_id, " + name +
                  " DISPLAY_NAME1, sum(obj_count) OBJCOUNT from obj_type_counts c inner join "
                  "attachedcategorydb.orv_obj_type o on c.obj_type = o.obj_type_id where "
                  "cat2_id = ? and cat3 is not null and do_not_show_in_list != 1 group by "
                  "force_own_category, sort_order, obj_type_id, " +
                  name + " order by sort_order, OBJCOUNT DESC;"
            : "select c.obj_type,cat2_force_own_category, cat2_sort_order, cat2_id, " + name +
                  " DISPLAY_NAME1, sum(obj_count) OBJCOUNT from obj_type_counts c inner join "
                  "attachedcategorydb.orv_obj_type o on c.obj_type = o.obj_type_id where "
                  "cat1_id = ? and cat2_do_not_show_in_list != 1 group by "
                  "cat2_force_own_category, cat2_sort_order, cat2_id, " +
                  name + " order by cat2_sort_order, OBJCOUNT DESC;";
    // The parent's id fills the placeholder, so it must be a cat1_id for level 2 and a cat2_id for
    // level 3.
    base::ResultSet rows = db_.query(sql, {parent.database_id()});
    logFailure(rows, level.leaf ? "object types" : "level-2 categories");
    std::vector<std::shared_ptr<ORVGuideStructure>> own;
    ORVGuideStructure::TypeIds gathered;
    std::int64_t gatheredCount = 0;
    while (rows.next()) {
      const std::int64_t count = rows.intValue("OBJCOUNT");
      // A row with 11 places gets its own node and one with 10 is gathered, unless its force
      // column is 1. A row with no places that is not forced is dropped.
      if (count > kOwnNodeThreshold || rows.intValue(level.forceColumn) == 1) {
        auto node =
            makeNode(rows, level.idColumn, level.sortColumn, "OBJCOUNT", level.categoryType);
        parent.setSubObjectCounts(parent.subObjectCounts() + node->subObjectCounts());
        own.push_back(node);
        if (level.leaf) {
          node->setBuiltTypeIDs({node->database_id()});
        } else {
          // The recursion ends here, since level 3 is a leaf level and never descends further.
          buildChildren(*node, kLevel3);
          if (node->childGuideStructures().empty()) node->setBuiltTypeIDs({node->database_id()});
        }
      } else if (count >= 1) {
        gathered.push_back(rows.intValue(level.idColumn));
        gatheredCount += count;
      }
    }
    // Two own nodes are enough, or one beside more than 10 gathered places. One own node with 6
    // and 5 gathered places passes with 11; with 6 and 4 it does not, the nodes made here are
    // dropped, and the caller gives the childless parent its own id.
    if (own.size() < 2 && !(own.size() == 1 && gatheredCount > kOwnNodeThreshold)) return;
    auto all = std::make_shared<ORVGuideStructure>(ORVLocalization::localizedString("All"));
    all->setDatabase_id(ORVGuideStructure::kAllId);
    all->setGuideStructureImageID(parent.database_id());
    all->setGuideStructureMap(map_);
    // The parent's own id makes All cover the small rows too, not just the nodes listed after it.
    all->setBuiltTypeIDs({parent.database_id()});
    parent.addSubStructure(all);
    for (const auto& node : own) parent.addSubStructure(node);
    if (gathered.empty()) return;
    auto other = std::make_shared<ORVGuideStructure>(ORVLocalization::localizedString("Other"));
    other->setDatabase_id(ORVGuideStructure::kOtherId);
    other->setGuideStructureImageID(parent.database_id());
    other->setSortOrder(kOtherSortOrder);
    other->setSubObjectCounts(gatheredCount);
    other->setGuideStructureMap(map_);
    // These are ids of the level being read: cat2 ids under a level-1 node, object types under a
    // level-2 node.
    other->setBuiltTypeIDs(gathered);
    parent.addSubStructure(other);
  }

  // Only reports, so the build goes on with the remaining categories. The message is the
  // connection's latest error, so this has to run before another query.
  void logFailure(const base::ResultSet& rows, const char* what) const {
    if (rows.failed() || !rows.valid()) {
      base::logWarning(kGuideStructureGeneratorLog)
          << "the category tree of map " << map_->mapId() << " has no " << what << ": "
          << db_.lastErrorMessage();
    }
  }

  const std::shared_ptr<ORVMap>& map_;
  base::Database& db_;
  std::string plural_;
  bool indexMap_;
  ORVGuideStructure& root_;
};

}  // namespace

std::shared_ptr<ORVGuideStructure>
ORVGuideStructureGenerator::getRootGuideStructureForMapForPOISearch(
    const std::shared_ptr<ORVMap>& map, bool forPOISearch) {
  auto root = std::make_shared<ORVGuideStructure>(map ? map->name_localized().value_or("") : "");
  root->setGuideStructureMap(map);
  // Callers get a root even without a map or an open database; it then simply has no children.
  if (!map) return root;
  const auto db = map->mapDB();
  if (!db) {
    base::logWarning(kGuideStructureGeneratorLog)
        << "the category tree of map " << map->mapId() << " is empty: its database does not open";
    return root;
  }
  // Asked before the connection's lock is taken (the lock order of ORVMap).
  const bool indexMap = map->supportsQuarrix();
  // Taken once for the whole build, because child queries run while the parent's rows are still
  // being read. The guard is declared after db, so it unlocks before that pointer is released.
  base::LockGuard lock(db->mutex());
  Builder(map, *db, forPOISearch, indexMap, *root).build(forPOISearch);
  return root;
}
