#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "hub/ORVHubObject.h"
#include "platform/base/Mutex.h"

// A message of the Hub's administrators, stored in table "AdminMessage"
// (am_id, sender, message, timestamp). Nothing receives, makes or shows
// such messages yet; the record only writes and loads its row.
//
// The table has no "lastUpdated" column: the write leaves it out, and a
// loaded message has no lastUpdated. The setters never change the state.
//
// Threads: any thread; the fields are under the record's lock.
class ORVHubMessage final : public ORVHubObject {
 public:
  // A new message: state 1, no values.
  ORVHubMessage();
  ~ORVHubMessage() override;

  static std::shared_ptr<ORVHubMessage> create();
  // A new message (state 1) with those values.
  static std::shared_ptr<ORVHubMessage> initWithMessageASenderATimeStamp(
      std::optional<std::string> message, std::optional<std::string> sender,
      std::optional<std::int64_t> timestamp);
  // A message filled from the current row of `row` (state 1, no local id).
  static std::shared_ptr<ORVHubMessage> initWithResultSet(const base::ResultSet& row);

  std::optional<std::string> sender() const;
  void setSender(std::optional<std::string> sender);
  std::optional<std::string> message() const;
  void setMessage(std::optional<std::string> message);
  // Seconds since 1970.
  std::optional<std::int64_t> timestamp() const;
  void setTimestamp(std::optional<std::int64_t> timestamp);
  std::optional<std::int64_t> lastUpdated() const override;
  void setLastUpdated(std::optional<std::int64_t> lastUpdated) override;

  // Inserts a row with the sender, the message and the time stamp (absent
  // values as NULL): kPersistInserted, or kPersistFailed when the database
  // refused it.
  int persistDeleteModeLastDBCommand(base::Database& db, bool deleteMode,
                                     int lastDBCommand) override;
  // Loads the row of the message's local id; nothing without one or a row.
  void refresh(base::Database& db) override;
  // The sender, message and time stamp of the row (not its id).
  void setValuesFromResultSet(const base::ResultSet& row) override;

 private:
  mutable base::Mutex valuesMutex_;
  std::optional<std::string> sender_ ORV_GUARDED_BY(valuesMutex_);
  std::optional<std::string> message_ ORV_GUARDED_BY(valuesMutex_);
  std::optional<std::int64_t> timestamp_ ORV_GUARDED_BY(valuesMutex_);
  std::optional<std::int64_t> lastUpdated_ ORV_GUARDED_BY(valuesMutex_);
};
