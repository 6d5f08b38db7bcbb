#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "hub/HubTestSupport.h"
#include "places/ORVHubSyncRequests.h"
#include "places/ORVPublicMapObject.h"
#include "platform/base/Database.h"
#include "platform/base/NotificationCenter.h"

namespace userdatatest {

// The map id of the test city, Porto.
constexpr std::int64_t kPortoMapId = 9001;

// Counts the forced pushes asked for. Any thread.
class CountingSyncRequests final : public ORVHubSyncRequests {
 public:
  void forcedAsyncPushToHub() override { ++pushes; }
  std::atomic<int> pushes{0};
};

// A fresh shell and Hub store per test (hubtest::HubTest) with the saved-places
// records and the Hub's index records installed and a push counter.
class UserDataTest : public hubtest::HubTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A public place of the test city by its catalogue id, not yet in the
  // Hub database.
  static std::shared_ptr<ORVPublicMapObject> place(std::int64_t orvaneId,
                                                   const std::string& name = "Palácio da Bolsa");
  // Writes the place's place-cache row (giving it its local id), with a Hub
  // id when given.
  void storePlace(ORVPublicMapObject& place, std::optional<std::int64_t> hubId = std::nullopt);

  // One column of the first row a query finds, as text ("NULL" for NULL,
  // "none" for no row).
  std::string value(const std::string& sql, const base::SqlArgs& args = {});
  std::int64_t count(const std::string& sql, const base::SqlArgs& args = {});
  // Runs a statement on the Hub database, inside its queue.
  void execute(const std::string& sql);
  // Makes every insert, update or delete of `table` fail (a trigger that
  // aborts), or lets them pass again.
  void failWrites(const std::string& table, const std::string& operation);
  void allowWrites(const std::string& table, const std::string& operation);

  // Talks to the Hub over real HTTP (a test's HubPeer) with the test city's
  // map, Porto (kPortoMapId), installed in a fresh maps list of the document
  // folder.
  static ::testing::AssertionResult connectWithPortoInstalled();
  // Undoes it: no maps list, HTTP client or Hub address.
  static void disconnectAndForgetMaps();

  std::shared_ptr<CountingSyncRequests> pushes_;
};

// Counts the posts of one notification with their senders while alive.
class NotificationCounter {
 public:
  explicit NotificationCounter(const std::string& name);
  int count() const { return count_; }
  const std::vector<const void*>& senders() const { return senders_; }

 private:
  int count_ = 0;
  std::vector<const void*> senders_;
  base::ObserverToken token_;
};

}  // namespace userdatatest
