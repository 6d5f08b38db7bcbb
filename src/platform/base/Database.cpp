/*
 * Wraps an SQLite connection, its prepared statements and a serial queue that gives threads
 * orderly access to it. Database takes a statement from the cache or compiles it, binds the
 * arguments and either steps it once for an update or returns it inside a ResultSet, which steps
 * through the rows and gives the statement back when it ends. The cache is shared between the two,
 * so a result set may outlive close(). Failures come back as false, an empty result or no value,
 * and writes refused by the storage are also noted with the files module. DatabaseQueue runs all
 * work on its one Database through its queue.
 */
#include "platform/base/Database.h"

#include <cstring>
#include <mutex>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include <sqlite3.h>
#include <strings.h>

#include "platform/base/Files.h"
#include "platform/base/Log.h"
#include "platform/base/Mutex.h"
#include "platform/base/RefusedWrites.h"
#include "platform/base/SerialQueue.h"

namespace base {

namespace {

// A write that failed because the storage could not take it (not, say, a
// broken constraint that the caller may expect).
bool storageRefused(int rc) {
  // The low byte of an extended result code is its primary code: SQLITE_IOERR_WRITE is 778
  // (0x30A), and 778 & 0xff gives 10, SQLITE_IOERR.
  const int primary = rc & 0xff;
  return primary == SQLITE_FULL || primary == SQLITE_IOERR || primary == SQLITE_READONLY ||
         primary == SQLITE_CANTOPEN;
}

}  // namespace

// Prepared statements not in use, by SQL text. Shared with the result sets,
// which hand their statement back when they end; when the connection has
// closed meanwhile they finalize it instead. A text's list stays once made,
// so that a result set keeps a pointer to it: a statement is taken with one
// lookup and put back with none, without copying its text.
struct ResultSet::Cache {
  using Idle = std::vector<sqlite3_stmt*>;

  // Statements run by the thousand and some are long: a long text is hashed
  // by its length and ends (texts that share them are told apart by the
  // comparison of the whole).
  struct TextHash {
    std::size_t operator()(const std::string& text) const {
      constexpr std::size_t kPart = 128;
      const std::hash<std::string_view> hash;
      // Up to 256 bytes are hashed whole. Of a 1000-byte text only bytes 0 to 127 and 872 to 999
      // are read, and the length is mixed in.
      if (text.size() <= 2 * kPart) return hash(text);
      const std::string_view whole(text);
      return hash(whole.substr(0, kPart)) ^ (hash(whole.substr(text.size() - kPart)) * 31) ^
             text.size();
    }
  };

  base::Mutex mutex;
  bool closed ORV_GUARDED_BY(mutex) = false;
  std::unordered_map<std::string, Idle, TextHash> idle ORV_GUARDED_BY(mutex);

  // The idle list of `sql`, and a statement taken from it or nullptr.
  std::pair<Idle*, sqlite3_stmt*> take(const std::string& sql) {
    base::LockGuard lock(mutex);
    // An unordered_map keeps its elements in place when it grows, so this address stays valid as
    // long as the cache lives and no entry is erased.
    Idle& statements = idle.try_emplace(sql).first->second;
    // Also the case when the same text is already running: the caller then compiles a second
    // statement, and both end up in this list.
    if (statements.empty()) return {&statements, nullptr};
    sqlite3_stmt* stmt = statements.back();
    statements.pop_back();
    return {&statements, stmt};
  }

  // Takes back a statement of a result set that has ended. The closed flag is tested under the
  // same lock that finalizeAll() holds, so no statement can slip into a list after the lists were
  // emptied.
  void put(Idle* statements, sqlite3_stmt* stmt) {
    base::LockGuard lock(mutex);
    if (closed) {
      sqlite3_finalize(stmt);
      return;
    }
    // The reset ends the statement's run and with it any read it kept open. It leaves the bound
    // values in place, so these are cleared separately; otherwise the next user would hold on to
    // old arguments.
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    statements->push_back(stmt);
  }

  // Finalizes the idle statements only. Those still held by result sets are finalized in put(),
  // which sees the closed flag.
  void finalizeAll() {
    base::LockGuard lock(mutex);
    for (auto& [sql, statements] : idle) {
      for (sqlite3_stmt* stmt : statements) sqlite3_finalize(stmt);
      statements.clear();
    }
    closed = true;
  }
};

ResultSet::ResultSet(std::shared_ptr<Cache> cache, std::vector<sqlite3_stmt*>* idle,
                     sqlite3_stmt* stmt)
    : cache_(std::move(cache)), idle_(idle), stmt_(stmt) {}

ResultSet::~ResultSet() {
  release();
}

// The source loses its statement, so only one of the two objects gives it back. Its next() then
// returns false and its getters return nothing.
ResultSet::ResultSet(ResultSet&& other) noexcept
    : cache_(std::move(other.cache_)),
      idle_(other.idle_),
      stmt_(other.stmt_),
      failed_(other.failed_) {
  other.stmt_ = nullptr;
}

ResultSet& ResultSet::operator=(ResultSet&& other) noexcept {
  // Without this test a self-assignment would release the statement it is about to keep.
  if (this != &other) {
    release();
    cache_ = std::move(other.cache_);
    idle_ = other.idle_;
    stmt_ = other.stmt_;
    failed_ = other.failed_;
    other.stmt_ = nullptr;
  }
  return *this;
}

// Gives the statement up exactly once: stmt_ is null afterwards, so a second call does nothing. A
// statement without a cache list is finalized here.
void ResultSet::release() {
  if (stmt_) {
    if (cache_ && idle_) {
      cache_->put(idle_, stmt_);
    } else {
      sqlite3_finalize(stmt_);
    }
    stmt_ = nullptr;
  }
}

// Moves to the next row. False means either the end of the rows or an error, and failed_ tells the
// two apart.
bool ResultSet::next() {
  if (!stmt_) return false;
  for (int attempt = 0;; ++attempt) {
    int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    // Attempts 0, 1 and 2 reset the statement and step again; a fourth busy or locked answer
    // counts as a failure. Each step may already have waited for the connection's busy timeout.
    if ((rc == SQLITE_BUSY || rc == SQLITE_LOCKED) && attempt < 3) {
      sqlite3_reset(stmt_);
      continue;
    }
    failed_ = true;
    logError("sqlite") << "query failed (" << rc << ": " << sqlite3_errmsg(sqlite3_db_handle(stmt_))
                       << "): " << sqlite3_sql(stmt_);
    return false;
  }
}

int ResultSet::columnCount() const {
  return stmt_ ? sqlite3_column_count(stmt_) : 0;
}

std::string ResultSet::columnName(int index) const {
  if (!stmt_) return {};
  const char* n = sqlite3_column_name(stmt_, index);
  return n ? n : "";
}

int ResultSet::columnIndex(std::string_view name) const {
  if (!stmt_) return -1;
  // The names are the statement's own (made once when it was prepared).
  const int count = columnCount();
  const auto same = [&](int i, auto compare) {
    const char* column = sqlite3_column_name(stmt_, i);
    // The comparison covers only the length of the name, so the column must also end there: "id"
    // matches the first two letters of "idx", but column[2] is 'x' and the column is passed over.
    return column && compare(column, name.data(), name.size()) == 0 && column[name.size()] == 0;
  };
  // An exact match anywhere wins over one that differs in case: with columns "ID" and "id", asking
  // for "id" gives 1. The second loop runs only when no column matches exactly.
  for (int i = 0; i < count; ++i) {
    if (same(i, strncmp)) return i;
  }
  for (int i = 0; i < count; ++i) {
    if (same(i, strncasecmp)) return i;
  }
  return -1;
}

// An ended result and an index out of range count as null. The getters rely on this: an unknown
// name becomes index -1 in columnIndex() and so gives no value instead of reaching SQLite.
bool ResultSet::isNull(int index) const {
  return !stmt_ || index < 0 || index >= columnCount() ||
         sqlite3_column_type(stmt_, index) == SQLITE_NULL;
}
bool ResultSet::isNull(std::string_view name) const {
  return isNull(columnIndex(name));
}

std::optional<std::int64_t> ResultSet::getInt64(int index) const {
  if (isNull(index)) return std::nullopt;
  // SQLite converts other column types here; text that does not begin with a number reads as 0,
  // not as a missing value.
  return sqlite3_column_int64(stmt_, index);
}
std::optional<std::int64_t> ResultSet::getInt64(std::string_view name) const {
  return getInt64(columnIndex(name));
}

std::optional<double> ResultSet::getDouble(int index) const {
  if (isNull(index)) return std::nullopt;
  return sqlite3_column_double(stmt_, index);
}
std::optional<double> ResultSet::getDouble(std::string_view name) const {
  return getDouble(columnIndex(name));
}

std::optional<std::string> ResultSet::getText(int index) const {
  if (isNull(index)) return std::nullopt;
  const unsigned char* t = sqlite3_column_text(stmt_, index);
  // Asked for after the text, because sqlite3_column_text may convert the value and so change its
  // length. Using the length keeps zero bytes inside the text.
  int n = sqlite3_column_bytes(stmt_, index);
  return std::string(reinterpret_cast<const char*>(t), static_cast<std::size_t>(n));
}
std::optional<std::string> ResultSet::getText(std::string_view name) const {
  return getText(columnIndex(name));
}

std::optional<std::string> ResultSet::getBlob(int index) const {
  if (isNull(index)) return std::nullopt;
  const void* b = sqlite3_column_blob(stmt_, index);
  int n = sqlite3_column_bytes(stmt_, index);
  // SQLite returns a null pointer for a blob of no length. That gives an empty string, while an
  // SQL NULL gave no value above.
  if (!b || n <= 0) return std::string();
  return std::string(static_cast<const char*>(b), static_cast<std::size_t>(n));
}
std::optional<std::string> ResultSet::getBlob(std::string_view name) const {
  return getBlob(columnIndex(name));
}

Database::Database() = default;

Database::~Database() {
  close();
}

bool Database::open(const std::string& path, OpenMode mode) {
  // SQLite's memory statistics, which nothing reads, take a process-wide
  // lock at every allocation; they can only be switched off before SQLite
  // starts (afterwards the call fails and changes nothing).
  static std::once_flag noMemoryStatistics;
  std::call_once(noMemoryStatistics, [] { sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0); });
  // An open connection is given up first, so a failed open leaves the object closed and not on its
  // former database.
  close();
  // SQLite then does not lock the connection itself: it and its result sets must not be used by
  // two threads at once. DatabaseQueue provides that order.
  int flags = SQLITE_OPEN_NOMUTEX;
  switch (mode) {
    case OpenMode::ReadWriteCreate:
      flags |= SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
      break;
    case OpenMode::ReadWriteCreateOwnerOnly:
      // SQLite would make a new file readable by everyone (0644 less the
      // umask): an empty file made here first is a valid empty database.
      files::createFileIfMissing(path, files::kOwnerOnlyFileMode);
      // SQLite gives the journal files it makes the permissions of the database file, so this
      // matters for files that already exist.
      for (const char* suffix : {"", "-journal", "-wal", "-shm"}) {
        files::restrictToOwner(path + suffix);
      }
      flags |= SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
      break;
    case OpenMode::ReadWrite:
      flags |= SQLITE_OPEN_READWRITE;
      break;
    case OpenMode::ReadOnly:
      flags |= SQLITE_OPEN_READONLY;
      break;
  }
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
  if (rc != SQLITE_OK) {
    lastErrorCode_ = rc;
    lastErrorMessage_ = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    logError("sqlite") << "cannot open " << path << ": " << lastErrorMessage_;
    // A failed open usually still returns a handle, which carries the error message and has to be
    // closed after that was read. Closing a null handle does nothing.
    sqlite3_close_v2(db);
    return false;
  }
  // Waits up to 5 seconds for another connection's lock before reporting busy. Each open sets this
  // again, so setBusyTimeout() has to be called after open().
  sqlite3_busy_timeout(db, 5000);
  sqlite3_extended_result_codes(db, 0);
  db_ = db;
  path_ = path;
  // Statements belong to one connection, so each connection gets its own cache; result sets of an
  // earlier one keep the old, closed cache alive.
  cache_ = std::make_shared<ResultSet::Cache>();
  lastErrorCode_ = 0;
  lastErrorMessage_.clear();
  return true;
}

bool Database::setBusyTimeout(int milliseconds) {
  if (!db_) return false;
  // Zero or less means no waiting: a locked database is reported at once.
  return sqlite3_busy_timeout(db_, milliseconds < 0 ? 0 : milliseconds) == SQLITE_OK;
}

void Database::close() {
  if (!db_) return;
  // Has to come before the reset: live result sets share this cache and must find it marked closed
  // when they return their statements.
  cache_->finalizeAll();
  cache_.reset();
  // Statements still held by live result sets keep the connection as a zombie
  // until they are finalized.
  sqlite3_close_v2(db_);
  db_ = nullptr;
}

// Reads the code and message from the connection, so it has to run before another SQLite call
// replaces them. The error is kept even when nothing is logged.
void Database::recordError(const std::string& what, const std::string& sql, bool log) {
  lastErrorCode_ = db_ ? sqlite3_errcode(db_) : SQLITE_MISUSE;
  lastErrorMessage_ = db_ ? sqlite3_errmsg(db_) : "database is not open";
  if (log && logsErrors_) {
    logError("sqlite") << what << " failed (" << lastErrorCode_ << ": " << lastErrorMessage_
                       << ") in " << path_ << ": " << sql;
  }
}

// Returns a result set that owns a statement ready for binding, or an empty one on failure. Only
// the first statement of the text is compiled; a text with several belongs in execute().
ResultSet Database::prepare(const std::string& sql) {
  if (!db_) {
    recordError("prepare", sql);
    return ResultSet();
  }
  const auto [idle, cached] = cache_->take(sql);
  if (cached) return ResultSet(cache_, idle, cached);
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db_, sql.c_str(), static_cast<int>(sql.size()), &stmt, nullptr) !=
      SQLITE_OK) {
    // Recorded before anything else touches the connection, which holds the message.
    recordError("prepare", sql);
    sqlite3_finalize(stmt);
    return ResultSet();
  }
  return ResultSet(cache_, idle, stmt);
}

bool Database::bind(sqlite3_stmt* stmt, const SqlArgs& args) {
  int expected = sqlite3_bind_parameter_count(stmt);
  // Checked because SQLite would silently read an unbound parameter as NULL. With two parameters
  // and one argument nothing is bound and the call fails with SQLITE_RANGE.
  if (expected != static_cast<int>(args.size())) {
    lastErrorCode_ = SQLITE_RANGE;
    lastErrorMessage_ =
        "expected " + std::to_string(expected) + " parameters, got " + std::to_string(args.size());
    if (logsErrors_) logError("sqlite") << lastErrorMessage_ << ": " << sqlite3_sql(stmt);
    return false;
  }
  for (std::size_t i = 0; i < args.size(); ++i) {
    // SQLite counts parameters from 1, the argument list from 0.
    int pos = static_cast<int>(i) + 1;
    const SqlValue& v = args[i];
    int rc = SQLITE_OK;
    switch (v.type()) {
      case SqlValue::Type::Null:
        rc = sqlite3_bind_null(stmt, pos);
        break;
      case SqlValue::Type::Integer:
        rc = sqlite3_bind_int64(stmt, pos, v.integer());
        break;
      case SqlValue::Type::Real:
        rc = sqlite3_bind_double(stmt, pos, v.real());
        break;
      case SqlValue::Type::Text:
        // SQLITE_TRANSIENT makes SQLite copy the bytes. query() returns before the rows are read,
        // when the caller's arguments may already be gone.
        rc = sqlite3_bind_text(stmt, pos, v.bytes().data(), static_cast<int>(v.bytes().size()),
                               SQLITE_TRANSIENT);
        break;
      case SqlValue::Type::Blob:
        rc = sqlite3_bind_blob(stmt, pos, v.bytes().data(), static_cast<int>(v.bytes().size()),
                               SQLITE_TRANSIENT);
        break;
    }
    if (rc != SQLITE_OK) {
      recordError("bind", sqlite3_sql(stmt));
      return false;
    }
  }
  return true;
}

// Runs every statement in the text, without arguments and without the statement cache.
bool Database::execute(const std::string& sql) {
  if (!db_) {
    recordError("execute", sql);
    return false;
  }
  char* error = nullptr;
  int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error);
  // This copy of the message is not needed, since recordError() reads it from the connection, but
  // the caller of sqlite3_exec has to free it.
  if (error) sqlite3_free(error);
  if (rc != SQLITE_OK) {
    recordError("execute", sql);
    if (storageRefused(rc)) files::noteRefusedWrite();
    return false;
  }
  return true;
}

bool Database::update(const std::string& sql, const SqlArgs& args) {
  // Holds the statement for the whole call, so every return below gives it back, reset, to the
  // cache.
  ResultSet holder = prepare(sql);
  sqlite3_stmt* stmt = holder.stmt_;
  if (!stmt) return false;
  if (!bind(stmt, args)) return false;
  // The test seam of a full disk (files::failNextWritesForTesting) covers database writes too.
  if (!sqlite3_stmt_readonly(stmt) && files::takeFailingWriteForTesting()) {
    // Leaves the same traces as a full disk, though the statement never runs: a noted refusal,
    // SQLITE_FULL and its message.
    files::noteRefusedWrite();
    lastErrorCode_ = SQLITE_FULL;
    lastErrorMessage_ = "database or disk is full";
    if (logsErrors_) {
      logError("sqlite") << "update failed (" << lastErrorCode_ << ": " << lastErrorMessage_
                         << ") in " << path_ << ": " << sql;
    }
    return false;
  }
  int rc = sqlite3_step(stmt);
  // A row is a success too, as a statement with a RETURNING clause may give one; further rows are
  // not fetched.
  if (rc != SQLITE_DONE && rc != SQLITE_ROW) {
    recordError("update", sql);
    // A broken constraint also returns false but is not noted, since the storage did not refuse
    // it.
    if (storageRefused(rc)) files::noteRefusedWrite();
    return false;
  }
  lastErrorCode_ = 0;
  lastErrorMessage_.clear();
  return true;
}

// Nothing has run yet when this returns; the first next() starts the query. After a failed prepare
// or bind the set is empty, and its next() returns false just as for a query without rows.
ResultSet Database::query(const std::string& sql, const SqlArgs& args) {
  ResultSet rs = prepare(sql);
  if (!rs.stmt_) return ResultSet();
  if (!bind(rs.stmt_, args)) return ResultSet();
  return rs;
}

// No value may mean a failure, no row or an SQL NULL in the first column.
std::optional<std::int64_t> Database::queryInt64(const std::string& sql, const SqlArgs& args) {
  ResultSet rs = query(sql, args);
  if (!rs.next()) return std::nullopt;
  return rs.getInt64(0);
}

std::optional<std::string> Database::queryText(const std::string& sql, const SqlArgs& args) {
  ResultSet rs = query(sql, args);
  if (!rs.next()) return std::nullopt;
  return rs.getText(0);
}

std::int64_t Database::lastInsertRowId() const {
  return db_ ? sqlite3_last_insert_rowid(db_) : 0;
}

int Database::changes() const {
  return db_ ? sqlite3_changes(db_) : 0;
}

std::int64_t Database::totalChanges() const {
  return db_ ? sqlite3_total_changes64(db_) : 0;
}

bool Database::attach(const std::string& path, const std::string& schemaName) {
  // The path is a value and can be bound; the schema name is an identifier, which SQLite does not
  // accept as a parameter, so it is quoted into the text.
  return update("ATTACH DATABASE ? AS " + quoteIdentifier(schemaName), {path});
}

bool Database::detach(const std::string& schemaName) {
  return execute("DETACH DATABASE " + quoteIdentifier(schemaName));
}

// SQLite transactions do not nest, so a second begin before the commit or rollback fails.
bool Database::beginTransaction() {
  return execute("BEGIN TRANSACTION");
}
bool Database::commit() {
  return execute("COMMIT TRANSACTION");
}
bool Database::rollback() {
  return execute("ROLLBACK TRANSACTION");
}
bool Database::inTransaction() const {
  // Asks SQLite instead of keeping a flag, because some errors, such as a full disk, can make
  // SQLite roll back by itself.
  return db_ && !sqlite3_get_autocommit(db_);
}

// Views count as tables, and ASCII letters match in either case. A failed query also answers
// false.
bool Database::tableExists(const std::string& table, const std::string& schema) {
  auto n =
      queryInt64("SELECT COUNT(*) FROM " + quoteIdentifier(schema) +
                     ".sqlite_master WHERE type IN ('table','view') AND lower(name) = lower(?)",
                 {table});
  return n.value_or(0) > 0;
}

// Only compiles the probe and never runs it. It goes round prepare() because a failure is an
// expected answer here and should be neither logged nor kept as the last error. A missing table
// also gives false.
bool Database::columnExists(const std::string& table, const std::string& column) {
  if (!db_) return false;
  // Brackets, not double quotes: SQLite reads an unknown double-quoted name as
  // a string literal, which would make every probe succeed.
  std::string sql = "SELECT [" + column + "] FROM [" + table + "] LIMIT 1";
  sqlite3_stmt* stmt = nullptr;
  int rc = sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr);
  sqlite3_finalize(stmt);
  return rc == SQLITE_OK;
}

// An existing column is accepted whatever its definition. The definition goes into the statement
// as SQL, so ("t", "n", "INTEGER DEFAULT 0") runs ALTER TABLE "t" ADD COLUMN "n" INTEGER DEFAULT
// 0.
bool Database::addColumnIfMissing(const std::string& table, const std::string& column,
                                  const std::string& definition) {
  if (columnExists(table, column)) return true;
  return execute("ALTER TABLE " + quoteIdentifier(table) + " ADD COLUMN " +
                 quoteIdentifier(column) + " " + definition);
}

std::string Database::quoteIdentifier(std::string_view name) {
  std::string out = "\"";
  for (char c : name) {
    // A quote inside the name is doubled, so a"b becomes "a""b" and does not end the identifier
    // early.
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
  return out;
}

// Makes the text match literally in a LIKE pattern: 50%_a becomes 50\%\_a. SQLite has no escape
// character by default, so the query must add ESCAPE '\'.
std::string Database::escapeLike(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '%' || c == '_' || c == '\\') out += '\\';
    out += c;
  }
  return out;
}

// Members are destroyed in reverse order, so db goes before the queue it is used on.
class DatabaseQueue::Impl {
 public:
  explicit Impl(std::string name) : queue(std::move(name)) {}
  SerialQueue queue;
  Database db;  // used only on `queue`
};

DatabaseQueue::DatabaseQueue(std::string name) : impl_(std::make_unique<Impl>(std::move(name))) {}

DatabaseQueue::~DatabaseQueue() {
  // Closes the connection on the queue like all other work, which leaves nothing for the Database
  // destructor to close on the destroying thread.
  impl_->queue.sync([this] { impl_->db.close(); });
}

bool DatabaseQueue::open(const std::string& path, OpenMode mode) {
  bool ok = false;
  impl_->queue.sync([&] { ok = impl_->db.open(path, mode); });
  return ok;
}

void DatabaseQueue::close() {
  impl_->queue.sync([this] { impl_->db.close(); });
}

void DatabaseQueue::inDatabase(const std::function<void(Database&)>& work) {
  impl_->queue.sync([&] { work(impl_->db); });
}

// Returns true only when the work returned true and the commit succeeded. If the transaction
// cannot begin, the work is not called.
bool DatabaseQueue::inTransaction(const std::function<bool(Database&)>& work) {
  bool committed = false;
  impl_->queue.sync([&] {
    Database& db = impl_->db;
    if (!db.beginTransaction()) return;
    bool keep = false;
    try {
      keep = work(db);
    } catch (...) {
      // Rolls back before passing the exception on, so that the next work on this connection does
      // not start inside a leftover transaction.
      db.rollback();
      throw;
    }
    if (keep) {
      committed = db.commit();
      // SQLite can leave the transaction open when a commit fails, for instance because the
      // database is busy; the next begin would then fail.
      if (!committed) db.rollback();
    } else {
      db.rollback();
    }
  });
  return committed;
}

bool DatabaseQueue::isCurrent() const {
  return impl_->queue.isCurrent();
}

void DatabaseQueue::inDatabaseAsync(std::function<void(Database&)> work) {
  // The work is moved into the block because the caller does not wait for it. The block holds a
  // plain this, so the DatabaseQueue has to live until it has run.
  impl_->queue.async([this, work = std::move(work)] { work(impl_->db); });
}

}  // namespace base
