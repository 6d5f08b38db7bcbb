#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>

#include "platform/base/Mutex.h"
#include "platform/base/NotificationCenter.h"

class ORVHubUserRecord;

// The user cache: every user of the Hub database (table user, not deleted) by
// local user id; ratings and photos ask it for their authors. The users are
// made from their rows by the data facade (ORVHubPlaceFacade::
// userWithResultSet, the accounts module's user record). A reload builds a
// new table and swaps it in under tableMutex_. It observes "usersChange" and
// "profileChange" (reload), on the posting thread. Any thread; never on the
// Hub database queue.
class ORVUserSingleton {
 public:
  // Made once, loaded at once.
  static std::shared_ptr<ORVUserSingleton> sharedInstance();
  static void resetSharedInstanceForTesting();

  // Reads every user not in state 2; a failed query is logged and gives an
  // empty table.
  void reloadUserList();
  // The cached user; null for no id or an unknown one.
  std::shared_ptr<ORVHubUserRecord> getUser(std::optional<std::int64_t> localUserId) const;
  std::size_t count() const;

  ORVUserSingleton() = default;
  ORVUserSingleton(const ORVUserSingleton&) = delete;
  ORVUserSingleton& operator=(const ORVUserSingleton&) = delete;

 private:
  using Table = std::unordered_map<std::int64_t, std::shared_ptr<ORVHubUserRecord>>;
  mutable base::Mutex tableMutex_;
  Table lists_ ORV_GUARDED_BY(tableMutex_);
  std::vector<base::ObserverToken> observers_;
};
