/*
 * Checks how rows of a category database become a tree of up to three levels, with parent links, a
 * root for each node and the colour of the top level. Small edge cases are written to a temporary
 * database and read by a factory of their own; the package's real categories are read through the
 * shared factory and through the command line tool. Lookups go by id, while the list of top
 * categories keeps the order of loading. The parser that turns category JSON into names is tested
 * apart from the factory.
 */
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "citygen/CategoryTree.h"
#include "places/ORVMapObjectType.h"
#include "places/ORVMapObjectTypeFactory.h"
#include "places/PlacesTestSupport.h"
#include "platform/base/Database.h"
#include "platform/base/Files.h"
#include "platform/base/Log.h"
#include "support/ProgramRun.h"
#include "support/TempDir.h"

namespace {

// Rows in load order (cat1_id, cat2_id, obj_type_id):
//   1, 50, 501    level 1 "One" (red at alpha 128) with level 2 "Shared"
//   2, 50, 502    level 1 "Two": the same level-2 id under another level 1
//   3, 70, NULL   level 1 "Three" with a level 2 that has no types (cat3 NULL)
//   3, 71, 711
constexpr const char* kEdgeRows = R"({"categories": [
  {"id": 2, "name": "Two", "sortOrder": 5, "color": [0, 0, 255, 255], "subcategories": [
    {"id": 50, "name": "Shared again", "sortOrder": 9, "types": [
      {"id": 502, "name": "Type 502", "sortOrder": 1}]}]},
  {"id": 1, "name": "One", "sortOrder": 7, "color": [255, 0, 0, 128], "subcategories": [
    {"id": 50, "name": "Shared", "sortOrder": 3, "types": [
      {"id": 501, "name": "Type 501", "sortOrder": 4}]}]},
  {"id": 3, "name": "Three", "sortOrder": 1, "color": [0, 128, 0, 255], "subcategories": [
    {"id": 70, "name": "Without types", "sortOrder": 1},
    {"id": 71, "name": "With a type", "sortOrder": 2, "types": [
      {"id": 711, "name": "Type 711", "sortOrder": 1}]}]}]})";

// The factory is made on first use, so tests of a missing or foreign database don't write the edge
// rows at all. Repeated calls within a test return the same tree, which lives as long as the
// fixture.
class CategoryTreeTest : public ::testing::Test {
 protected:
  ORVMapObjectTypeFactory& edgeTree() {
    if (!factory_) {
      const std::string path = temp_.file("category_names.sqlite");
      placestest::writeCategoryDatabase(path, kEdgeRows);
      factory_ = std::make_unique<ORVMapObjectTypeFactory>(path);
    }
    return *factory_;
  }

  orvtest::TempDir temp_;
  std::unique_ptr<ORVMapObjectTypeFactory> factory_;
};

// Turns a missing node into an empty optional, so that "has no parent" can be compared like any
// other expected value.
std::optional<std::int64_t> idOf(const std::shared_ptr<ORVMapObjectType>& node) {
  return node ? std::optional(node->categoryID()) : std::nullopt;
}

TEST_F(CategoryTreeTest, LinksEveryNodeToItsParentAndLevelOneRoot) {
  auto& tree = edgeTree();
  struct Case {
    std::int64_t id;
    const char* name;
    std::optional<std::int64_t> parent;
    std::int64_t root;
    std::int64_t sortOrder;
  };
  // Id 50 finds the node made for the last row with that id.
  const std::vector<Case> cases = {
      {1, "One", std::nullopt, 1, 7}, {2, "Two", std::nullopt, 2, 5},
      {50, "Shared again", 2, 2, 9},  {501, "Type 501", 50, 1, 4},
      {502, "Type 502", 50, 2, 1},    {3, "Three", std::nullopt, 3, 1},
      {70, "Without types", 3, 3, 1}, {71, "With a type", 3, 3, 2},
      {711, "Type 711", 71, 3, 1},
  };
  for (const auto& c : cases) {
    const auto node = tree.categoryByCategoryId(c.id);
    ASSERT_TRUE(node) << c.id;
    EXPECT_EQ(node->nameLocalized(), c.name) << c.id;
    EXPECT_EQ(idOf(node->parentCategory()), c.parent) << c.id;
    EXPECT_EQ(idOf(node->rootCategory()), c.root) << c.id;
    EXPECT_EQ(node->sortOrder(), c.sortOrder) << c.id;
    EXPECT_EQ(node->isRoot(), !c.parent.has_value()) << c.id;
  }
}

TEST_F(CategoryTreeTest, NewLevelOneStartsItsOwnLevelTwoEvenWithTheSameId) {
  auto& tree = edgeTree();
  const auto one = tree.categoryByCategoryId(1);
  const auto two = tree.categoryByCategoryId(2);
  ASSERT_TRUE(one && two);
  ASSERT_EQ(one->childCategories().size(), 1u);
  ASSERT_EQ(two->childCategories().size(), 1u);
  const auto& sharedUnderOne = one->childCategories()[0];
  const auto& sharedUnderTwo = two->childCategories()[0];
  // The lookup by id can reach just one of the two nodes, so both are fetched through their
  // level-one parents. If a repeated id reused the open level-two node, type 502 would end up
  // under "One".
  EXPECT_NE(sharedUnderOne, sharedUnderTwo);
  EXPECT_EQ(sharedUnderOne->categoryID(), 50);
  EXPECT_EQ(sharedUnderTwo->categoryID(), 50);
  ASSERT_EQ(sharedUnderTwo->childCategories().size(), 1u);
  EXPECT_EQ(sharedUnderTwo->childCategories()[0]->categoryID(), 502);
  // The type of level 1 "Two" carries that level's colour, not "One"'s.
  EXPECT_EQ(tree.categoryByCategoryId(502)->color(), ORVColor::fromRGBA255(0, 0, 255, 255));
}

TEST_F(CategoryTreeTest, RowWithoutTypeMakesNoLevelThreeNode) {
  auto& tree = edgeTree();
  const auto withoutTypes = tree.categoryByCategoryId(70);
  ASSERT_TRUE(withoutTypes);
  EXPECT_TRUE(withoutTypes->childCategories().empty());
  // A null type id read as a number gives 0, so a node made from such a row by mistake would be
  // found under id 0.
  EXPECT_FALSE(tree.categoryByCategoryId(0));
  const auto three = tree.categoryByCategoryId(3);
  // The level-two node without types still counts as a child, next to the one that has a type.
  ASSERT_EQ(three->childCategories().size(), 2u);
}

TEST_F(CategoryTreeTest, LevelOneListKeepsLoadOrderWithoutTheSyntheticNode) {
  std::vector<std::int64_t> ids;
  for (const auto& node : edgeTree().categoryOneTypes()) ids.push_back(node->categoryID());
  // The order follows the loaded rows, not the sort orders, which are 7, 5 and 1 for these ids,
  // nor the JSON, which names 2 first. The saved place node is reachable by id but is left out of
  // this list.
  EXPECT_EQ(ids, (std::vector<std::int64_t>{1, 2, 3}));
}

TEST_F(CategoryTreeTest, SyntheticSavedPlaceCategoryIsRedAndItsOwnRoot) {
  const auto saved = edgeTree().categoryByCategoryId(100001);
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->nameLocalized(), "My saved place");
  EXPECT_EQ(saved->color(), ORVColor::redColor());
  EXPECT_EQ(saved->sortOrder(), 0);
  EXPECT_TRUE(saved->isRoot());
  // A top node names itself as root but has no parent, so code that climbs the tree must stop at
  // the missing parent.
  EXPECT_EQ(saved->rootCategory(), saved);
  EXPECT_FALSE(saved->parentCategory());
}

TEST_F(CategoryTreeTest, EveryNodeTakesTheColourOfItsLevelOneRow) {
  auto& tree = edgeTree();
  // Colour parts run from 0 to 1, so the stored alpha of 128 becomes 128 / 255, about 0.502. The
  // type 501 has no colour of its own in the rows and must show the same value as its top level.
  const ORVColor redAtHalf{1, 0, 0, 128 / 255.0};
  for (std::int64_t id : {1, 501})
    EXPECT_EQ(tree.categoryByCategoryId(id)->color(), redAtHalf) << id;
  EXPECT_EQ(tree.categoryByCategoryId(711)->color(), ORVColor::fromRGBA255(0, 128, 0, 255));
}

TEST_F(CategoryTreeTest, MissingDatabaseLeavesTheTreeEmptyWithoutSyntheticNode) {
  std::vector<std::string> logged;
  base::LogCapture capture(
      [&](base::LogLevel, const std::string& component, const std::string& line) {
        if (component == "categories") logged.push_back(line);
      });
  ORVMapObjectTypeFactory factory(temp_.file("missing.sqlite"));
  // Not even the synthetic node exists after a failed opening. The repeated lookup checks that the
  // failure is remembered: three calls together leave a single log line.
  EXPECT_FALSE(factory.categoryByCategoryId(100001));
  EXPECT_TRUE(factory.categoryOneTypes().empty());
  EXPECT_FALSE(factory.categoryByCategoryId(100001));
  ASSERT_EQ(logged.size(), 1u) << "logged and not retried";
  EXPECT_NE(logged[0].find("missing.sqlite"), std::string::npos);
}

TEST_F(CategoryTreeTest, DatabaseWithoutTheTableKeepsOnlyTheSyntheticNode) {
  // The inner block closes the database before the factory opens the same file.
  const std::string path = temp_.file("other.sqlite");
  {
    base::Database db;
    ASSERT_TRUE(db.open(path));
    ASSERT_TRUE(db.execute("CREATE TABLE something (x INTEGER)"));
  }
  base::LogCapture capture([](base::LogLevel, const std::string&, const std::string&) {});
  ORVMapObjectTypeFactory factory(path);
  // A file that opens but lacks the category table differs from a missing file: the synthetic node
  // is present, though the list of top categories is empty.
  EXPECT_TRUE(factory.categoryByCategoryId(100001));
  EXPECT_TRUE(factory.categoryOneTypes().empty());
}

TEST_F(CategoryTreeTest, ThreadsArrivingDuringTheLoadSeeTheWholeTree) {
  // Called before any thread starts, because edgeTree() creates the factory without a lock. The
  // threads then share just the finished factory object.
  auto& tree = edgeTree();
  std::atomic<int> complete{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i) {
    threads.emplace_back([&] {
      const auto type = tree.categoryByCategoryId(711);
      // Looks at a type from the last row, the number of top categories and the link up to the
      // root, so a thread that saw a half-built tree would fail at least one of these and leave
      // the count below 8.
      if (type && tree.categoryOneTypes().size() == 3 && idOf(type->rootCategory()) == 3) {
        ++complete;
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(complete.load(), 8);
}

TEST(CategoryNode, DroppedAncestorsReadAsNull) {
  // Declared outside the block so that it outlives its ancestors. A child doesn't keep them alive:
  // once root and middle go out of scope, its links read as null instead of dangling.
  auto child = std::make_shared<ORVMapObjectType>(3, "c", 0, ORVColor{});
  {
    auto root = std::make_shared<ORVMapObjectType>(1, "r", 0, ORVColor{});
    auto middle = std::make_shared<ORVMapObjectType>(2, "m", 0, ORVColor{});
    root->addChildCategory(middle);
    middle->addChildCategory(child);
    EXPECT_EQ(child->rootCategory(), root);
    EXPECT_EQ(child->parentCategory(), middle);
  }
  EXPECT_FALSE(child->parentCategory());
  EXPECT_FALSE(child->rootCategory());
  // A node that has lost its parent doesn't turn into a root, so a null parent alone is no proof
  // of being at the top level.
  EXPECT_FALSE(child->isRoot());
  EXPECT_EQ(child->description(), "categoryID: 3, name: c, sortOrder: 0, objectCount=0");
}

// --- The categories of imported cities (data/osm/categories.json) -------------------

TEST(CategoryNames, PackageCategoriesCarryTheFiveContentLanguages) {
  citygen::Status status;
  const auto tree = citygen::parseCategoryTree(placestest::osmCategoriesJson(), status);
  ASSERT_TRUE(tree) << status.error();
  std::size_t nodes = 0;
  for (const auto& c : tree->categories) {
    // Gathers the names of a whole branch, from category through subcategories to types, so that
    // one loop can check all levels alike.
    std::vector<const citygen::CategoryNames*> all = {&c.names};
    for (const auto& s : c.subcategories) {
      all.push_back(&s.names);
      for (const auto& t : s.types) all.push_back(&t.names);
    }
    for (const auto* names : all) {
      ++nodes;
      EXPECT_EQ(names->size(), 5u) << names->at("en");
    }
  }
  // Guards against a tree that parses but is nearly empty, for which the loop above would pass
  // with hardly anything checked.
  EXPECT_GT(nodes, 100u);
  EXPECT_EQ(tree->categories[0].names.at("fr"), "Hôtel");
  EXPECT_EQ(tree->categories[0].name, "Hotel");
}

TEST(CategoryNames, TextOrObjectWithEnglishAccepted) {
  const std::string plain = R"({"categories": [{"id": 1, "name": "Sight", "sortOrder": 1,
      "color": [1, 2, 3, 4], "subcategories": []}]})";
  const std::string keyed = R"({"categories": [{"id": 1, "name": {"en": "Sight", "it": "Da vedere"},
      "sortOrder": 1, "color": [1, 2, 3, 4], "subcategories": []}]})";
  citygen::Status status;
  const auto a = citygen::parseCategoryTree(plain, status);
  ASSERT_TRUE(a) << status.error();
  // A plain text counts as the English name, so both spellings of the JSON end up as the same kind
  // of map from language to text.
  EXPECT_EQ(a->categories[0].names, (citygen::CategoryNames{{"en", "Sight"}}));
  const auto b = citygen::parseCategoryTree(keyed, status);
  ASSERT_TRUE(b) << status.error();
  EXPECT_EQ(b->categories[0].name, "Sight");
  EXPECT_EQ(b->categories[0].names.at("it"), "Da vedere");

  // Each refused name is paired with a part of its error message, which must point at the cause:
  // the missing English text, the unsupported language key, a value of the wrong type, or an array
  // in place of a name.
  const struct {
    const char* name;
    const char* messagePart;
  } refused[] = {
      {R"({"de": "Sehenswert"})", "needs the English text"},
      {R"({"en": "Sight", "pt": "Vista"})", "\"pt\""},
      {R"({"en": 3})", ".en must be a text"},
      {"[\"Sight\"]", "text or an object"},
  };
  for (const auto& r : refused) {
    // Places the name into an otherwise valid category, so the refusal can come from the name
    // alone.
    const std::string text = std::string(R"({"categories": [{"id": 1, "name": )") + r.name +
                             R"(, "sortOrder": 1, "color": [1, 2, 3, 4], "subcategories": []}]})";
    EXPECT_FALSE(citygen::parseCategoryTree(text, status)) << r.name;
    EXPECT_NE(status.error().find(r.messagePart), std::string::npos) << status.error();
  }
}

class PackageCategoriesTest : public placestest::PlacesTest {};

TEST_F(PackageCategoriesTest, HoldTheFixedIdsTheModelReliesOn) {
  auto factory = ORVMapObjectTypeFactory::sharedInstance();
  struct Case {
    std::int64_t id;
    const char* name;
    std::optional<std::int64_t> parent;
    std::int64_t root;
  };
  // The ids span all three levels; Motel 1485, for example, sits under 2284, which belongs to root
  // 14. Id 15 is also the type id that address hits report, so renumbering it in the data would
  // separate those hits from their category.
  const std::vector<Case> cases = {
      {29, "Road", std::nullopt, 29}, {2901, "Road", 29, 29},        {29011, "Main road", 2901, 29},
      {15, "Address", 2902, 29},      {1954, "Locality", 3003, 30},  {20100, "City", 3002, 30},
      {1485, "Motel", 2284, 14},      {1487, "Apartment", 2887, 14},
  };
  for (const auto& c : cases) {
    const auto node = factory->categoryByCategoryId(c.id);
    ASSERT_TRUE(node) << c.id;
    EXPECT_EQ(node->nameLocalized(), c.name) << c.id;
    EXPECT_EQ(idOf(node->parentCategory()), c.parent) << c.id;
    EXPECT_EQ(idOf(node->rootCategory()), c.root) << c.id;
  }
  EXPECT_EQ(factory->categoryByCategoryId(14)->color(), ORVColor::fromRGBA255(40, 90, 200, 255));
  // The id right before the synthetic 100001 must stay unknown.
  EXPECT_FALSE(factory->categoryByCategoryId(100000));
}

TEST_F(PackageCategoriesTest, ToolPrintsTheTreeWithIdsSortOrdersAndColours) {
  const auto run = orvtest::runProgram(
      "orvane-categories",
      {"--resources", resourcesDirectory(), "--storage", temp_.file("tool-storage")},
      temp_.file("out.txt"), orvtest::Captured::OutputAndErrors);
  ASSERT_EQ(run.exitStatus, 0) << run.output;
  // The leading line break pins the indentation, two spaces for each level, so a node printed at
  // the wrong depth isn't found. Colours are expected on top-level lines alone, as lower levels
  // take theirs from there. The saved place line has no closing break in the pattern and may
  // therefore end the output.
  for (const char* line :
       {"\n14 Hotel  sort 6  colour 40 90 200 255\n", "\n  2284 Hotel  sort 1\n",
        "\n    1485 Motel  sort 2\n", "\n29 Road  sort 12  colour 120 120 120 255\n",
        "\n  2902 Address  sort 2\n", "\n    15 Address  sort 1\n",
        "\n100001 My saved place  sort 0  colour 255 0 0 255"}) {
    EXPECT_NE(run.output.find(line), std::string::npos) << line << "\n" << run.output;
  }
  EXPECT_LT(run.output.find("\n14 Hotel"), run.output.find("\n29 Road"));
}

TEST_F(PackageCategoriesTest, ToolFailsWithoutACategoryDatabase) {
  // The directory itself exists, so the failure can be put down to the absent database and not to
  // a bad path.
  ASSERT_TRUE(base::files::createDirectories(temp_.file("empty")));
  const auto run = orvtest::runProgram(
      "orvane-categories", {"--resources", temp_.file("empty"), "--storage", temp_.file("s")},
      temp_.file("out.txt"), orvtest::Captured::OutputAndErrors);
  // The tool must report the problem through its exit status as well as its message, so that
  // scripts calling it can notice.
  EXPECT_EQ(run.exitStatus, 1) << run.output;
  EXPECT_NE(run.output.find("no category database"), std::string::npos) << run.output;
}

}  // namespace
