#pragma once

#include <memory>
#include <vector>

#include "hub/ORVHubModelList.h"
#include "hub/ORVHubModelPersistence.h"

namespace base {
class Database;
class ResultSet;
}  // namespace base
class ORVHubRatingRecord;

// The ratings to push: every own rating and agreement not in sync
// (persistState > 0). An own rating's mapObjId is replaced by its place's Hub
// id (0 when the place has none yet); an own rating whose place is not in the
// place cache is left out. Agreements carry mapObjId 0.
//
// Threads: refresh runs on the Hub database queue with its database; the
// result is then read by the one thread that refreshed it.
class ORVHubRecommendationList final : public ORVHubModelPersistence, public ORVHubModelList {
 public:
  ORVHubRecommendationList() = default;

  // Loads the ratings to push (replacing what was loaded).
  void refresh(base::Database& db) override;
  // The ratings, as records and as the list's records.
  const std::vector<std::shared_ptr<ORVHubRatingRecord>>& ratings() const { return ratings_; }
  const Records& result() const override { return result_; }
  void setResult(Records records) override;

  // The list writes nothing and loads no single row.
  int persistDeleteModeLastDBCommand(base::Database&, bool, int) override { return kPersistFailed; }
  void setValuesFromResultSet(const base::ResultSet&) override {}
  std::shared_ptr<QXIndexable> getIndexable() override { return nullptr; }
  bool persisted() const override { return persisted_; }
  void setPersisted(bool persisted) override { persisted_ = persisted; }
  double delay() const override { return delay_; }
  void setDelay(double seconds) override { delay_ = seconds; }

 private:
  std::vector<std::shared_ptr<ORVHubRatingRecord>> ratings_;
  Records result_;
  bool persisted_ = false;
  double delay_ = 0;
};
