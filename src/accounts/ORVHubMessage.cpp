/*
 * Holds one administrator message in memory and carries it between its fields and its database
 * row. The factories build on create(), so a message made from values and one made from a row both
 * start in the constructor's state. Field access goes through one lock, and the getters hand out
 * copies taken under it. Loading, whether from a given row or by local id, ends in
 * setValuesFromResultSet().
 */
#include "accounts/ORVHubMessage.h"

#include <utility>

#include "platform/base/Database.h"
#include "platform/base/Log.h"

ORVHubMessage::ORVHubMessage() {
  // Set once here, since neither the setters nor a load in this class touches the state
  // afterwards.
  storeCurrentState(kStateNew);
}

ORVHubMessage::~ORVHubMessage() = default;

std::shared_ptr<ORVHubMessage> ORVHubMessage::create() {
  return std::make_shared<ORVHubMessage>();
}

std::shared_ptr<ORVHubMessage> ORVHubMessage::initWithMessageASenderATimeStamp(
    std::optional<std::string> message, std::optional<std::string> sender,
    std::optional<std::int64_t> timestamp) {
  auto record = create();
  record->setMessage(std::move(message));
  record->setSender(std::move(sender));
  record->setTimestamp(timestamp);
  return record;
}

std::shared_ptr<ORVHubMessage> ORVHubMessage::initWithResultSet(const base::ResultSet& row) {
  auto record = create();
  record->setValuesFromResultSet(row);
  return record;
}

std::optional<std::string> ORVHubMessage::sender() const {
  base::LockGuard lock(valuesMutex_);
  return sender_;
}

void ORVHubMessage::setSender(std::optional<std::string> sender) {
  base::LockGuard lock(valuesMutex_);
  sender_ = std::move(sender);
}

std::optional<std::string> ORVHubMessage::message() const {
  base::LockGuard lock(valuesMutex_);
  return message_;
}

void ORVHubMessage::setMessage(std::optional<std::string> message) {
  base::LockGuard lock(valuesMutex_);
  message_ = std::move(message);
}

std::optional<std::int64_t> ORVHubMessage::timestamp() const {
  base::LockGuard lock(valuesMutex_);
  return timestamp_;
}

void ORVHubMessage::setTimestamp(std::optional<std::int64_t> timestamp) {
  base::LockGuard lock(valuesMutex_);
  timestamp_ = timestamp;
}

std::optional<std::int64_t> ORVHubMessage::lastUpdated() const {
  base::LockGuard lock(valuesMutex_);
  return lastUpdated_;
}

void ORVHubMessage::setLastUpdated(std::optional<std::int64_t> lastUpdated) {
  base::LockGuard lock(valuesMutex_);
  lastUpdated_ = lastUpdated;
}

int ORVHubMessage::persistDeleteModeLastDBCommand(base::Database& db, bool, int) {
  // "AdminMessage" has no lastUpdated column: naming it would fail every write.
  if (!db.update("insert or replace into AdminMessage (sender, message, timestamp) values (?,?,?)",
                 {sender(), message(), timestamp()})) {
    // The database's own error text is the only trace of the cause, as the caller gets just the
    // failure value.
    base::logError("hub") << "an administrator message could not be stored: "
                          << db.lastErrorMessage();
    return kPersistFailed;
  }
  return kPersistInserted;
}

void ORVHubMessage::refresh(base::Database& db) {
  const auto localId = id();
  // Without a local id there is no row to ask for, and when the query finds none the fields keep
  // their present values.
  if (!localId) return;
  auto rows = db.query("select * from AdminMessage where am_id=?", {*localId});
  if (rows.next()) setValuesFromResultSet(rows);
}

void ORVHubMessage::setValuesFromResultSet(const base::ResultSet& row) {
  // Loading mode is on while the fields are filled, so that values read from the database do not
  // count as changes. It must be switched off again at the end.
  setPersisted(true);
  {
    base::LockGuard lock(valuesMutex_);
    sender_ = row.getText("sender");
    message_ = row.getText("message");
    timestamp_ = row.getInt64("timestamp");
  }
  setPersisted(false);
}
