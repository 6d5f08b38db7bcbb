#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "hub/ORVHubModelPersistence.h"

class ORVHubReportAbuse;

// The pending abuse reports (state 1), loaded for sending. Loading also looks
// up each reported object's Hub id as the Hub database holds it at that
// moment and gives it to the report (hubID()); a report whose object has no
// Hub id yet has none. The list writes nothing.
//
// Threads: filled by the persistence controller's refresh() on the Hub
// database queue; read by one thread afterwards.
class ORVHubReportAbuseList final : public ORVHubModelPersistence {
 public:
  using Reports = std::vector<std::shared_ptr<ORVHubReportAbuse>>;

  // Appends one report per row of "reportAbuse" in state 1, in row order.
  void refresh(base::Database& db) override;
  const Reports& result() const { return result_; }
  void setResult(Reports reports) { result_ = std::move(reports); }

  std::optional<std::int64_t> lastUpdated() const override { return lastUpdated_; }
  void setLastUpdated(std::optional<std::int64_t> time) override { lastUpdated_ = time; }

  // Stores nothing.
  int persistDeleteModeLastDBCommand(base::Database&, bool, int) override { return 0; }
  void setValuesFromResultSet(const base::ResultSet&) override {}
  std::shared_ptr<QXIndexable> getIndexable() override { return nullptr; }
  bool persisted() const override { return persisted_; }
  void setPersisted(bool persisted) override { persisted_ = persisted; }
  double delay() const override { return delay_; }
  void setDelay(double seconds) override { delay_ = seconds; }

 private:
  Reports result_;
  std::optional<std::int64_t> lastUpdated_;
  bool persisted_ = false;
  double delay_ = 0;
};
