/*
 * Opens one SQLite file read-only and hands out result sets over it. One-shot statements pass to
 * their result set, which finalizes them; the two prepared statements stay here and must be
 * prepared before they are executed, or the result set has no rows. Each execution resets the
 * statement, binds its parameters and replaces its token, so an earlier result set over it can no
 * longer step or reset it.
 */
#include "renderer/sqlite_connection.h"

#include <chrono>
#include <thread>

#include <sqlite3.h>

#include "platform/base/Log.h"
#include "renderer/datasource_exception.h"
#include "renderer/sqlite_resultset.h"

namespace {
constexpr int kCloseAttempts = 102;
constexpr std::chrono::microseconds kCloseRetryDelay(20);
}  // namespace

sqlite_connection::sqlite_connection(const std::string& path) {
  const int rc = sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READONLY, nullptr);
  if (rc != SQLITE_OK) {
    // SQLite usually hands back a handle even when opening fails; it carries the message and still
    // has to be closed. The message is copied first because its text belongs to the handle.
    // Without a handle, only the result code can be described.
    std::string message = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
    sqlite3_close(db_);
    db_ = nullptr;
    throw orvane::datasource_exception(message);
  }
}

sqlite_connection::~sqlite_connection() {
  // SQLite answers busy while a statement of the connection is not finalized, so both go before
  // the first close attempt.
  finalize(mapStatement_);
  finalize(symbStatement_);
  for (int attempt = 1; attempt <= kCloseAttempts; ++attempt) {
    if (sqlite3_close(db_) != SQLITE_BUSY) return;
    // There is no pause after the last attempt: 102 attempts make at most 101 pauses, together
    // about 2 milliseconds or a little more.
    if (attempt < kCloseAttempts) std::this_thread::sleep_for(kCloseRetryDelay);
  }
  base::logError("renderer") << "Database busy, unable to close";
  // A result set still holds a statement: the database closes when it ends.
  sqlite3_close_v2(db_);
}

void sqlite_connection::finalize(prepared_statement& statement) {
  // Result sets hold the token only weakly, so dropping it here expires it at once, before the
  // statement they point to is freed.
  statement.token.reset();
  sqlite3_finalize(statement.stmt);
  statement.stmt = nullptr;
}

bool sqlite_connection::prepare(prepared_statement& statement, const std::string& sql) {
  // The old statement goes first, so a failed prepare leaves an empty slot and not the previous
  // query.
  finalize(statement);
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
    base::logError("renderer") << sqlite3_errmsg(db_);
    sqlite3_finalize(stmt);
    return false;
  }
  statement.stmt = stmt;
  // SQLite reports success with a null statement for a text that holds only blanks or comments;
  // that counts as not prepared.
  return stmt != nullptr;
}

bool sqlite_connection::prepare_map_query(const std::string& sql) {
  return prepare(mapStatement_, sql);
}

void sqlite_connection::prepare_symb_query(const std::string& sql) {
  prepare(symbStatement_, sql);
}

std::shared_ptr<sqlite_resultset> sqlite_connection::execute_query(const std::string& sql) {
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
    base::logError("renderer") << sqlite3_errmsg(db_);
    sqlite3_finalize(stmt);
    return std::make_shared<sqlite_resultset>();
  }
  return std::make_shared<sqlite_resultset>(stmt, false);
}

std::shared_ptr<sqlite_resultset> sqlite_connection::resultsFor(prepared_statement& statement) {
  if (!statement.stmt) return std::make_shared<sqlite_resultset>();
  // A fresh token: result sets made earlier over this statement end here
  // instead of stepping the new binding.
  statement.token = std::make_shared<int>(0);
  return std::make_shared<sqlite_resultset>(statement.stmt, true, statement.token);
}

std::shared_ptr<sqlite_resultset> sqlite_connection::execute_prepared_symb_query(int ruleId) {
  if (symbStatement_.stmt) {
    // SQLite refuses to bind to a statement that has been stepped and not reset, so the reset
    // comes first.
    sqlite3_reset(symbStatement_.stmt);
    sqlite3_bind_int(symbStatement_.stmt, 1, ruleId);
  }
  return resultsFor(symbStatement_);
}

std::shared_ptr<sqlite_resultset> sqlite_connection::execute_prepared_addon_map_query(int x0,
                                                                                      int y0,
                                                                                      int x1,
                                                                                      int y1) {
  if (mapStatement_.stmt) {
    sqlite3_reset(mapStatement_.stmt);
    // The numbers follow the question marks in the SQL, both columns before both rows: the
    // arguments 3, 5, 4, 6 are bound as 3, 4, 5, 6.
    sqlite3_bind_int(mapStatement_.stmt, 1, x0);
    sqlite3_bind_int(mapStatement_.stmt, 2, x1);
    sqlite3_bind_int(mapStatement_.stmt, 3, y0);
    sqlite3_bind_int(mapStatement_.stmt, 4, y1);
  }
  return resultsFor(mapStatement_);
}
