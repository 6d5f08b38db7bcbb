#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "hub/ORVHubModelList.h"
#include "hub/ORVHubModelPersistence.h"
#include "hub/sync/ORVHubSyncMarks.h"

class ORVDataCollectionEventStepList;
class ORVDataCollectionMapObjectList;
class ORVDataCollectionNotificationStepList;
class ORVDataCollectionRecommendationList;
class ORVHubUsageUser;

// Everything the usage upload sends, gathered from the Hub database by one
// refresh (through ORVHubPersistController::refresh, inside the Hub database
// queue): the days of use of Usage_user2 in `result`, and the four lists of
// place taps, rating taps, notification funnel steps and tracked events. It
// also keeps what it read by identity (rowsRead()), so that the sync clears
// exactly what was sent. Its persistence hook writes nothing.
//
// Threads: refreshed on the Hub database queue, then used by the sync thread.
class ORVHubUsageUserList : public ORVHubModelPersistence, public ORVHubModelList {
 public:
  ORVHubUsageUserList();
  ~ORVHubUsageUserList() override;

  const Records& result() const override { return result_; }
  void setResult(Records records) override { result_ = std::move(records); }
  // The days of `result`, in order.
  std::vector<std::shared_ptr<ORVHubUsageUser>> days() const;

  // Null before refresh().
  const std::shared_ptr<ORVDataCollectionMapObjectList>& mapObjList() const { return mapObjList_; }
  const std::shared_ptr<ORVDataCollectionRecommendationList>& recList() const { return recList_; }
  const std::shared_ptr<ORVDataCollectionNotificationStepList>& notificationStepList() const {
    return notificationStepList_;
  }
  const std::shared_ptr<ORVDataCollectionEventStepList>& eventList() const { return eventList_; }

  // Appends every row of Usage_user2, in table order, then makes and
  // refreshes the four lists with the same database.
  void refresh(base::Database& db) override;
  // Appends the background sync's day: the start of the current UTC day
  // ("%f"), the position with one decimal (none without one), no seconds or
  // openings.
  void addBackgroundData();

  // What refresh() read, for setUsageUserToUnchanged().
  ORVUsageRowsRead rowsRead() const;

  // Writes nothing: kPersistFailed.
  int persistDeleteModeLastDBCommand(base::Database& db, bool deleteMode,
                                     int lastDBCommand) override;
  void setValuesFromResultSet(const base::ResultSet& row) override;
  std::shared_ptr<QXIndexable> getIndexable() override;
  bool persisted() const override { return persisted_; }
  void setPersisted(bool persisted) override { persisted_ = persisted; }
  double delay() const override { return delay_; }
  void setDelay(double seconds) override { delay_ = seconds; }
  std::optional<std::int64_t> lastUpdated() const override { return lastUpdated_; }
  void setLastUpdated(std::optional<std::int64_t> value) override { lastUpdated_ = value; }

 private:
  Records result_;
  std::vector<ORVUsageRowsRead::Day> daysRead_;
  std::shared_ptr<ORVDataCollectionMapObjectList> mapObjList_;
  std::shared_ptr<ORVDataCollectionRecommendationList> recList_;
  std::shared_ptr<ORVDataCollectionNotificationStepList> notificationStepList_;
  std::shared_ptr<ORVDataCollectionEventStepList> eventList_;
  bool persisted_ = false;
  double delay_ = 0;
  std::optional<std::int64_t> lastUpdated_;
};
