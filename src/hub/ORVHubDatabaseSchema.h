#pragma once

#include <string>
#include <vector>

namespace base {
class Database;
}

// The schema of the Hub database "hub.sqlite": 33 tables and 10 indexes, made
// and migrated by one batch of statements that runs at every opening.
//
// Migration: the batch creates every table, then adds the columns later
// versions introduced with ALTER TABLE, each after its table's creation; on a
// database that already has the object the statement fails and the failure
// is ignored. Data fixes that must run once are written so that repeating
// them is harmless (names moved to "u_name", a fixed expiry for type-7
// notifications, the self and followed users kept from being temporary). A
// database of an older version keeps its extra tables and gains the columns;
// rows keep their values. One table changed its key: an abuse report table
// keyed by the object id alone is made again keyed by (id, type).
class ORVHubDatabaseSchema {
 public:
  ORVHubDatabaseSchema() = delete;

  // The statements of the batch, in the order they run.
  static const std::vector<std::string>& startupStatements();
  // Runs the batch on `db` in one transaction with the connection's error
  // logging off; only the error of the last statement, when it failed, is
  // logged (one line). The connection's logging setting is left as it was.
  static void runStartupBatch(base::Database& db);
};
