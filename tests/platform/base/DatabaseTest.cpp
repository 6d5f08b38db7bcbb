/*
 * Runs the SQLite wrapper against real files in a temporary directory and checks what callers get
 * back for lookups, NULLs, bound values, errors, schema probes, attached files, locks and nested
 * queries. The fixture opens a new database per test, so a test creates the tables it reads. The
 * tests at the end go through the queue instead, which passes a database to a callback; they check
 * that threads take turns and that the callback's bool decides between commit and rollback.
 * Expected errors are sent to a log capture whose callback drops the lines.
 */
#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/base/Database.h"
#include "platform/base/Log.h"
#include "support/TempDir.h"

namespace {

class DatabaseTest : public ::testing::Test {
 protected:
  // Declared before db_ and so destroyed after it: the connection goes first, while the directory
  // object that holds its file still exists.
  orvtest::TempDir dir_;
  base::Database db_;
  // A failed assertion here makes GoogleTest skip the test body, so the tests can rely on an open
  // database.
  void SetUp() override { ASSERT_TRUE(db_.open(dir_.file("t.sqlite"))); }
};

TEST_F(DatabaseTest, ColumnLookupIsExactFirstThenCaseInsensitive) {
  ASSERT_TRUE(db_.execute("CREATE TABLE MAPS (ID INTEGER, id2 INTEGER, Name TEXT, low TEXT)"));
  ASSERT_TRUE(db_.update("INSERT INTO MAPS VALUES (?, ?, ?, ?)", {7, 8, "Upper", "lower"}));
  // The alias gives the result two columns, Name and name, that differ only in case.
  auto rs = db_.query("SELECT ID, id2, Name, low AS name FROM MAPS");
  ASSERT_TRUE(rs.next());
  EXPECT_EQ(rs.intValue("ID"), 7);
  EXPECT_EQ(rs.intValue("id"), 7);  // no exact match: case-insensitive
  EXPECT_EQ(rs.intValue("ID2"), 8);
  EXPECT_EQ(rs.textValue("Name"), "Upper");
  EXPECT_EQ(rs.textValue("name"), "lower");  // exact match wins over the earlier column
  // NAME equals neither spelling exactly, so column order decides: Name stands before name.
  EXPECT_EQ(rs.textValue("NAME"), "Upper");  // first case-insensitive match
  // An unknown column is no error for the reader: the index is -1 and the typed getter gives an
  // empty optional.
  EXPECT_EQ(rs.columnIndex("missing"), -1);
  EXPECT_FALSE(rs.getText("missing"));
}

TEST_F(DatabaseTest, NullReadsAsAbsentAndValuesKeepTheirTypes) {
  ASSERT_TRUE(db_.execute("CREATE TABLE t (i INTEGER, r REAL, s TEXT, b BLOB)"));
  ASSERT_TRUE(
      db_.update("INSERT INTO t VALUES (?, ?, ?, ?)", {nullptr, nullptr, nullptr, nullptr}));
  // Zero, the empty string and a blob that starts with NUL are values, not NULL. The blob's length
  // is given because a C string would end at its first byte.
  ASSERT_TRUE(db_.update("INSERT INTO t VALUES (?, ?, ?, ?)",
                         {0, 0.0, "", base::SqlValue::blob(std::string("\0x", 2))}));
  // This is 2^53 + 1, which a double cannot hold; a path through double would give back ...992.
  std::int64_t big = 9007199254740993LL;
  ASSERT_TRUE(db_.update("INSERT INTO t (i) VALUES (?)", {big}));
  // SQLite promises no row order without ORDER BY, and the checks below rely on the order of
  // insertion.
  auto rs = db_.query("SELECT * FROM t ORDER BY rowid");
  ASSERT_TRUE(rs.next());
  EXPECT_FALSE(rs.getInt64("i"));
  EXPECT_FALSE(rs.getDouble("r"));
  EXPECT_FALSE(rs.getText("s"));
  EXPECT_FALSE(rs.getBlob("b"));
  // intValue turns NULL into 0, so only the optional getters tell a NULL from a stored zero.
  EXPECT_EQ(rs.intValue("i"), 0);
  ASSERT_TRUE(rs.next());
  EXPECT_EQ(rs.getInt64("i"), 0);
  EXPECT_EQ(rs.getText("s"), "");
  EXPECT_EQ(rs.getBlob("b"), std::string("\0x", 2));
  ASSERT_TRUE(rs.next());
  EXPECT_EQ(rs.getInt64("i"), big);
  EXPECT_FALSE(rs.next());
  // next() gives false at the end of the rows; failed() shows that no error ended them.
  EXPECT_FALSE(rs.failed());
}

TEST_F(DatabaseTest, BoundTextNeverChangesTheStatement) {
  ASSERT_TRUE(db_.execute("CREATE TABLE t (s TEXT)"));
  // Pasted into the SQL, the quote and bracket would end the INSERT and start a second statement;
  // bound, it is only text.
  std::string hostile = "x'); DROP TABLE t; --";
  ASSERT_TRUE(db_.update("INSERT INTO t VALUES (?)", {hostile}));
  EXPECT_EQ(db_.queryText("SELECT s FROM t"), hostile);
  EXPECT_TRUE(db_.tableExists("t"));
  ASSERT_TRUE(db_.update("INSERT INTO t VALUES (?)", {"100%_sure\\"}));
  ASSERT_TRUE(db_.update("INSERT INTO t VALUES (?)", {"100 sure"}));
  // The pattern must look for the literal characters 0%_, found only in the first of the two rows.
  // Left unescaped, % and _ would act as wildcards, "100 sure" would match too and the count would
  // be 2.
  auto n = db_.queryInt64("SELECT COUNT(*) FROM t WHERE s LIKE ? ESCAPE '\\'",
                          {"%" + base::Database::escapeLike("0%_") + "%"});
  EXPECT_EQ(n, 1);
}

TEST_F(DatabaseTest, ErrorsAreReportedAndWrongParameterCountsRefused) {
  base::LogCapture quiet([](base::LogLevel, const std::string&, const std::string&) {});
  EXPECT_FALSE(db_.update("INSERT INTO nowhere VALUES (1)"));
  EXPECT_NE(db_.lastErrorCode(), 0);
  EXPECT_NE(db_.lastErrorMessage().find("nowhere"), std::string::npos);
  ASSERT_TRUE(db_.execute("CREATE TABLE t (a, b)"));
  // SQLite itself treats an unbound parameter as NULL and would insert the row, so the wrapper has
  // to compare the counts before it runs the statement. The count of 0 below shows that nothing
  // was written.
  EXPECT_FALSE(db_.update("INSERT INTO t VALUES (?, ?)", {1}));
  EXPECT_EQ(db_.queryInt64("SELECT COUNT(*) FROM t"), 0);
  // A query that cannot be prepared still returns a result object; valid() is what tells it apart
  // from a result without rows.
  EXPECT_FALSE(db_.query("SELEC nonsense").valid());
}

TEST_F(DatabaseTest, ColumnProbeMigrationAddsOnlyMissingColumns) {
  ASSERT_TRUE(db_.execute("CREATE TABLE MAPS (ID INTEGER)"));
  base::LogCapture quiet([](base::LogLevel, const std::string&, const std::string&) {});
  EXPECT_FALSE(db_.columnExists("MAPS", "ACTIVE"));
  EXPECT_TRUE(db_.addColumnIfMissing("MAPS", "ACTIVE", "INTEGER DEFAULT 0"));
  EXPECT_TRUE(db_.columnExists("MAPS", "ACTIVE"));
  // A second ALTER TABLE for the same column would be an SQLite error, so true means that the
  // column is there, not that it was added just now.
  EXPECT_TRUE(db_.addColumnIfMissing("MAPS", "ACTIVE", "INTEGER DEFAULT 0"));  // second time: no-op
  ASSERT_TRUE(db_.update("INSERT INTO MAPS (ID) VALUES (1)"));
  EXPECT_EQ(db_.queryInt64("SELECT ACTIVE FROM MAPS"), 0);
}

TEST_F(DatabaseTest, AttachAndTransactions) {
  {
    // The inner scope destroys this connection before its file is attached to the other one.
    base::Database other;
    ASSERT_TRUE(other.open(dir_.file("other.sqlite")));
    ASSERT_TRUE(other.execute("CREATE TABLE c (v); INSERT INTO c VALUES (42);"));
  }
  ASSERT_TRUE(db_.attach(dir_.file("other.sqlite"), "attachedcategorydb"));
  EXPECT_EQ(db_.queryInt64("SELECT v FROM attachedcategorydb.c"), 42);
  // SQLite refuses to detach a database that a statement is still reading, so the query above must
  // have finished with its statement.
  EXPECT_TRUE(db_.detach("attachedcategorydb"));

  ASSERT_TRUE(db_.execute("CREATE TABLE t (v)"));
  ASSERT_TRUE(db_.beginTransaction());
  EXPECT_TRUE(db_.inTransaction());
  ASSERT_TRUE(db_.update("INSERT INTO t VALUES (1)"));
  ASSERT_TRUE(db_.rollback());
  EXPECT_EQ(db_.queryInt64("SELECT COUNT(*) FROM t"), 0);
}

TEST_F(DatabaseTest, ReadOnlyConnectionRefusesWrites) {
  ASSERT_TRUE(db_.execute("CREATE TABLE t (v)"));
  base::Database ro;
  ASSERT_TRUE(ro.open(dir_.file("t.sqlite"), base::OpenMode::ReadOnly));
  base::LogCapture quiet([](base::LogLevel, const std::string&, const std::string&) {});
  EXPECT_FALSE(ro.update("INSERT INTO t VALUES (1)"));
  base::Database missing;
  // Read-only mode does not create a missing file, so the open fails.
  EXPECT_FALSE(missing.open(dir_.file("nope.sqlite"), base::OpenMode::ReadOnly));
}

TEST_F(DatabaseTest, AShortBusyTimeoutGivesUpOnALockedFileAndWorksOnceItIsFree) {
  ASSERT_TRUE(db_.execute("CREATE TABLE t (v)"));
  base::Database other;
  ASSERT_TRUE(other.open(dir_.file("t.sqlite")));
  ASSERT_TRUE(other.setBusyTimeout(1));
  // The exclusive transaction holds the lock on the file until the COMMIT below, so the other
  // connection's write can only wait and then give up.
  ASSERT_TRUE(db_.execute("BEGIN EXCLUSIVE"));
  {
    base::LogCapture quiet([](base::LogLevel, const std::string&, const std::string&) {});
    EXPECT_FALSE(other.update("INSERT INTO t VALUES (1)"));
  }
  EXPECT_EQ(other.lastErrorCode(), 5) << "SQLITE_BUSY";
  ASSERT_TRUE(db_.execute("COMMIT"));
  // The connection that gave up needs no reopening: the same insert works once the lock is gone.
  EXPECT_TRUE(other.update("INSERT INTO t VALUES (1)"));
  base::Database closed;
  EXPECT_FALSE(closed.setBusyTimeout(1));
}

TEST_F(DatabaseTest, StatementsAreReusedAndNestedQueriesOfOneSqlWork) {
  ASSERT_TRUE(
      db_.execute("CREATE TABLE t (v); INSERT INTO t VALUES (1); INSERT INTO t VALUES (2);"));
  const std::string sql = "SELECT v FROM t WHERE v >= ? ORDER BY v";
  auto outer = db_.query(sql, {1});
  int pairs = 0;
  // The outer query gives 1 and 2. The inner one finds two rows for 1 and one row for 2, three in
  // total. If both shared one statement, starting the inner query would reset the outer one.
  while (outer.next()) {
    auto inner = db_.query(sql, {outer.intValue("v")});  // same SQL while the outer one is open
    while (inner.next()) ++pairs;
  }
  EXPECT_EQ(pairs, 3);
  // A reused statement must be reset and bound again, or a later round would not start at the
  // first row with v >= 2.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(db_.queryInt64(sql, {2}), 2);
}

TEST(DatabaseQueueTest, EightThreadsLoseNoWriteAndNeverInterleaveATransaction) {
  orvtest::TempDir dir;
  base::DatabaseQueue queue("hub-db");
  ASSERT_TRUE(queue.open(dir.file("q.sqlite")));
  queue.inDatabase([](base::Database& db) { db.execute("CREATE TABLE t (thread, step)"); });
  std::atomic<int> inside{0};
  std::atomic<bool> overlapped{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    // t is captured by value because the loop changes it while the threads run; the other locals
    // outlive the threads, which are joined below.
    threads.emplace_back([&, t] {
      for (int i = 0; i < 50; ++i) {
        bool committed = queue.inTransaction([&](base::Database& db) {
          // fetch_add returns the count before the addition, so anything but 0 means that another
          // thread's work is running at the same time.
          if (inside.fetch_add(1) != 0) overlapped = true;
          // Round i writes steps 2i and 2i + 1, for example 6 and 7 for i = 3; an even step must
          // be followed by its odd partner.
          bool ok = db.update("INSERT INTO t VALUES (?, ?)", {t, i * 2}) &&
                    db.update("INSERT INTO t VALUES (?, ?)", {t, i * 2 + 1});
          inside.fetch_sub(1);
          return ok;
        });
        EXPECT_TRUE(committed);
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_FALSE(overlapped.load());
  std::optional<std::int64_t> rows;
  std::optional<std::int64_t> gaps;
  queue.inDatabase([&](base::Database& db) {
    rows = db.queryInt64("SELECT COUNT(*) FROM t");
    // Each transaction's two rows are adjacent in insertion order.
    gaps = db.queryInt64(
        "SELECT COUNT(*) FROM t a JOIN t b ON b.rowid = a.rowid + 1 "
        "WHERE a.step % 2 = 0 AND (b.thread != a.thread OR b.step != a.step + 1)");
  });
  // 8 threads times 50 transactions times 2 rows.
  EXPECT_EQ(rows, 800);
  EXPECT_EQ(gaps, 0);
}

TEST(DatabaseQueueTest, FalseFromTheWorkRollsBack) {
  orvtest::TempDir dir;
  base::DatabaseQueue queue("q");
  ASSERT_TRUE(queue.open(dir.file("q.sqlite")));
  queue.inDatabase([](base::Database& db) { db.execute("CREATE TABLE t (v)"); });
  // The insert succeeds, so only the returned false can cause the rollback; inTransaction reports
  // that outcome as false too.
  EXPECT_FALSE(queue.inTransaction([](base::Database& db) {
    db.update("INSERT INTO t VALUES (1)");
    return false;
  }));
  std::optional<std::int64_t> n;
  queue.inDatabase([&](base::Database& db) { n = db.queryInt64("SELECT COUNT(*) FROM t"); });
  EXPECT_EQ(n, 0);
}

}  // namespace
