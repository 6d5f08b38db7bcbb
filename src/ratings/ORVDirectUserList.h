#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "hub/ORVHubModelPersistence.h"
#include "hub/sync/ORVHubSyncRecords.h"

namespace base {
class Database;
class ResultSet;
}  // namespace base

// The recipients of direct ratings, table "DirectUser": a Hub user id or an
// e-mail address per row, with the rating's local id (rec_id). The three
// columns together are the key. A recipient is the sync's
// ORVHubDirectUserEmail.
//
// As a list it loads, for the push, the recipients of every rating not in
// sync (persistState > 0), filed by the rating's local id; it writes
// nothing. The static operations write and read the rows of one rating.
//
// Threads: every operation runs on the Hub database queue with its database.
class ORVDirectUserList final : public ORVHubModelPersistence {
 public:
  // What writing one recipient did.
  enum class RecipientWrite { Written, AlreadyStored, Failed };

  // Writes the recipient of the rating `recId` unless the rating has that
  // e-mail address (or, without one, that user id) already; a new row also
  // marks the rating direct.
  static RecipientWrite persistRecipient(base::Database& db, std::int64_t recId,
                                         const ORVHubDirectUserEmail& recipient);
  // Every recipient row of the rating, in row order; nothing when the query
  // fails.
  static std::optional<std::vector<ORVHubDirectUserEmail>> recipientsOfRating(base::Database& db,
                                                                              std::int64_t recId);
  // The recipient of the current row: a NULL user id reads as 0.
  static ORVHubDirectUserEmail recipientFromResultSet(const base::ResultSet& row);

  ORVDirectUserList() = default;

  // Loads the recipients of the ratings to push (replacing what was loaded).
  void refresh(base::Database& db) override;
  const std::map<std::int64_t, std::vector<ORVHubDirectUserEmail>>& result() const {
    return result_;
  }

  // The list writes nothing and loads no single row.
  int persistDeleteModeLastDBCommand(base::Database&, bool, int) override { return kPersistFailed; }
  void setValuesFromResultSet(const base::ResultSet&) override {}
  std::shared_ptr<QXIndexable> getIndexable() override { return nullptr; }
  bool persisted() const override { return persisted_; }
  void setPersisted(bool persisted) override { persisted_ = persisted; }
  double delay() const override { return delay_; }
  void setDelay(double seconds) override { delay_ = seconds; }

 private:
  std::map<std::int64_t, std::vector<ORVHubDirectUserEmail>> result_;
  bool persisted_ = false;
  double delay_ = 0;
};
