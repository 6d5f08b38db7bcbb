/*
 * Reads users from the Hub database into memory, so that a lookup by local id needs no query. The
 * first request makes the shared cache, hooks it to two notifications and fills it; from then on a
 * notification leads to a complete re-read, not to an update of single users.
 */
#include "userdata/ORVUserSingleton.h"

#include <vector>

#include "hub/ORVHubPersistController.h"
#include "places/ORVHubPlaceFacade.h"
#include "places/ORVHubUserRecord.h"
#include "places/ORVPlaceServices.h"
#include "platform/base/Database.h"
#include "platform/base/Log.h"
#include "userdata/ORVSharedInstance.h"

namespace {

constexpr const char* kUserSingletonLog = "userdata";
constexpr int kUserSingletonDeletedState = 2;

ORVSharedInstance<ORVUserSingleton>& userSingletonInstance() {
  static ORVSharedInstance<ORVUserSingleton> value;
  return value;
}

}  // namespace

std::shared_ptr<ORVUserSingleton> ORVUserSingleton::sharedInstance() {
  return userSingletonInstance().get([] {
    auto made = std::make_shared<ORVUserSingleton>();
    // The callbacks hold the cache weakly: it owns their tokens, and a strong reference could keep
    // it alive after a reset.
    std::weak_ptr<ORVUserSingleton> weak = made;
    for (const char* name : {"usersChange", "profileChange"}) {
      made->observers_.push_back(base::NotificationCenter::defaultCenter().addObserver(
          name, nullptr, [weak](const base::Notification&) {
            if (const auto cache = weak.lock()) cache->reloadUserList();
          }));
    }
    made->reloadUserList();
    return made;
  });
}

void ORVUserSingleton::resetSharedInstanceForTesting() {
  userSingletonInstance().reset();
}

void ORVUserSingleton::reloadUserList() {
  Table table;
  const auto facade = ORVPlaceServices::hubFacade();
  ORVHubPersistController::sharedInstance()->inDatabase([&](base::Database& db) {
    auto rows = db.query("select * from user where persistState!=?", {kUserSingletonDeletedState});
    // The return leaves just the lambda, so the swap below still runs and the old users are
    // dropped.
    if (rows.failed() || !rows.valid()) {
      base::logError(kUserSingletonLog) << "the users cannot be read: " << db.lastErrorMessage();
      return;
    }
    while (rows.next()) {
      auto user = facade->userWithResultSet(rows);
      const auto id = user ? user->id() : std::nullopt;
      // Rows that give no record, or a record without an id, are skipped.
      if (id) table[*id] = std::move(user);
    }
  });
  // Locked after the query has ended, so lookups go on with the old table during a slow read.
  base::LockGuard lock(tableMutex_);
  lists_ = std::move(table);
}

std::shared_ptr<ORVHubUserRecord> ORVUserSingleton::getUser(
    std::optional<std::int64_t> localUserId) const {
  if (!localUserId) return nullptr;
  base::LockGuard lock(tableMutex_);
  const auto found = lists_.find(*localUserId);
  // The caller shares ownership, so a record stays valid when a reload replaces the table.
  return found == lists_.end() ? nullptr : found->second;
}

std::size_t ORVUserSingleton::count() const {
  base::LockGuard lock(tableMutex_);
  return lists_.size();
}
