#pragma once

#include <memory>
#include <vector>

#include "hub/ORVHubModelPersistence.h"

class ORVMapObject;

// The places to push: every place-cache row that changed (persist state above
// 0) or was never given a Hub id, as places with their meta text kept for the
// push. Read only: it writes nothing. Filled by the persistence controller's
// refresh(), on the Hub database queue.
class ORVHubMapObjectList final : public ORVHubModelPersistence {
 public:
  using Places = std::vector<std::shared_ptr<ORVMapObject>>;

  void refresh(base::Database& db) override;
  // The places to push, in row order.
  const Places& result() const { return result_; }
  void setResult(Places places) { result_ = std::move(places); }
  // Whether a row is new (state 1) or has no Hub id: the sync then pushes the
  // places first, in a request of their own.
  bool hasNewObjects() const { return hasNewObjects_; }
  void setHasNewObjects(bool hasNew) { hasNewObjects_ = hasNew; }

  int persistDeleteModeLastDBCommand(base::Database&, bool, int) override { return 0; }
  void setValuesFromResultSet(const base::ResultSet&) override {}
  std::shared_ptr<QXIndexable> getIndexable() override { return nullptr; }
  bool persisted() const override { return persisted_; }
  void setPersisted(bool persisted) override { persisted_ = persisted; }
  double delay() const override { return delay_; }
  void setDelay(double seconds) override { delay_ = seconds; }

 private:
  Places result_;
  bool hasNewObjects_ = false;
  bool persisted_ = false;
  double delay_ = 0;
};
