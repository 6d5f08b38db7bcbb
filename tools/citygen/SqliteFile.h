#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "citygen/Status.h"

namespace base {
class Database;
}

namespace citygen {

// Writes a SQLite file as a whole: `fill` runs inside one transaction on a
// fresh database at "<path>.tmp", which then replaces `path` in one rename.
// A failure (of `fill` or of SQLite) leaves any earlier file at `path` as it
// was and removes the temporary file.
Status writeSqliteFile(const std::string& path, const std::function<Status(base::Database&)>& fill);

// "?, ?, ..., ?": `count` parameter marks, for the VALUES list of an INSERT.
std::string placeholders(std::size_t count);

}  // namespace citygen
