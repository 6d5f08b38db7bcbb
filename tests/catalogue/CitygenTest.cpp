/*
 * Exercises the parts of citygen that turn JSON into the files of a city package. Descriptions and
 * category trees are parsed from text, and broken variants must be refused with a message that
 * names the faulty member. The writers put their databases and directories into a temporary
 * directory of the test, where the results are opened read-only or looked up on disk. Parsers and
 * writers report failure through citygen::Status, so a result is used only after its check.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "citygen/CategoryDatabaseWriter.h"
#include "citygen/CategoryTree.h"
#include "citygen/CityDescription.h"
#include "citygen/MapDatabaseWriter.h"
#include "citygen/SqliteFile.h"
#include "citygen/StyleSheetWriter.h"
#include "platform/base/Database.h"
#include "platform/base/Files.h"
#include "support/BuildPaths.h"
#include "support/TempDir.h"

namespace {

// The valid description from which the refusal cases are made by swapping one piece of text. Its
// exact spelling and spacing matter, because replaced() searches for literal fragments of it.
constexpr const char* kCity = R"({
  "mapId": 3, "name": "Graz", "country": "AT", "version": 41, "baseName": "graz",
  "mapConfig": {
    "center": {"latitude": 47.07, "longitude": 15.44},
    "northWest": {"latitude": 47.1, "longitude": 15.4},
    "southEast": {"latitude": 47.0, "longitude": 15.5},
    "minZoom": 10, "maxZoom": 18, "stylesheetName": "orvane", "stylesheetCreatedAt": 1400000000
  }
})";

// Changes only the first occurrence. For example, "latitude": 47.1 skips the centre's 47.07 and
// hits the north-west corner. A fragment that is not found is recorded as a failure and the text
// comes back unchanged, so a case that no longer breaks anything is noticed.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
  const auto at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

TEST(CityDescriptionTest, ReadsTheDescription) {
  citygen::Status status;
  const auto city = citygen::parseCityDescription(kCity, status);
  ASSERT_TRUE(city) << status.error();
  EXPECT_EQ(city->mapId, 3);
  EXPECT_EQ(city->baseName, "graz");
  EXPECT_EQ(city->mapDatabaseFileName(), "graz.orvdb");
  // The description has no "addon" member, so this checks the default.
  EXPECT_FALSE(city->addon);
  // Exact comparison of doubles works here, because the JSON number and the literal are the same
  // decimal and round to the same value.
  EXPECT_EQ(city->mapConfig.northWest.latitude, 47.1);
  EXPECT_EQ(city->mapConfig.stylesheetCreatedAt, 1400000000);
}

// Each case but the first breaks one member of the valid description. The base name "../graz" and
// the style sheet name "a/b" hold path separators, 97.1 lies beyond the 90 degrees a latitude can
// have, 41.5 is no whole number, and the 1 given for "addon" is a number.
TEST(CityDescriptionTest, RefusesBrokenDescriptionsWithAMessageThatSaysWhere) {
  struct Case {
    std::string text;
    const char* messagePart;
  } cases[] = {
      {"not json", "not a JSON object"},
      {replaced(kCity, R"("mapId": 3,)", ""), "\"mapId\""},
      {replaced(kCity, R"("graz")", R"("../graz")"), "baseName"},
      {replaced(kCity, R"("orvane")", R"("a/b")"), "stylesheetName"},
      {replaced(kCity, R"("latitude": 47.1)", R"("latitude": 97.1)"), "mapConfig.northWest"},
      {replaced(kCity, R"("minZoom": 10)", R"("minZoom": "ten")"), "\"minZoom\""},
      {replaced(kCity, R"("version": 41)", R"("version": 41.5)"), "\"version\""},
      {replaced(kCity, R"("baseName": "graz",)", R"("baseName": "graz", "addon": 1,)"),
       "\"addon\""},
  };
  for (const auto& c : cases) {
    citygen::Status status;
    EXPECT_FALSE(citygen::parseCityDescription(c.text, status)) << c.text;
    EXPECT_NE(status.error().find(c.messagePart), std::string::npos)
        << status.error() << " should name " << c.messagePart;
  }
}

// Writes the test city's category tree to a database and reads it back as
// "category/subcategory/type" lines. Subcategory 401 has no types and still gets one row, with
// NULL as its type name, so that it is not lost from the table.
TEST(CategoryTreeTest, WritesOneRowPerObjectTypeAndOneForAnEmptySubcategory) {
  citygen::Status status;
  const auto tree = citygen::loadCategoryTree(
      std::string(ORV_SOURCE_DIR) + "/data/testcity/categories.json", status);
  ASSERT_TRUE(tree) << status.error();
  orvtest::TempDir dir;
  const std::string path = dir.file("category_names.sqlite");
  ASSERT_TRUE(citygen::CategoryDatabaseWriter::write(path, *tree).ok());

  base::Database db;
  ASSERT_TRUE(db.open(path, base::OpenMode::ReadOnly));
  auto rows = db.query("select * from orv_obj_type order by cat1_id, cat2_id, obj_type_id");
  std::vector<std::string> seen;
  while (rows.next()) {
    // getText keeps NULL apart from an empty string, which lets the row without a type show up as
    // "NULL".
    seen.push_back(std::to_string(rows.int64Value("cat1_id")) + "/" +
                   std::to_string(rows.int64Value("cat2_id")) + "/" +
                   rows.getText("cat3").value_or("NULL"));
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"1/101/Art museum", "1/101/History museum",
                                            "1/102/Church", "2/201/Restaurant", "2/201/Café",
                                            "3/301/Hotel", "4/401/NULL"}));
  // A type's row repeats the name, sort order and colour of its category, with the colour split
  // into four channel columns. One row is therefore enough to check all of them.
  auto colour = db.query("select * from orv_obj_type where obj_type_id = 30101");
  ASSERT_TRUE(colour.next());
  EXPECT_EQ(colour.textValue("cat1"), "Accommodation");
  EXPECT_EQ(colour.int64Value("cat1_sort_order"), 3);
  EXPECT_EQ(colour.int64Value("cat2_sort_order"), 1);
  EXPECT_EQ(colour.int64Value("sort_order"), 1);
  EXPECT_EQ(colour.int64Value("cat1_red"), 40);
  EXPECT_EQ(colour.int64Value("cat1_green"), 90);
  EXPECT_EQ(colour.int64Value("cat1_blue"), 200);
  EXPECT_EQ(colour.int64Value("cat1_alpha"), 255);
}

TEST(CategoryTreeTest, RefusesBrokenTrees) {
  // Shared by the category and the subcategory of the cases below, so that each text differs from
  // a valid tree mainly in the one thing under test.
  const std::string node = R"("id": 1, "name": "A", "sortOrder": 1)";
  // The faults are an array in place of the object, three colour channels instead of four, a
  // channel of 256 where 255 is the largest, a missing subcategory list, type id 5 used twice, and
  // the id 4294967296, which is 2 to the power of 32 and so one too large for 32 bits.
  struct Case {
    std::string text;
    const char* messagePart;
  } cases[] = {
      {"[]", "\"categories\""},
      {"{\"categories\": [{" + node + ", \"color\": [1, 2, 3], \"subcategories\": []}]}", "color"},
      {"{\"categories\": [{" + node + ", \"color\": [1, 2, 3, 256], \"subcategories\": []}]}",
       "color"},
      {"{\"categories\": [{" + node + ", \"color\": [1, 2, 3, 4]}]}", "subcategories"},
      {"{\"categories\": [{" + node + R"(, "color": [1, 2, 3, 4], "subcategories": [{)" + node +
           R"(, "types": [{"id": 5, "name": "x", "sortOrder": 1},
                          {"id": 5, "name": "y", "sortOrder": 2}]}]}]})",
       "appears twice"},
      {"{\"categories\": [{\"id\": 4294967296, \"name\": \"A\", \"sortOrder\": 1}]}", "32 bits"},
  };
  for (const auto& c : cases) {
    citygen::Status status;
    EXPECT_FALSE(citygen::parseCategoryTree(c.text, status)) << c.text;
    EXPECT_NE(status.error().find(c.messagePart), std::string::npos)
        << status.error() << " should name " << c.messagePart;
  }
}

// A good file is written first. Then a second write to the same path fails after it has already
// created a table. The new content is built under the path plus ".tmp", so the failure must remove
// that file and leave the first one as it was.
TEST(SqliteFileTest, AFailedWriteLeavesTheEarlierFile) {
  orvtest::TempDir dir;
  const std::string path = dir.file("graz.orvdb");
  citygen::MapConfig config;
  config.center = {47.07, 15.44};
  ASSERT_TRUE(citygen::MapDatabaseWriter::write(path, config).ok());

  const auto status = citygen::writeSqliteFile(path, [](base::Database& db) {
    db.execute("CREATE TABLE half (a)");
    return citygen::Status::failure("stopped halfway");
  });
  EXPECT_EQ(status.error(), "stopped halfway");
  EXPECT_FALSE(base::files::exists(path + ".tmp"));
  base::Database db;
  ASSERT_TRUE(db.open(path, base::OpenMode::ReadOnly));
  EXPECT_EQ(db.queryText("select CENTER_LATITUDE from MAP_CONFIG"), "47.07");
  EXPECT_FALSE(db.tableExists("half"));
}

TEST(MapDatabaseWriterTest, OlderMapsHaveNoStyleColumns) {
  orvtest::TempDir dir;
  citygen::MapConfig config;
  // Switches the style columns off although a style sheet name is set just below. The name must
  // then be left out and not bring its column back.
  config.styleColumns = false;
  config.stylesheetName = "orvane";
  ASSERT_TRUE(citygen::MapDatabaseWriter::write(dir.file("old.orvdb"), config).ok());
  // Without a configuration the MAP_CONFIG table is still created but stays empty, which the row
  // count at the end checks.
  ASSERT_TRUE(citygen::MapDatabaseWriter::write(dir.file("none.orvdb"), std::nullopt).ok());

  base::Database old;
  ASSERT_TRUE(old.open(dir.file("old.orvdb"), base::OpenMode::ReadOnly));
  EXPECT_TRUE(old.columnExists("MAP_CONFIG", "CORD1_LATITUDE"));
  EXPECT_FALSE(old.columnExists("MAP_CONFIG", "STYLESHEET_NAME"));
  base::Database none;
  ASSERT_TRUE(none.open(dir.file("none.orvdb"), base::OpenMode::ReadOnly));
  EXPECT_EQ(none.queryInt64("select count(*) from MAP_CONFIG"), 0);
}

TEST(StyleSheetWriterTest, LaysOutTheDirectory) {
  orvtest::TempDir dir;
  std::string written;
  // The directory is named after the style sheet and its time stamp, so "winter" and 5 give
  // "winter_5". The last argument receives its full path.
  ASSERT_TRUE(citygen::StyleSheetWriter::write(dir.path(), "winter", 5, &written).ok());
  EXPECT_EQ(written, dir.file("winter_5"));
  EXPECT_TRUE(base::files::exists(dir.file("winter_5/winter.rsdb")));
  for (const char* density : {"1x", "2x", "3x"}) {
    EXPECT_TRUE(base::files::isDirectory(dir.file("winter_5/icons/") + density)) << density;
  }
  EXPECT_FALSE(citygen::StyleSheetWriter::write(dir.path(), "../winter", 5).ok());
  // A time stamp of 0 is replaced by a fixed one for "orvane" only. Other names keep the 0.
  EXPECT_EQ(citygen::StyleSheetWriter::effectiveTimeStamp("orvane", 0), 1373637631);
  EXPECT_EQ(citygen::StyleSheetWriter::effectiveTimeStamp("winter", 0), 0);
}

}  // namespace
