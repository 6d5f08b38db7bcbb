/*
 * Keeps the sync state in memory and moves it to and from row 1 of hub_controller. Loading goes
 * from refresh through setValuesFromResultSet into the fields, and persistDeleteModeLastDBCommand
 * writes lastOnline back. The mutex guards field access only and is not held while the database
 * works.
 */
#include "hub/ORVHubControllerModel.h"

#include <cmath>

#include "hub/ORVHubSQLColumns.h"
#include "platform/base/Clock.h"
#include "platform/base/Database.h"
#include "platform/base/Mutex.h"

std::optional<std::int64_t> ORVHubControllerModel::lastOnline() const {
  base::LockGuard lock(mutex_);
  return lastOnline_;
}

void ORVHubControllerModel::setLastOnline(std::optional<std::int64_t> seconds) {
  base::LockGuard lock(mutex_);
  lastOnline_ = seconds;
}

std::optional<std::int64_t> ORVHubControllerModel::id() const {
  base::LockGuard lock(mutex_);
  return id_;
}

std::optional<std::int64_t> ORVHubControllerModel::lastUpdated() const {
  base::LockGuard lock(mutex_);
  return lastUpdated_;
}

void ORVHubControllerModel::setLastUpdated(std::optional<std::int64_t> seconds) {
  base::LockGuard lock(mutex_);
  lastUpdated_ = seconds;
}

// Both the delete mode and the last command are ignored: the row is written in every case, never
// deleted. The lastUpdated_ field keeps its old value until the row is loaded again.
int ORVHubControllerModel::persistDeleteModeLastDBCommand(base::Database& db, bool, int) {
  // The row's time of writing comes from the process clock, the clock the
  // policy measures the interval with.
  const auto writtenAt = static_cast<std::int64_t>(std::floor(base::clock().now()));
  // lastOnline() takes the lock itself, so this method locks only after the update. The time is
  // rounded down to whole seconds: 1700.9 is stored as 1700.
  if (!db.update("insert or replace into hub_controller (id, lastOnline, lastupdated) values "
                 "(1,?,?)",
                 {lastOnline().value_or(0), writtenAt})) {
    return kPersistFailed;
  }
  base::LockGuard lock(mutex_);
  if (!id_) id_ = 1;
  return kPersistWritten;
}

void ORVHubControllerModel::refresh(base::Database& db) {
  auto row = db.query("select * from hub_controller where id=1");
  if (row.next()) {
    setValuesFromResultSet(row);
    return;
  }
  // Without a row only the id changes; the other fields keep what they held.
  base::LockGuard lock(mutex_);
  id_ = 1;
}

void ORVHubControllerModel::setValuesFromResultSet(const base::ResultSet& row) {
  // The columns are read before locking, so the lock spans just the three assignments.
  const auto lastOnline = row.getInt64(kHUB_SQL_COL_LASTONLINE);
  const auto lastUpdated = row.getInt64(kHUB_SQL_COL_LASTUPDATED);
  base::LockGuard lock(mutex_);
  lastOnline_ = lastOnline;
  lastUpdated_ = lastUpdated;
  id_ = 1;
}

bool ORVHubControllerModel::persisted() const {
  base::LockGuard lock(mutex_);
  return persisted_;
}

void ORVHubControllerModel::setPersisted(bool persisted) {
  base::LockGuard lock(mutex_);
  persisted_ = persisted;
}

double ORVHubControllerModel::delay() const {
  base::LockGuard lock(mutex_);
  return delay_;
}

void ORVHubControllerModel::setDelay(double seconds) {
  base::LockGuard lock(mutex_);
  delay_ = seconds;
}
