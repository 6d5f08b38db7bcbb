// Files and directories of the user's own content are the owner's only, also
// under the usual umask 022: databases opened for it with their journals, the
// settings file, the storage directories; files made earlier with wider modes
// are narrowed when opened and keep their contents.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/base/Database.h"
#include "platform/base/Files.h"
#include "platform/base/Log.h"
#include "platform/base/Paths.h"
#include "platform/base/UserDefaults.h"
#include "support/FileModes.h"
#include "support/TempDir.h"

namespace {

using orvtest::permissionBits;

struct Expected {
  std::string label;
  std::string path;
  int mode;
};

// Compares the present permission bits with the table. A failure prints the label, the path and
// the actual mode in octal, since the decimal values of the comparison are hard to read as modes.
void expectModes(const std::vector<Expected>& table) {
  for (const Expected& e : table) {
    EXPECT_EQ(permissionBits(e.path), e.mode)
        << e.label << " (" << e.path << "): " << std::oct << permissionBits(e.path);
  }
}

TEST(FileModes, OwnerOnlyDatabasesJournalsSettingsAndDirectories) {
  // Mask 022 leaves group and others their read permission, so a mode of 0600 or 0700 below must
  // come from the code that makes the file and not from the mask.
  orvtest::ScopedUmask umask(022);
  orvtest::TempDir dir;
  std::vector<Expected> table;

  // A database with a rollback journal, looked at while a transaction writes.
  const std::string rollback = dir.file("rollback.sqlite");
  base::Database db;
  ASSERT_TRUE(db.open(rollback, base::OpenMode::ReadWriteCreateOwnerOnly));
  ASSERT_TRUE(db.execute("create table t (v text)"));
  ASSERT_TRUE(db.beginTransaction());
  ASSERT_TRUE(db.update("insert into t values ('a note')"));
  // In rollback mode the journal exists only while a transaction has written and not yet ended, so
  // its mode is checked before the commit.
  table.push_back({"rollback journal", rollback + "-journal", 0600});
  expectModes(table);
  ASSERT_TRUE(db.commit());
  // Assigning starts the table anew without the journal, which SQLite deletes at commit by
  // default. The entries from here on are gathered and checked together at the end.
  table = {{"database", rollback, 0600}};

  // A database in write-ahead-log mode.
  const std::string wal = dir.file("wal.sqlite");
  base::Database walDb;
  ASSERT_TRUE(walDb.open(wal, base::OpenMode::ReadWriteCreateOwnerOnly));
  // SQLite removes the -wal and -shm files when the last connection closes, so walDb has to stay
  // open until the final expectModes.
  ASSERT_TRUE(walDb.execute("PRAGMA journal_mode=WAL"));
  ASSERT_TRUE(walDb.execute("create table t (v text)"));
  ASSERT_TRUE(walDb.update("insert into t values ('a note')"));
  table.push_back({"WAL database", wal, 0600});
  table.push_back({"write-ahead log", wal + "-wal", 0600});
  table.push_back({"shared memory", wal + "-shm", 0600});

  // Any other database keeps SQLite's mode.
  base::Database plain;
  ASSERT_TRUE(plain.open(dir.file("tiles.sqlite")));
  table.push_back({"database of no user content", dir.file("tiles.sqlite"), 0644});

  // The storage directories, their missing parents included.
  const base::Paths paths = base::Paths::compute(dir.file("storage/root"), dir.file("res"), "");
  ASSERT_TRUE(paths.createDirectories());
  // Neither storage nor storage/root exists yet, so the parent is made on the way and must be
  // owner-only as well.
  table.push_back({"storage root", dir.file("storage"), 0700});
  table.push_back({"documents", paths.documents, 0700});
  table.push_back({"caches", paths.caches, 0700});
  table.push_back({"temporary", paths.temporary, 0700});
  ASSERT_TRUE(base::files::createDirectories(dir.file("kept"), 0755));
  // The owner-only mode applies to the directories that this call makes; kept was there before and
  // must stay at 0755.
  ASSERT_TRUE(
      base::files::createDirectories(dir.file("kept/inner"), base::files::kOwnerOnlyDirectoryMode));
  table.push_back({"a directory that was there", dir.file("kept"), 0755});
  table.push_back({"a directory made inside it", dir.file("kept/inner"), 0700});

  // The settings file.
  base::UserDefaults defaults;
  defaults.open(paths.documents + "/settings.json");
  // Nothing saves explicitly: the file must be on disk, with its mode, once setString has
  // returned.
  defaults.setString("lastlist", "Porto by night");
  table.push_back({"settings", paths.documents + "/settings.json", 0600});
  expectModes(table);
}

TEST(FileModes, AnOlderWorldReadableDatabaseIsNarrowedAtOpenAndKeepsItsRows) {
  orvtest::ScopedUmask umask(022);
  orvtest::TempDir dir;
  const std::string path = dir.file("hub.sqlite");
  {
    base::Database older;
    // The default open mode gives the 0644 that the test starts from; the scope ends this
    // connection before the file is opened again.
    ASSERT_TRUE(older.open(path));
    ASSERT_TRUE(older.execute("create table t (v text)"));
    ASSERT_TRUE(older.update("insert into t values ('a note')"));
  }
  // The journal is empty, so SQLite finds nothing in it to roll back and the rows survive the next
  // open.
  ASSERT_TRUE(base::files::writeFileAtomically(path + "-journal", "", 0644));
  ASSERT_EQ(permissionBits(path), 0644);
  std::vector<std::string> lines;
  // The capture lives to the end of the test, so it sees the lines of both opens below.
  base::LogCapture capture(
      [&](base::LogLevel, const std::string&, const std::string& line) { lines.push_back(line); });
  base::Database db;
  ASSERT_TRUE(db.open(path, base::OpenMode::ReadWriteCreateOwnerOnly));
  EXPECT_EQ(permissionBits(path), 0600);
  EXPECT_EQ(permissionBits(path + "-journal"), 0600);
  auto rows = db.query("select v from t");
  ASSERT_TRUE(rows.next());
  EXPECT_EQ(rows.getText("v"), "a note");
  // The database and its journal were both at 0644, which makes two lines.
  ASSERT_EQ(lines.size(), 2u) << "one line per narrowed file";
  EXPECT_NE(lines[0].find(path), std::string::npos) << lines[0];
  // Only the lines of the second open may count for the last check.
  lines.clear();
  db.close();
  ASSERT_TRUE(db.open(path, base::OpenMode::ReadWriteCreateOwnerOnly));
  EXPECT_TRUE(lines.empty()) << "nothing to narrow the second time";
}

}  // namespace
