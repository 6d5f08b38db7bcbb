#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/Mutex.h"

struct sqlite3;
struct sqlite3_stmt;

namespace base {

// One value bound to a "?" parameter. Every value that comes from outside the
// program is bound this way, never formatted into SQL text.
class SqlValue {
 public:
  enum class Type { Null, Integer, Real, Text, Blob };

  SqlValue() = default;
  SqlValue(std::nullptr_t) {}
  SqlValue(int v) : type_(Type::Integer), integer_(v) {}
  SqlValue(unsigned v) : type_(Type::Integer), integer_(v) {}
  SqlValue(long v) : type_(Type::Integer), integer_(v) {}
  SqlValue(long long v) : type_(Type::Integer), integer_(v) {}
  SqlValue(unsigned long v) : type_(Type::Integer), integer_(static_cast<std::int64_t>(v)) {}
  SqlValue(unsigned long long v) : type_(Type::Integer), integer_(static_cast<std::int64_t>(v)) {}
  SqlValue(bool v) : type_(Type::Integer), integer_(v ? 1 : 0) {}
  SqlValue(double v) : type_(Type::Real), real_(v) {}
  SqlValue(const char* v) : type_(v ? Type::Text : Type::Null), text_(v ? v : "") {}
  SqlValue(std::string v) : type_(Type::Text), text_(std::move(v)) {}
  SqlValue(std::string_view v) : type_(Type::Text), text_(v) {}
  template <typename T>
  SqlValue(const std::optional<T>& v) : SqlValue(v ? SqlValue(*v) : SqlValue()) {}

  static SqlValue blob(std::string bytes) {
    SqlValue v;
    v.type_ = Type::Blob;
    v.text_ = std::move(bytes);
    return v;
  }

  Type type() const { return type_; }
  std::int64_t integer() const { return integer_; }
  double real() const { return real_; }
  const std::string& bytes() const { return text_; }

 private:
  Type type_ = Type::Null;
  std::int64_t integer_ = 0;
  double real_ = 0;
  std::string text_;
};

using SqlArgs = std::vector<SqlValue>;

class Database;

// The rows of one query. Columns are found by name: the exact name first,
// then ignoring case. The get... readers keep NULL apart (nothing); the
// ...Value readers give 0 or "" for NULL, as callers that do not care expect.
// Must not outlive the moment its Database is closed or used from another thread.
class ResultSet {
 public:
  ResultSet() = default;
  ~ResultSet();
  ResultSet(ResultSet&& other) noexcept;
  ResultSet& operator=(ResultSet&& other) noexcept;
  ResultSet(const ResultSet&) = delete;
  ResultSet& operator=(const ResultSet&) = delete;

  // False when the query failed to prepare.
  bool valid() const { return stmt_ != nullptr; }
  // Steps to the next row; false at the end or on an error (logged).
  bool next();
  // True when next() stopped because of an error rather than the end.
  bool failed() const { return failed_; }

  int columnCount() const;
  std::string columnName(int index) const;
  // -1 when there is no such column.
  int columnIndex(std::string_view name) const;

  bool isNull(int index) const;
  bool isNull(std::string_view name) const;
  std::optional<std::int64_t> getInt64(int index) const;
  std::optional<std::int64_t> getInt64(std::string_view name) const;
  std::optional<double> getDouble(int index) const;
  std::optional<double> getDouble(std::string_view name) const;
  std::optional<std::string> getText(int index) const;
  std::optional<std::string> getText(std::string_view name) const;
  std::optional<std::string> getBlob(int index) const;
  std::optional<std::string> getBlob(std::string_view name) const;

  std::int64_t int64Value(std::string_view name) const { return getInt64(name).value_or(0); }
  int intValue(std::string_view name) const { return static_cast<int>(int64Value(name)); }
  double doubleValue(std::string_view name) const { return getDouble(name).value_or(0.0); }
  std::string textValue(std::string_view name) const { return getText(name).value_or(""); }

 private:
  friend class Database;
  struct Cache;
  ResultSet(std::shared_ptr<Cache> cache, std::vector<sqlite3_stmt*>* idle, sqlite3_stmt* stmt);
  void release();

  std::shared_ptr<Cache> cache_;
  // Where the statement goes back when the result set ends; owned by cache_.
  std::vector<sqlite3_stmt*>* idle_ = nullptr;
  sqlite3_stmt* stmt_ = nullptr;
  bool failed_ = false;
};

enum class OpenMode {
  ReadWriteCreate,
  // The same for a file of the user's own content: a new file gets the
  // permission bits 0600 (SQLite gives its journal, write-ahead log and
  // shared memory the bits of the database file); an existing one, with
  // those companions, loses the bits of group and others (a logged line).
  ReadWriteCreateOwnerOnly,
  ReadWrite,
  ReadOnly
};

// One SQLite connection with a statement cache. Not thread-safe by itself:
// a connection shared by threads is used under mutex() ("locking on the
// connection object"), or only through a DatabaseQueue.
class Database {
 public:
  Database();
  ~Database();
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  // False (logged, lastError set) when the file cannot be opened. A busy
  // database is retried for up to five seconds before a call fails.
  bool open(const std::string& path, OpenMode mode = OpenMode::ReadWriteCreate);
  void close();
  // How long a statement that meets a locked database keeps retrying before
  // it fails with SQLITE_BUSY (5: "database is locked"); five seconds after
  // open(). 0 fails at once; 1 retries once, after one millisecond. False when
  // the connection is not open.
  bool setBusyTimeout(int milliseconds);
  bool isOpen() const { return db_ != nullptr; }
  const std::string& path() const { return path_; }

  // Runs SQL text without parameters (may hold several statements).
  bool execute(const std::string& sql);
  // Runs one statement with bound parameters; false on failure (logged).
  bool update(const std::string& sql, const SqlArgs& args = {});
  ResultSet query(const std::string& sql, const SqlArgs& args = {});
  // First column of the first row, or nothing.
  std::optional<std::int64_t> queryInt64(const std::string& sql, const SqlArgs& args = {});
  std::optional<std::string> queryText(const std::string& sql, const SqlArgs& args = {});

  std::int64_t lastInsertRowId() const;
  int changes() const;
  // Rows inserted, updated or deleted since the connection was opened.
  std::int64_t totalChanges() const;
  int lastErrorCode() const { return lastErrorCode_; }
  const std::string& lastErrorMessage() const { return lastErrorMessage_; }
  // Whether a failed statement is logged: on unless switched off (for a batch
  // whose failures are expected and handled by the caller); close() and
  // open() keep the setting.
  void setLogsErrors(bool on) { logsErrors_ = on; }
  bool logsErrors() const { return logsErrors_; }

  bool attach(const std::string& path, const std::string& schemaName);
  bool detach(const std::string& schemaName);

  bool beginTransaction();
  bool commit();
  bool rollback();
  bool inTransaction() const;

  bool tableExists(const std::string& table, const std::string& schema = "main");
  bool columnExists(const std::string& table, const std::string& column);
  // Schema migration: probes "SELECT <column> FROM <table> LIMIT 1" and, when
  // the probe fails, runs "ALTER TABLE <table> ADD COLUMN <column> <definition>".
  // Table and column names come from the program, never from outside input.
  bool addColumnIfMissing(const std::string& table, const std::string& column,
                          const std::string& definition);

  // Held while a thread uses a connection that several threads share.
  base::RecursiveMutex& mutex() { return mutex_; }
  // The raw connection, for code that uses the SQLite C interface directly.
  sqlite3* handle() const { return db_; }

  // Quotes an identifier for SQL text ("name" with inner quotes doubled).
  static std::string quoteIdentifier(std::string_view name);
  // Escapes %, _ and \ for a LIKE pattern used with "ESCAPE '\'".
  static std::string escapeLike(std::string_view text);

 private:
  // The statement of `sql` (from the cache, or made), to be bound; an
  // invalid result set when it does not prepare (logged).
  ResultSet prepare(const std::string& sql);
  bool bind(sqlite3_stmt* stmt, const SqlArgs& args);
  void recordError(const std::string& what, const std::string& sql, bool log = true);

  sqlite3* db_ = nullptr;
  std::string path_;
  std::shared_ptr<ResultSet::Cache> cache_;
  int lastErrorCode_ = 0;
  std::string lastErrorMessage_;
  bool logsErrors_ = true;
  base::RecursiveMutex mutex_;
};

// A connection owned by a serial queue: every use runs as the queue's work,
// one at a time, in order (a waited-for use of an idle queue on the calling
// thread). Any thread may call.
class DatabaseQueue {
 public:
  explicit DatabaseQueue(std::string name);
  ~DatabaseQueue();

  // Opens the connection on the queue; false when it failed.
  bool open(const std::string& path, OpenMode mode = OpenMode::ReadWriteCreate);
  void close();
  // Runs `work` with the connection and waits for it.
  void inDatabase(const std::function<void(Database&)>& work);
  // As inDatabase inside BEGIN/COMMIT; `work` returns false to roll back.
  // Returns whether the transaction was committed.
  bool inTransaction(const std::function<bool(Database&)>& work);
  // Runs `work` later on the queue.
  void inDatabaseAsync(std::function<void(Database&)> work);
  // Whether the caller runs inside one of the queue's blocks.
  bool isCurrent() const;

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace base
