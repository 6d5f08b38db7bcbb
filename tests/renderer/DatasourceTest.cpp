/*
 * Tests the renderer's SQLite access from the bottom up: text parameters, a data source built from
 * them, the connection it opens, its result sets, and the shared holders for the style and add-on
 * databases. Most tests use a fixture that writes a small database into a scratch directory and
 * reads it back through the renderer's classes. Failures are checked by what the caller gets, an
 * exception or an empty result, and often by the captured log lines too. The holders and the path
 * globals outlive a single test, so the teardown drops them before the next one starts.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "RendererTestSupport.h"
#include "platform/base/Database.h"
#include "renderer/DSSingelton.h"
#include "renderer/datasource_exception.h"
#include "renderer/fennix.h"
#include "renderer/parameters.h"
#include "renderer/renderer_globals.h"
#include "renderer/sqlite_connection.h"
#include "renderer/sqlite_datasource.h"
#include "renderer/sqlite_resultset.h"
#include "support/TempDir.h"

namespace orvane {
namespace {

// The add-on feature selection as style loading prepares it.
const std::string kAddOnSelection =
    std::string(
        "select r.way, r.orvane_id, r.name, null as ele, null as ref, r.rule_group_id, "
        "null as housenumber ") +
    ", status, match_overlap_id, level " + " from renderer r " +
    "where (r.index_tile_x>=? and r.index_tile_x<=?) or (r.index_tile_y>=? and "
    "r.index_tile_y<=?) " +
    " order by r.fid";

// ASSERT_* needs a function that returns void, and a failure leaves only this helper: the calling
// test runs on with whatever file is there.
void makeDatabase(const std::string& path, const std::string& sql) {
  base::Database db;
  ASSERT_TRUE(db.open(path));
  ASSERT_TRUE(db.execute(sql));
}

// Walks the statements of the connection that are not yet finalized; passing nullptr gives the
// first one. A statement that was merely reset still counts.
int statementCount(sqlite3* db) {
  int n = 0;
  for (sqlite3_stmt* s = sqlite3_next_stmt(db, nullptr); s; s = sqlite3_next_stmt(db, s)) ++n;
  return n;
}

// Steps the set from its current position to the end, so the rows are used up afterwards. A set
// whose statement could not be prepared gives an empty vector, the same as a query without rows.
std::vector<std::int64_t> firstColumn(sqlite_resultset& rs) {
  std::vector<std::int64_t> values;
  while (rs.step_next()) values.push_back(rs.column_integer64(0));
  return values;
}

class DataSources : public ::testing::Test {
 protected:
  void SetUp() override {
    renderertest::resetRendererState();
    path_ = dir_.file("style.rsdb");
    // One full row and one row of NULLs, so the column readers meet both. The blob starts with a
    // zero byte to expose any reader that stops at a terminator.
    makeDatabase(path_,
                 "CREATE TABLE t(a INTEGER, b REAL, c TEXT, d BLOB);"
                 "INSERT INTO t VALUES (1, 2.5, 'x', x'00ff'), (NULL, NULL, NULL, NULL);");
  }
  // Runs before the members are destroyed, so the holders let go of their databases while the
  // scratch directory still exists.
  void TearDown() override {
    DSSingelton::resetDSConnections();
    renderertest::resetRendererState();
  }

  orvtest::TempDir dir_;
  std::string path_;
};

// Values of different types all come back as text. The double 0.1 must read "0.1", without the
// digits of its binary approximation, and an absent key gives nullopt instead of an empty string.
TEST(Parameters, ValuesAsText) {
  parameters p;
  p.set("file", std::string("a.rsdb"));
  p.set("count", 42);
  p.set("ratio", 2.5);
  p.set("tenth", 0.1);
  EXPECT_EQ(p.get("file"), "a.rsdb");
  EXPECT_EQ(p.get("count"), "42");
  EXPECT_EQ(p.get("ratio"), "2.5");
  EXPECT_EQ(p.get("tenth"), "0.1");
  EXPECT_EQ(p.get("missing"), std::nullopt);
  EXPECT_TRUE(p.contains("count"));
}

TEST_F(DataSources, MissingFileParameter) {
  renderertest::LogLines logs;
  parameters p;
  p.set("type", std::string("sqlite"));
  // A try block instead of EXPECT_THROW, because the message is compared as well; FAIL() catches a
  // constructor that returns normally.
  try {
    sqlite_datasource ds(p);
    FAIL() << "built without a file";
  } catch (const datasource_exception& e) {
    EXPECT_STREQ(e.what(), "missing <file> parameter");
  }
  EXPECT_TRUE(logs.contains("Excpetion: missing <file> parameter in sqilte_datasource()"));
}

TEST_F(DataSources, FileThatDoesNotExist) {
  renderertest::LogLines logs;
  const std::string missing = dir_.file("nothing.rsdb");
  parameters p;
  p.set("file", missing);
  try {
    sqlite_datasource ds(p);
    FAIL() << "built on a missing file";
  } catch (const datasource_exception& e) {
    EXPECT_EQ(std::string(e.what()), missing + " does not exist");
  }
  EXPECT_TRUE(logs.contains("exception: !fennix::file_exists(" + missing + ")"));
}

TEST_F(DataSources, BaseAndFileAreJoined) {
  parameters p;
  p.set("base", dir_.path());
  p.set("file", std::string("style.rsdb"));
  sqlite_datasource ds(p);
  EXPECT_EQ(ds.file(), dir_.path() + "/style.rsdb");
  EXPECT_FALSE(ds.has_extent());
  EXPECT_STREQ(sqlite_datasource::name_, "sqlite");
  // The count of 2 proves that the joined path led to the fixture's own file, which holds two
  // rows.
  auto rs = ds.connection()->execute_query("SELECT count(*) FROM t");
  EXPECT_EQ(firstColumn(*rs), (std::vector<std::int64_t>{2}));
}

// The text is read as minx,miny,maxx,maxy. "1.9,2.1,-3.7,4" is cut towards zero to 1, 2, -3, 4,
// and the x pair is then put in order, giving minx -3 and maxx 1. A fifth number is ignored, while
// too few numbers, a letter, a space after a comma or a value beyond int leave the extent unset. A
// bad extent never stops the data source from being built.
TEST_F(DataSources, Extent) {
  struct Case {
    const char* text;
    bool read;
    int minx, miny, maxx, maxy;
  };
  const Case cases[] = {
      {"-2003750800,-1992923900,2003750800,1992923900", true, -2003750800, -1992923900, 2003750800,
       1992923900},
      {"1.9,2.1,-3.7,4", true, -3, 2, 1, 4},
      {"1,2,3,4,5", true, 1, 2, 3, 4},
      {"1,2,3", false, 0, 0, 0, 0},
      {"1,x,3,4", false, 0, 0, 0, 0},
      {"1, 2,3,4", false, 0, 0, 0, 0},
      {"1e300,2,3,4", false, 0, 0, 0, 0},
      {"", false, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    // Captured anew for each case, so a line logged for one bad extent cannot count against the
    // next.
    renderertest::LogLines logs;
    parameters p;
    p.set("file", path_);
    p.set("extent", std::string(c.text));
    sqlite_datasource ds(p);
    EXPECT_EQ(ds.has_extent(), c.read) << c.text;
    EXPECT_EQ(logs.lines().empty(), c.read) << c.text << ": a bad extent is logged";
    // The zeros in the refused cases are fillers and are not compared.
    if (c.read) {
      EXPECT_EQ(ds.envelope().minx(), c.minx) << c.text;
      EXPECT_EQ(ds.envelope().miny(), c.miny) << c.text;
      EXPECT_EQ(ds.envelope().maxx(), c.maxx) << c.text;
      EXPECT_EQ(ds.envelope().maxy(), c.maxy) << c.text;
    }
  }
}

TEST_F(DataSources, OpenedReadOnly) {
  sqlite_connection connection(path_);
  EXPECT_NE(sqlite3_exec(connection.handle(), "CREATE TABLE u(x)", nullptr, nullptr, nullptr),
            SQLITE_OK);
  // Must follow the failed statement directly, since a later SQLite call on this handle may
  // replace the error code.
  EXPECT_EQ(sqlite3_errcode(connection.handle()), SQLITE_READONLY);
  // A plain sqlite3_open would create the missing file; here the constructor has to refuse it.
  EXPECT_THROW(sqlite_connection(dir_.file("absent.sqlite")), datasource_exception);
}

TEST_F(DataSources, QueriesThatCannotBePreparedHaveNoRows) {
  const std::string text = dir_.file("not-a-database.rsdb");
  renderertest::writeBytes(text, std::string(2048, 'x'));
  // Opening succeeds because SQLite does not look at the file's header until it is first needed,
  // so the damage only shows when a query is prepared.
  sqlite_connection damaged(text);
  sqlite_connection good(path_);
  // Starts after both connections are made, so the count at the end covers the queries alone.
  renderertest::LogLines logs;
  for (auto rs :
       {damaged.execute_query("SELECT * FROM t"), good.execute_query("SELECT * FROM missing")}) {
    EXPECT_FALSE(rs->is_valid());
    EXPECT_FALSE(rs->step_next());
    EXPECT_EQ(rs->column_count(), 0);
  }
  EXPECT_FALSE(good.prepare_map_query("SELECT nonsense FROM nowhere"));
  good.prepare_symb_query("SELECT also nonsense");
  // Running a query whose preparation failed still returns a result set, not null, so callers can
  // step it without a check.
  EXPECT_FALSE(good.execute_prepared_addon_map_query(1, 2, 3, 4)->step_next());
  EXPECT_FALSE(good.execute_prepared_symb_query(1)->step_next());
  // Two one-shot queries, the map query and the symb query make 4; running the last two afterwards
  // adds no line.
  EXPECT_EQ(logs.lines().size(), 4u) << "one line per failed preparation";
}

// The arguments come as x0, y0, x1, y1 but are bound as x0, x1, y0, y1, the order in which the
// add-on selection names its x range and then its y range. The query echoes its parameters, and
// four different values make any swap visible.
TEST_F(DataSources, AddOnQueryBindingOrder) {
  sqlite_connection connection(path_);
  ASSERT_TRUE(connection.prepare_map_query("SELECT ?1, ?2, ?3, ?4"));
  auto rs = connection.execute_prepared_addon_map_query(3, 5, 7, 9);
  ASSERT_TRUE(rs->step_next());
  EXPECT_EQ(rs->column_integer(0), 3) << "parameter 1 = x0";
  EXPECT_EQ(rs->column_integer(1), 7) << "parameter 2 = x1";
  EXPECT_EQ(rs->column_integer(2), 5) << "parameter 3 = y0";
  EXPECT_EQ(rs->column_integer(3), 9) << "parameter 4 = y1";
}

TEST_F(DataSources, AddOnSelectionBands) {
  const std::string addon = dir_.file("map.orvdbAddon");
  // The row 'inside' is inserted last but has fid 0, so its place at the front of the result can
  // only come from the ordering by fid.
  makeDatabase(addon,
               "CREATE TABLE renderer (way BLOB, orvane_id INTEGER, name TEXT, rule_group_id "
               "INTEGER, status INTEGER, match_overlap_id INTEGER, level INTEGER, index_tile_x "
               "INTEGER, index_tile_y INTEGER, fid INTEGER);"
               "INSERT INTO renderer VALUES (x'01', 11, 'same column', 1, 0, NULL, 3, 4200, 2710, "
               "1), (x'01', 12, 'same row', 1, 0, NULL, 3, 4190, 2701, 2), (x'01', 13, 'neither', "
               "1, 0, NULL, 3, 4190, 2710, 3), (x'01', 14, 'inside', 1, 0, NULL, NULL, 4201, 2700, "
               "0);");
  sqlite_connection connection(addon);
  ASSERT_TRUE(connection.prepare_map_query(kAddOnSelection));
  // Base tiles 4200..4201 by 2700..2701: rows in those columns or those rows.
  auto rs = connection.execute_prepared_addon_map_query(4200, 2700, 4201, 2701);
  std::vector<std::string> names;
  while (rs->step_next()) names.push_back(rs->column_text(2).value_or("?"));
  // Row 11 matches by its column 4200, row 12 by its row 2701 and row 14 by both; row 13 at 4190,
  // 2710 matches neither range.
  EXPECT_EQ(names, (std::vector<std::string>{"inside", "same column", "same row"}));

  // The new result is made before the assignment releases the old one, so that release must not
  // disturb the statement they share. Column 4190 or row 2710 now matches rows 11, 12 and 13.
  rs = connection.execute_prepared_addon_map_query(4190, 2710, 4190, 2710);
  EXPECT_EQ(firstColumn(*rs).size(), 3u) << "the statement is reset and bound again";
}

TEST_F(DataSources, ColumnReaders) {
  sqlite_connection connection(path_);
  // "a IS NULL" is 0 for the full row and 1 for the other, which puts the full row first.
  auto rs = connection.execute_query("SELECT a, b, c, d FROM t ORDER BY a IS NULL");
  EXPECT_TRUE(rs->column_isnull(0)) << "nothing to read before the first row";
  ASSERT_TRUE(rs->step_next());
  EXPECT_EQ(rs->column_count(), 4);
  EXPECT_EQ(rs->column_type(0), sqlite_resultset::INTEGER);
  EXPECT_EQ(rs->column_integer64(0), 1);
  EXPECT_EQ(rs->column_double(1), 2.5);
  EXPECT_EQ(rs->column_text(2), "x");
  // The length is given explicitly because the literal starts with a zero byte and would otherwise
  // make an empty view.
  EXPECT_EQ(rs->column_blob(3), std::string_view("\x00\xff", 2));
  EXPECT_TRUE(rs->column_isnull(4)) << "past the last column";
  EXPECT_TRUE(rs->column_isnull(-1));
  ASSERT_TRUE(rs->step_next());
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(rs->column_isnull(i)) << i;
  EXPECT_EQ(rs->column_text(2), std::nullopt);
  EXPECT_TRUE(rs->column_blob(3).empty());
  EXPECT_FALSE(rs->step_next());
  EXPECT_TRUE(rs->column_isnull(0)) << "nothing to read after the last row";
}

TEST_F(DataSources, StatementLifetimes) {
  sqlite_connection connection(path_);
  connection.prepare_symb_query("SELECT ?1");
  // The prepared symb query is the one statement that stays open; the counts below are measured
  // against it.
  ASSERT_EQ(statementCount(connection.handle()), 1);
  {
    auto once = connection.execute_query("SELECT a FROM t");
    EXPECT_EQ(statementCount(connection.handle()), 2);
  }
  EXPECT_EQ(statementCount(connection.handle()), 1) << "a one-shot statement is finalized";
  {
    auto prepared = connection.execute_prepared_symb_query(42);
    EXPECT_EQ(firstColumn(*prepared), (std::vector<std::int64_t>{42}));
  }
  EXPECT_EQ(statementCount(connection.handle()), 1) << "a prepared statement stays";

  auto older = connection.execute_prepared_symb_query(1);
  auto newer = connection.execute_prepared_symb_query(2);
  EXPECT_FALSE(older->step_next()) << "running the statement again ends the older results";
  // Letting go of the outdated result must not reset the shared statement, because the newer
  // result has yet to step it.
  older.reset();
  EXPECT_EQ(firstColumn(*newer), (std::vector<std::int64_t>{2}));
}

TEST_F(DataSources, ResultSetsOutlivingTheirConnection) {
  // Held by pointer so that the connection can be destroyed while both result sets are still in
  // use.
  auto connection = std::make_unique<sqlite_connection>(path_);
  connection->prepare_symb_query("SELECT ?1");
  auto prepared = connection->execute_prepared_symb_query(5);
  auto once = connection->execute_query("SELECT a FROM t WHERE a IS NOT NULL");
  renderertest::LogLines logs;
  connection.reset();
  // SQLite refuses to close a database with an unfinalized statement, and the one-shot query still
  // holds one.
  EXPECT_TRUE(logs.contains("Database busy, unable to close"));
  EXPECT_FALSE(prepared->step_next()) << "its statement is gone";
  EXPECT_EQ(firstColumn(*once), (std::vector<std::int64_t>{1})) << "a one-shot statement lives on";
}

TEST_F(DataSources, StyleDataSourceComesFromTheStylesheetPath) {
  stylesheetPath = dir_.file("missing.rsdb");
  {
    renderertest::LogLines logs;
    // The failed attempt must leave no half-made holder behind, or the call after the path is
    // corrected would not succeed.
    EXPECT_THROW(DSSingelton::OsmDSInstance(), datasource_exception);
  }
  stylesheetPath = path_;
  DSSingelton* style = DSSingelton::OsmDSInstance();
  ASSERT_NE(style, nullptr);
  EXPECT_EQ(style->ds().file(), path_);
  // The test passes no extent, so the bounds checked here are supplied by the holder itself.
  ASSERT_TRUE(style->ds().has_extent());
  EXPECT_EQ(style->ds().envelope().minx(), -2003750800);
  EXPECT_EQ(style->ds().envelope().maxy(), 1992923900);
  EXPECT_EQ(style->ds().params().get("type"), "sqlite");
  EXPECT_EQ(DSSingelton::OsmDSInstance(), style) << "made once";
  DSSingelton::resetDSConnections();
  // A path that cannot be opened shows that the holder is built again: a kept one would be
  // returned without looking at the path.
  stylesheetPath = dir_.file("missing.rsdb");
  renderertest::LogLines logs;
  EXPECT_THROW(DSSingelton::OsmDSInstance(), datasource_exception) << "reset drops the holder";
}

TEST_F(DataSources, AddOnDataSourceBesideTheMapDatabase) {
  orvdbPath = dir_.file("vienna.orvdb");
  // Unlike the style, an absent add-on is a normal state and gives null, not an exception.
  EXPECT_EQ(DSSingelton::AddOnDSInstance(), nullptr) << "no add-on file yet";

  makeDatabase(dir_.file("vienna.orvdbAddon"), "CREATE TABLE rule_group(rule_group_id, rule_id)");
  renderertest::LogLines logs;  // a new holder prepares the feature selection: no table here
  DSSingelton* addon = DSSingelton::AddOnDSInstance();
  ASSERT_NE(addon, nullptr) << "a file created after a failed call is found by the next one";
  EXPECT_EQ(addon->ds().file(), dir_.file("vienna.orvdbAddon"));
  EXPECT_EQ(DSSingelton::AddOnDSInstance(), addon);

  // The path is only looked at when a holder is made, so this change has no effect until the reset
  // below.
  orvdbPath = "vienna-without-extension";
  EXPECT_EQ(DSSingelton::AddOnDSInstance(), addon) << "a made holder stays until the reset";
  DSSingelton::resetDSConnections();
  EXPECT_EQ(DSSingelton::AddOnDSInstance(), nullptr) << "no '.' in the map path";
}

// Needs no renderer state, hence no fixture: one name is written in a fresh directory and the
// other is not.
TEST(Fennix, FileExists) {
  orvtest::TempDir dir;
  renderertest::writeBytes(dir.file("a"), "1");
  EXPECT_TRUE(fennix::file_exists(dir.file("a")));
  EXPECT_FALSE(fennix::file_exists(dir.file("b")));
  EXPECT_FALSE(fennix::file_exists(""));
}

}  // namespace
}  // namespace orvane
