#pragma once

#include <cstdint>
#include <mutex>
#include <optional>

#include "hub/ORVHubModelPersistence.h"
#include "platform/base/Mutex.h"

// The single-row record of table "Hub_controller" (id 1): the server time
// stamp of the last complete sync (`lastOnline`, seconds since 1970; 0 or
// absent means that the next sync pulls everything) and the local time at
// which it was stored (`lastUpdated`).
//
// Threads: any thread; the fields are under a lock.
class ORVHubControllerModel final : public ORVHubModelPersistence {
 public:
  std::optional<std::int64_t> lastOnline() const;
  void setLastOnline(std::optional<std::int64_t> seconds);
  // Always 1 once loaded or written.
  std::optional<std::int64_t> id() const;
  std::optional<std::int64_t> lastUpdated() const override;
  void setLastUpdated(std::optional<std::int64_t> seconds) override;

  // "insert or replace" of row 1 with lastOnline (0 when absent) and the time
  // of writing as its lastUpdated (whatever the field holds); the id becomes
  // 1. kPersistWritten, or kPersistFailed on a database error.
  int persistDeleteModeLastDBCommand(base::Database& db, bool deleteMode,
                                     int lastDBCommand) override;
  // Loads row 1 (setValuesFromResultSet); the id becomes 1 with or without a row.
  void refresh(base::Database& db) override;
  // lastOnline and lastUpdated from the row's columns; the id becomes 1.
  void setValuesFromResultSet(const base::ResultSet& row) override;
  // Null: the record has no index entry.
  std::shared_ptr<QXIndexable> getIndexable() override { return nullptr; }

  bool persisted() const override;
  void setPersisted(bool persisted) override;
  double delay() const override;
  void setDelay(double seconds) override;

 private:
  mutable base::Mutex mutex_;
  std::optional<std::int64_t> lastOnline_ ORV_GUARDED_BY(mutex_);
  std::optional<std::int64_t> id_ ORV_GUARDED_BY(mutex_);
  std::optional<std::int64_t> lastUpdated_ ORV_GUARDED_BY(mutex_);
  bool persisted_ ORV_GUARDED_BY(mutex_) = false;
  double delay_ ORV_GUARDED_BY(mutex_) = 0;
};
