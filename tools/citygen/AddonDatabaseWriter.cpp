/*
 * Creates an add-on database without tables, using a fill callback that succeeds at once.
 */
#include "citygen/AddonDatabaseWriter.h"

#include "citygen/SqliteFile.h"

namespace citygen {

Status AddonDatabaseWriter::write(const std::string& path) {
  return writeSqliteFile(path, [](base::Database&) { return Status(); });
}

}  // namespace citygen
