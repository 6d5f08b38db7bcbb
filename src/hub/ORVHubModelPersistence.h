#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class QXIndexable;
namespace base {
class Database;
class ResultSet;
}  // namespace base

// A record that the Hub database stores: it writes and loads its own rows
// when the persistence controller (ORVHubPersistController) hands it the open
// database inside the one Hub database queue.
class ORVHubModelPersistence {
 public:
  // Results of persistDeleteModeLastDBCommand().
  static constexpr int kPersistFailed = 0;     // an SQL error; nothing else is reported
  static constexpr int kPersistWritten = 1;    // the single-row controller record
  static constexpr int kPersistUpdated = 2;    // an existing row was updated
  static constexpr int kPersistDeleted = 3;    // the row was deleted
  static constexpr int kPersistInserted = 4;   // a row was inserted
  static constexpr int kPersistHubIdOnly = 5;  // only the Hub id of a place row was written

  virtual ~ORVHubModelPersistence() = default;

  // Writes the record's rows. Called only by the persistence controller, on
  // the Hub database queue, with that queue's database: it must not enter
  // the queue itself. `deleteMode`: the write reflects data that came from
  // the Hub (a record deleted locally keeps its row for the next push; one
  // deleted by the Hub loses it). `lastDBCommand`: the result of the previous
  // write of the same pass (0 from the controller), which a record that
  // writes dependent rows passes on. Returns one of the kPersist... codes.
  virtual int persistDeleteModeLastDBCommand(base::Database& db, bool deleteMode,
                                             int lastDBCommand) = 0;
  // Loads the record's row; on the queue, like the write.
  virtual void refresh(base::Database& db) = 0;
  // Fills the fields from the current row of `row`.
  virtual void setValuesFromResultSet(const base::ResultSet& row) = 0;
  // The entry that stands for the record in the user-content index
  // ("hub.idx"), or null.
  virtual std::shared_ptr<QXIndexable> getIndexable() = 0;
  // When getIndexable() gives no entry: the unique id of an entry of the
  // record that is no longer wanted and is removed after the write (a note
  // that was cleared), or nothing.
  virtual std::optional<std::string> staleIndexableUID() { return std::nullopt; }

  // The loading mark: while set, changes neither write the record nor mark
  // the local data changed (set while the record is filled from a row or a
  // Hub reply).
  virtual bool persisted() const = 0;
  virtual void setPersisted(bool persisted) = 0;
  // Seconds a change waits before the record writes itself.
  virtual double delay() const = 0;
  virtual void setDelay(double seconds) = 0;
  // The time of the record's last write, seconds since 1970, for the records
  // that keep it.
  virtual std::optional<std::int64_t> lastUpdated() const { return std::nullopt; }
  virtual void setLastUpdated(std::optional<std::int64_t>) {}
  // The generation of the Hub store the record was made for
  // (ORVHubPersistController::storeGeneration()), when the record keeps one:
  // the controller writes such a record only into that store, never into the
  // one a log-out or reset made since.
  virtual std::optional<std::uint64_t> storeGeneration() const { return std::nullopt; }
};
