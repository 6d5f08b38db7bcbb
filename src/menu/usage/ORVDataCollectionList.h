#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "hub/ORVHubModelList.h"
#include "hub/ORVHubModelPersistence.h"

// The base of the usage upload's four lists: `result` holds one record per
// row read by refresh(), which runs inside the Hub database queue with its
// database (the usage list hands it on) and appends to what is there. Each
// list also keeps the identity of every row it read (rowIds(), or the
// events' uuids), so that the sync can delete exactly what was sent. The
// other persistence hooks do nothing: a list is never written.
//
// Threads: refreshed on the Hub database queue, then read by one thread.
class ORVDataCollectionList : public ORVHubModelPersistence, public ORVHubModelList {
 public:
  // The persist state of the rows a list reads: new.
  static constexpr int kNewState = 1;

  const Records& result() const override { return result_; }
  void setResult(Records records) override { result_ = std::move(records); }
  // The rowids of the rows read, in reading order.
  const std::vector<std::int64_t>& rowIds() const { return rowIds_; }

  // Writes nothing: kPersistFailed.
  int persistDeleteModeLastDBCommand(base::Database& db, bool deleteMode,
                                     int lastDBCommand) override;
  void setValuesFromResultSet(const base::ResultSet& row) override;
  std::shared_ptr<QXIndexable> getIndexable() override;
  bool persisted() const override { return persisted_; }
  void setPersisted(bool persisted) override { persisted_ = persisted; }
  double delay() const override { return delay_; }
  void setDelay(double seconds) override { delay_ = seconds; }

 protected:
  void append(std::shared_ptr<ORVHubModelPersistence> record) {
    result_.push_back(std::move(record));
  }
  void appendRowId(std::int64_t rowId) { rowIds_.push_back(rowId); }

 private:
  Records result_;
  std::vector<std::int64_t> rowIds_;
  bool persisted_ = false;
  double delay_ = 0;
};
