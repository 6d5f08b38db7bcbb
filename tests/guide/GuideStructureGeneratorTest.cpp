/*
 * Checks how the generator turns a map into a tree of guide nodes. It joins two databases: the
 * category names, written once per test into the resources directory, and the map's own table of
 * place counts per object type. The tests dump the resulting tree as text, one line per node, so a
 * single comparison covers names, ids, order, counts and nesting. The same town is built for the
 * POI search, for list mode and for a newer map version, and the differences between the dumps are
 * what the tests are about.
 */
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "catalogue/model/ORVMap.h"
#include "citygen/CategoryDatabaseWriter.h"
#include "citygen/SqliteFile.h"
#include "guide/GuideTestSupport.h"
#include "guide/ORVGuideStructure.h"
#include "guide/ORVGuideStructureGenerator.h"
#include "platform/base/Database.h"
#include "platform/base/Files.h"
#include "shell/ORVDocumentStorage.h"

namespace guidetest {
namespace {

using Strings = std::vector<std::string>;

citygen::ObjectType type(std::int32_t id, const std::string& name, std::int32_t sortOrder,
                         bool force = false) {
  citygen::ObjectType t;
  t.id = id;
  t.name = name;
  t.plural = name + "s";
  t.sortOrder = sortOrder;
  t.forceOwnCategory = force;
  return t;
}

// With `force` set, a kind keeps a node of its own however few places it has, as the post office
// with 3 does.
citygen::Subcategory sub(std::int32_t id, const std::string& name, std::int32_t sortOrder,
                         std::vector<citygen::ObjectType> types, bool force = false) {
  citygen::Subcategory s;
  s.id = id;
  s.name = name;
  s.plural = name + "s";
  s.sortOrder = sortOrder;
  s.forceOwnCategory = force;
  s.types = std::move(types);
  return s;
}

// Takes the plural separately, because adding an "s" would be wrong for Food.
citygen::Category category(std::int32_t id, const std::string& name, const std::string& plural,
                           std::int32_t sortOrder, std::vector<citygen::Subcategory> subs,
                           bool hidden = false) {
  citygen::Category c;
  c.id = id;
  c.name = name;
  c.plural = plural;
  c.sortOrder = sortOrder;
  c.hidden = hidden;
  c.subcategories = std::move(subs);
  return c;
}

// A town's categories and counts around the thresholds, one object type per
// level-2 category where a level-1 row's type key matters:
//  - Sight (1): Museum 50 and two small kinds, 4 and 5 (9 gathered: a leaf);
//  - Food (2): Restaurant with two types of 30 and 20, and two small kinds, 6
//    and 5 (11 gathered: All, Restaurant, Other);
//  - Service (5): a forced Post office of 3 and Bank of 11 (All and both);
//  - Hotel (14): Hotel 12 (one own node, nothing gathered: a leaf);
//  - Road (29): hidden, 100 streets.
citygen::CategoryTree townCategories() {
  // Ids are nested by two digits per level: type 20102 is the second type of subcategory 201,
  // which is the first of category 2. This makes the expected dumps readable.
  citygen::CategoryTree tree;
  tree.categories = {
      category(1, "Sight", "Sights", 1,
               {sub(101, "Museum", 1, {type(10101, "Art museum", 1)}),
                sub(102, "Monument", 2, {type(10201, "Statue", 1)}),
                sub(103, "Church", 3, {type(10301, "Chapel", 1)})}),
      category(2, "Food", "Food", 2,
               {sub(201, "Restaurant", 1, {type(20101, "Tasca", 1), type(20102, "Grill", 2)}),
                sub(202, "Cafe", 2, {type(20201, "Pastelaria", 1)}),
                sub(203, "Bar", 3, {type(20301, "Wine bar", 1)})}),
      category(5, "Service", "Services", 3,
               {sub(501, "Post office", 1, {type(50101, "Post office", 1)}, true),
                sub(502, "Bank", 2, {type(50201, "Bank", 1)})}),
      category(14, "Hotel", "Hotels", 6, {sub(1401, "Hotel", 1, {type(140101, "Hotel", 1)})}),
      category(29, "Road", "Roads", 9, {sub(2901, "Street", 1, {type(290101, "Street", 1)})}, true),
  };
  return tree;
}

// Keyed by object type id, the lowest level. Counts of subcategories and categories are sums made
// by the generator, for example 30 + 20 + 6 + 5 = 61 places for Food.
const std::map<std::int64_t, std::int64_t> kTownCounts = {
    {10101, 50}, {10201, 4}, {10301, 5},  {20101, 30},  {20102, 20},  {20201, 6},
    {20301, 5},  {50101, 3}, {50201, 11}, {140101, 12}, {290101, 100}};

// One line per node, depth first: indent, name, id, icon id, sort order,
// count, category type and type ids.
void dump(const ORVGuideStructure& node, int depth, Strings& lines) {
  std::string line =
      std::string(static_cast<std::size_t>(depth) * 2, ' ') + node.name() + " #" +
      std::to_string(node.database_id()) + " icon " + std::to_string(node.guideStructureImageID()) +
      " sort " + std::to_string(node.sortOrder()) + " count " +
      std::to_string(node.subObjectCounts()) + " cat " + std::to_string(node.categoryType());
  // Printed only when the node has a list of type ids, so a line without "types" means that no
  // list is set.
  if (const auto& typeIds = node.mapObjectObjTypeIDs()) line += " types " + ids(*typeIds);
  lines.push_back(line);
  for (const auto& child : node.childGuideStructures()) dump(*child, depth + 1, lines);
}

class GuideStructureGeneratorTest : public GuideTest {
 protected:
  // The names are the same for every test in this fixture; only the map's version and its counts
  // vary.
  void SetUp() override {
    GuideTest::SetUp();
    ASSERT_TRUE(
        citygen::CategoryDatabaseWriter::write(
            base::files::join(resourcesDirectory(), "category_names.sqlite"), townCategories())
            .ok());
  }

  // A map named Porto whose database holds `counts` (no table for nothing).
  std::shared_ptr<ORVMap> townMap(
      std::int64_t version, const std::optional<std::map<std::int64_t, std::int64_t>>& counts) {
    // File name and map id both come from the version, so two maps in one test need different
    // versions to keep separate databases. Version 30 gives town30.orvdb and id 9030.
    const std::string file = "town" + std::to_string(version) + ".orvdb";
    const auto status = citygen::writeSqliteFile(
        base::files::join(ORVDocumentStorage::storagePath(), file), [&](base::Database& db) {
          // No counts at all leaves the database without the table, which differs from an empty
          // `counts`, where the table exists but has no rows.
          if (!counts) return citygen::Status();
          db.execute(
              "CREATE TABLE obj_type_counts (obj_type INTEGER PRIMARY KEY, obj_count INTEGER)");
          for (const auto& [t, n] : *counts)
            db.update("INSERT INTO obj_type_counts VALUES (?, ?)", {t, n});
          return citygen::Status();
        });
    // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that returns a
    // value.
    EXPECT_TRUE(status.ok()) << status.error();
    auto map = std::make_shared<ORVMap>();
    map->setMapId(9000 + version);
    map->setVersion(version);
    map->setFileName(file);
    map->setName_localized("Porto");
    return map;
  }

  Strings tree(const std::shared_ptr<ORVMap>& map, bool forPOISearch) {
    // Kept in a member so a test can look at the nodes behind the lines. The next call replaces
    // it, so take whatever is needed from the former tree before that.
    root_ = ORVGuideStructureGenerator().getRootGuideStructureForMapForPOISearch(map, forPOISearch);
    Strings lines;
    dump(*root_, 0, lines);
    return lines;
  }

  std::shared_ptr<ORVGuideStructure> root_;
};

TEST_F(GuideStructureGeneratorTest, PoiSearchTreeOfAMapSearchedThroughItsDatabase) {
  // Counts above the leaves hold the places plus those of the own nodes below. Food has 61 places
  // and its Restaurant node 50, giving 111; the 11 gathered under Other are not added again.
  // Service has 14 and own nodes of 3 and 11, giving 28. Sight gathers only 9 places, too few for
  // an Other node, and so becomes a leaf, while Food's 11 are enough.
  EXPECT_EQ(tree(townMap(30, kTownCounts), true),
            (Strings{
                "Porto #0 icon 0 sort 0 count 0 cat 0",
                // 59 places and the 50 of its own (dropped) Museum node.
                "  Sight #1 icon 1 sort 1 count 109 cat 0 types [1]",
                "  Food #2 icon 2 sort 2 count 111 cat 0",
                "    All #100002 icon 2 sort 0 count 0 cat 0 types [2]",
                "    Restaurant #201 icon 201 sort 1 count 100 cat 1",
                "      All #100002 icon 201 sort 0 count 0 cat 0 types [201]",
                "      Tasca #20101 icon 20101 sort 1 count 30 cat 2 types [20101]",
                "      Grill #20102 icon 20102 sort 2 count 20 cat 2 types [20102]",
                "    Other #100001 icon 2 sort 1000 count 11 cat 0 types [202,203]",
                "  Service #5 icon 5 sort 3 count 28 cat 0",
                "    All #100002 icon 5 sort 0 count 0 cat 0 types [5]",
                // Forced with 3 places; a one-type kind stays a leaf of its own id.
                "    Post office #501 icon 501 sort 1 count 3 cat 1 types [501]",
                "    Bank #502 icon 502 sort 2 count 22 cat 1 types [502]",
                "  Hotel #14 icon 14 sort 6 count 24 cat 0 types [14]",
            }));
  // The dump shows children only, so the links back to the parent and to the map are checked
  // separately.
  EXPECT_EQ(root_->childGuideStructures()[1]->childGuideStructures()[1]->parentGuideStructure(),
            root_->childGuideStructures()[1]);
  EXPECT_EQ(root_->childGuideStructures()[0]->guideStructureMap()->mapId(), 9030);
}

TEST_F(GuideStructureGeneratorTest, ListModeAttachesOnlyTheHotelsButCountsEveryCategory) {
  // The same category as in the search tree, with the same count of 24, but here under its plural
  // name.
  EXPECT_EQ(tree(townMap(30, kTownCounts), false),
            (Strings{"Porto #0 icon 0 sort 0 count 0 cat 0",
                     "  Hotels #14 icon 14 sort 6 count 24 cat 0 types [14]"}));
  const auto& counts = root_->allCategoriesCount();
  // Object types of own nodes carry the node's count (the level-3 count wins).
  for (const auto& [typeId, count] : std::map<std::int64_t, std::int64_t>{
           {10101, 50}, {20101, 30}, {20102, 20}, {50101, 3}, {50201, 11}, {140101, 12}}) {
    // Fatal, because at() would throw for an id that is not there.
    ASSERT_TRUE(counts.count(typeId)) << typeId;
    EXPECT_EQ(counts.at(typeId), count) << typeId;
  }
  // The hidden streets have none.
  EXPECT_FALSE(counts.count(290101));
  // Without the hotels the root has no children at all.
  auto noHotels = kTownCounts;
  // This is the only type of the hotel category, so erasing it leaves the category without places.
  noHotels.erase(140101);
  // One line means the root alone. Version 31 gives this map a database of its own beside that of
  // version 30.
  EXPECT_EQ(tree(townMap(31, noHotels), false).size(), 1u);
  // Asked of the new root, since `counts` above came from the former one. The counts are there
  // even though no node is attached.
  EXPECT_TRUE(root_->allCategoriesCount().count(20101));
}

TEST_F(GuideStructureGeneratorTest, OnIndexMapsEveryLevelOneNodeListsItsOwnId) {
  // Same counts as for version 30, so the differences come from the version alone.
  const Strings lines = tree(townMap(44, kTownCounts), true);
  // Lines are numbered depth first from the root at 0: Sight is 1, Food 2, and Food's six
  // descendants fill 3 to 8, which puts Service at 9.
  EXPECT_EQ(lines[2], "  Food #2 icon 2 sort 2 count 111 cat 0 types [2]");
  EXPECT_EQ(lines[9], "  Service #5 icon 5 sort 3 count 28 cat 0 types [5]");
  // The same ids are the original ones, restored after a filter.
  const auto food = root_->childGuideStructures()[1];
  // Setting a list narrows the node, and setting nothing brings back the ids it was built with:
  // {2} becomes {201} and then {2} again.
  food->setMapObjectObjTypeIDs(std::vector<std::int64_t>{201});
  food->setMapObjectObjTypeIDs(std::nullopt);
  EXPECT_EQ(food->mapObjectObjTypeIDs(), std::vector<std::int64_t>{2});
  // The third child, after All and Restaurant. Its original list holds two gathered kinds, so the
  // restore must bring back both.
  const auto other = food->childGuideStructures()[2];
  other->setMapObjectObjTypeIDs(std::vector<std::int64_t>{202});
  other->setMapObjectObjTypeIDs(std::nullopt);
  EXPECT_EQ(other->mapObjectObjTypeIDs(), (std::vector<std::int64_t>{202, 203}));
}

TEST_F(GuideStructureGeneratorTest, AMapWithoutCountsOrDatabaseGivesABareRoot) {
  // The root still takes its name from the map although there is nothing to hang below it.
  EXPECT_EQ(tree(townMap(32, std::nullopt), true), Strings{"Porto #0 icon 0 sort 0 count 0 cat 0"});
  auto missing = std::make_shared<ORVMap>();
  missing->setMapId(77);
  missing->setFileName("nowhere.orvdb");
  // This map was given no localized name, so the line starts with an empty one. A database file
  // that does not exist must give the same bare root as one without counts.
  EXPECT_EQ(tree(missing, true), Strings{" #0 icon 0 sort 0 count 0 cat 0"});
}

}  // namespace
}  // namespace guidetest
