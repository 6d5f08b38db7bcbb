#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

struct sqlite3_stmt;

// The rows of one statement being stepped. A result set over one of its
// connection's prepared statements resets it when it ends; one over a
// one-shot statement finalizes it. Shared by reference count
// (std::shared_ptr); not thread-safe (renderer use only).
class sqlite_resultset {
 public:
  // Column types, as SQLite numbers them.
  enum column_kind : int { INTEGER = 1, FLOAT = 2, TEXT = 3, BLOB = 4, NULL_VALUE = 5 };

  // A result set without a statement: it has no rows.
  sqlite_resultset() = default;
  // `prepared`: the statement belongs to the connection; `owner` expires when
  // the connection runs, prepares or finalizes that statement again, and the
  // result set then has no more rows.
  sqlite_resultset(sqlite3_stmt* stmt, bool prepared, std::weak_ptr<const void> owner = {});
  ~sqlite_resultset();
  sqlite_resultset(const sqlite_resultset&) = delete;
  sqlite_resultset& operator=(const sqlite_resultset&) = delete;

  // Whether there is a statement to step.
  bool is_valid() const;
  // Steps to the next row; false at the end, without a statement, or on an
  // error (logged).
  bool step_next();

  // Column readers for the current row. Reading before the first row, after
  // the last or past the last column gives NULL.
  int column_count() const;
  int column_type(int index) const;
  bool column_isnull(int index) const { return column_type(index) == NULL_VALUE; }
  int column_integer(int index) const;
  std::int64_t column_integer64(int index) const;
  double column_double(int index) const;
  // The text, or nothing for NULL.
  std::optional<std::string> column_text(int index) const;
  // The bytes of a blob (or of a value read as one), valid until the next
  // step; empty for NULL.
  std::string_view column_blob(int index) const;

 private:
  bool readable(int index) const;
  bool alive() const;

  sqlite3_stmt* stmt_ = nullptr;
  bool prepared_ = false;
  bool owned_ = false;  // whether `owner_` was given
  std::weak_ptr<const void> owner_;
  bool hasRow_ = false;
};
