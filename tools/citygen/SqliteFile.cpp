/*
 * Builds a SQLite database under a temporary name and moves it into place only after the commit
 * succeeded, so readers of the target never meet a half-written database. The contents come from
 * the caller's function.
 */
#include "citygen/SqliteFile.h"

#include "platform/base/Database.h"
#include "platform/base/Files.h"

namespace citygen {

Status writeSqliteFile(const std::string& path,
                       const std::function<Status(base::Database&)>& fill) {
  const std::string temporary = path + ".tmp";
  // A file left by an interrupted run would otherwise be opened again, and its tables would clash
  // with the new CREATE TABLE statements.
  base::files::removeAll(temporary);
  Status status;
  {
    base::Database db;
    if (!db.open(temporary, base::OpenMode::ReadWriteCreate)) {
      return Status::failure("cannot create " + temporary + ": " + db.lastErrorMessage());
    }
    // A database without tables stays a zero-byte file; the stamp gives every
    // file written here a real header.
    if (!db.execute("PRAGMA user_version = 1;") || !db.beginTransaction()) {
      status = Status::failure(path + ": " + db.lastErrorMessage());
    } else {
      status = fill(db);
      if (status.ok() && !db.commit())
        status = Status::failure(path + ": " + db.lastErrorMessage());
      if (!status.ok() && db.inTransaction()) db.rollback();
    }
    // Closed before the rename, so that the connection no longer holds the file when it moves.
    db.close();
  }
  if (status.ok() && !base::files::rename(temporary, path)) {
    status = Status::failure("cannot move " + temporary + " to " + path);
  }
  if (!status.ok()) base::files::removeAll(temporary);
  return status;
}

// A count of 3 gives "?, ?, ?".
std::string placeholders(std::size_t count) {
  std::string text;
  for (std::size_t i = 0; i < count; ++i) text += i == 0 ? "?" : ", ?";
  return text;
}

}  // namespace citygen
