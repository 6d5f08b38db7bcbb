/*
 * Steps one SQLite statement and reads the columns of its current row, checking before each use
 * that the statement may still be touched. Columns have values only after step_next has returned
 * true. Once the token of a prepared statement has expired, the object acts as if it had no rows,
 * since the connection may have freed the statement or bound it anew.
 */
#include "renderer/sqlite_resultset.h"

#include <sqlite3.h>

#include "platform/base/Log.h"

// Members are initialized in the order of their declaration, so owned_ examines `owner` before it
// is moved into owner_.
sqlite_resultset::sqlite_resultset(sqlite3_stmt* stmt, bool prepared,
                                   std::weak_ptr<const void> owner)
    : stmt_(stmt), prepared_(prepared), owned_(!owner.expired()), owner_(std::move(owner)) {}

sqlite_resultset::~sqlite_resultset() {
  if (!stmt_) return;
  if (!prepared_) {
    sqlite3_finalize(stmt_);
  } else if (alive()) {
    // Reset only while the token lives: otherwise a newer result set may be stepping this
    // statement and would be sent back to its first row.
    sqlite3_reset(stmt_);
  }
}

bool sqlite_resultset::alive() const {
  // A weak pointer that was not given also counts as expired, so owned_ tells the two cases apart.
  return stmt_ && (!owned_ || !owner_.expired());
}

bool sqlite_resultset::is_valid() const {
  return alive();
}

bool sqlite_resultset::step_next() {
  // Cleared first, so that after a failed or final step the readers give NULL values. Callers
  // should stop at the first false, as SQLite may start a finished statement over when it is
  // stepped again.
  hasRow_ = false;
  if (!alive()) return false;
  const int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) {
    hasRow_ = true;
    return true;
  }
  if (rc != SQLITE_DONE) {
    base::logError("renderer") << sqlite3_errmsg(sqlite3_db_handle(stmt_));
  }
  return false;
}

bool sqlite_resultset::readable(int index) const {
  // SQLite leaves column reads undefined without a current row or with an index out of range, so
  // the readers ask here first.
  return hasRow_ && alive() && index >= 0 && index < sqlite3_column_count(stmt_);
}

int sqlite_resultset::column_count() const {
  return alive() ? sqlite3_column_count(stmt_) : 0;
}

int sqlite_resultset::column_type(int index) const {
  return readable(index) ? sqlite3_column_type(stmt_, index) : NULL_VALUE;
}

int sqlite_resultset::column_integer(int index) const {
  return readable(index) ? sqlite3_column_int(stmt_, index) : 0;
}

std::int64_t sqlite_resultset::column_integer64(int index) const {
  return readable(index) ? sqlite3_column_int64(stmt_, index) : 0;
}

double sqlite_resultset::column_double(int index) const {
  return readable(index) ? sqlite3_column_double(stmt_, index) : 0.0;
}

std::optional<std::string> sqlite_resultset::column_text(int index) const {
  if (!readable(index) || sqlite3_column_type(stmt_, index) == SQLITE_NULL) return std::nullopt;
  // The text is fetched before its size, because fetching may convert the value, and the size then
  // counts the converted UTF-8 bytes.
  const unsigned char* text = sqlite3_column_text(stmt_, index);
  const int size = sqlite3_column_bytes(stmt_, index);
  if (!text) return std::string();
  return std::string(reinterpret_cast<const char*>(text), static_cast<std::size_t>(size));
}

std::string_view sqlite_resultset::column_blob(int index) const {
  if (!readable(index)) return {};
  const void* data = sqlite3_column_blob(stmt_, index);
  const int size = sqlite3_column_bytes(stmt_, index);
  // SQLite gives a null pointer for a blob of length zero, so an empty blob and NULL look the same
  // to the caller.
  if (!data || size <= 0) return {};
  return std::string_view(static_cast<const char*>(data), static_cast<std::size_t>(size));
}
