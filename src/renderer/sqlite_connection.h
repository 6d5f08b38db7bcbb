#pragma once

#include <memory>
#include <string>

struct sqlite3;
struct sqlite3_stmt;
class sqlite_resultset;

// One read-only SQLite database of the renderer (a style or an add-on
// database) with its two prepared statements: the map statement (the add-on
// feature selection) and the symbolizer statement. Not thread-safe (renderer
// use only).
class sqlite_connection {
 public:
  // Opens the file read-only; throws orvane::datasource_exception with
  // SQLite's message when it does not open.
  explicit sqlite_connection(const std::string& path);
  // Finalizes both statements and closes the database; while SQLite answers
  // busy it retries every 20 microseconds, 102 attempts in all.
  ~sqlite_connection();
  sqlite_connection(const sqlite_connection&) = delete;
  sqlite_connection& operator=(const sqlite_connection&) = delete;

  // Prepare the statement of that kind afresh. On failure SQLite's message
  // is logged and the statement stays empty (queries over it have no rows).
  bool prepare_map_query(const std::string& sql);
  void prepare_symb_query(const std::string& sql);
  // Whether the statement of that kind is prepared.
  bool has_map_query() const { return mapStatement_.stmt != nullptr; }
  bool has_symb_query() const { return symbStatement_.stmt != nullptr; }

  // A one-shot statement; when it cannot be prepared, the message is logged
  // and the result set has no statement.
  std::shared_ptr<sqlite_resultset> execute_query(const std::string& sql);
  // The symbolizer statement, reset, with the rule id bound to parameter 1.
  // A result set made earlier over the same statement has no more rows.
  std::shared_ptr<sqlite_resultset> execute_prepared_symb_query(int ruleId);
  // The map statement, reset, with parameters 1 = x0, 2 = x1, 3 = y0, 4 = y1
  // (index tile columns x0 to x1, rows y0 to y1).
  std::shared_ptr<sqlite_resultset> execute_prepared_addon_map_query(int x0, int y0, int x1,
                                                                     int y1);

  // The raw handle, for tests and diagnostics.
  sqlite3* handle() const { return db_; }

 private:
  // A prepared statement and the token its newest result set watches.
  struct prepared_statement {
    sqlite3_stmt* stmt = nullptr;
    std::shared_ptr<const void> token;
  };
  bool prepare(prepared_statement& statement, const std::string& sql);
  static void finalize(prepared_statement& statement);
  std::shared_ptr<sqlite_resultset> resultsFor(prepared_statement& statement);

  prepared_statement mapStatement_;
  prepared_statement symbStatement_;
  sqlite3* db_ = nullptr;
};
