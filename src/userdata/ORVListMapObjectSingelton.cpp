/*
 * Loads the memberships of the personal lists into a table from list id to place ids and hands out
 * copies of its entries. The instance loads itself while it is made and again on each
 * "listMapObjChange". A reload reads on the Hub database queue, swaps the new table in under
 * tableMutex_ and, when cascading, then has the place cache reload. The two getters read only the
 * table.
 */
#include "userdata/ORVListMapObjectSingelton.h"

#include "hub/ORVHubPersistController.h"
#include "hub/ORVHubSQLColumns.h"
#include "platform/base/Database.h"
#include "platform/base/Log.h"
#include "userdata/ORVMapObjectSingleton.h"
#include "userdata/ORVSharedInstance.h"

namespace {

constexpr const char* kListMapObjectSingeltonLog = "userdata";
constexpr int kListMapObjectSingeltonDeletedState = 2;

ORVSharedInstance<ORVListMapObjectSingelton>& listMapObjectSingeltonInstance() {
  static ORVSharedInstance<ORVListMapObjectSingelton> value;
  return value;
}

}  // namespace

std::shared_ptr<ORVListMapObjectSingelton> ORVListMapObjectSingelton::sharedInstance() {
  return listMapObjectSingeltonInstance().get([] {
    auto made = std::make_shared<ORVListMapObjectSingelton>();
    std::weak_ptr<ORVListMapObjectSingelton> weak = made;
    // The instance holds the observer's token, so a strong capture could keep it alive through its
    // own observer; with a weak one a late notification finds nothing and does nothing.
    made->observer_ = base::NotificationCenter::defaultCenter().addObserver(
        "listMapObjChange", nullptr, [weak](const base::Notification&) {
          if (const auto cache = weak.lock()) cache->reloadMapObjForList();
        });
    made->reloadMapObjForListCascadingReloadToMapObjectSingleton(false);
    return made;
  });
}

void ORVListMapObjectSingelton::resetSharedInstanceForTesting() {
  listMapObjectSingeltonInstance().reset();
}

void ORVListMapObjectSingelton::reloadMapObjForList() {
  reloadMapObjForListCascadingReloadToMapObjectSingleton(true);
}

void ORVListMapObjectSingelton::reloadMapObjForListCascadingReloadToMapObjectSingleton(
    bool cascade) {
  Table table;
  ORVHubPersistController::sharedInstance()->inDatabase([&](base::Database& db) {
    auto rows = db.query("select * from list_mapobj lm  where lm.persistState!=?",
                         {kListMapObjectSingeltonDeletedState});
    if (rows.failed() || !rows.valid()) {
      base::logError(kListMapObjectSingeltonLog)
          << "the list members cannot be read: " << db.lastErrorMessage();
      // Leaves only the lambda: the swap below still runs and replaces the old members with the
      // empty table.
      return;
    }
    while (rows.next()) {
      const auto list = rows.getInt64(kHUB_SQL_COL_LIST_ID);
      const auto place = rows.getInt64(kHUB_SQL_COL_LIST_MAPOBJ_ID);
      // A row with a NULL id is skipped. Rows (7, 10), (7, 12) and (9, 10) give list 7 the places
      // 10 and 12 and list 9 the place 10; a list without rows gets no key.
      if (list && place) table[*list].push_back(*place);
    }
  });
  {
    base::LockGuard lock(tableMutex_);
    mapObjectsForListID_ = std::move(table);
  }
  // Runs after tableMutex_ is released, so the place cache can call the getters while it reloads.
  if (cascade) ORVMapObjectSingleton::sharedInstance()->reloadMapObjectList();
}

std::optional<std::vector<std::int64_t>> ORVListMapObjectSingelton::getListMapObjectForListId(
    std::optional<std::int64_t> listId) const {
  if (!listId) return std::nullopt;
  base::LockGuard lock(tableMutex_);
  const auto found = mapObjectsForListID_.find(*listId);
  if (found == mapObjectsForListID_.end()) return std::nullopt;
  return found->second;
}

std::vector<std::vector<std::int64_t>> ORVListMapObjectSingelton::getAllListMapObjects() const {
  std::vector<std::vector<std::int64_t>> all;
  base::LockGuard lock(tableMutex_);
  for (const auto& [list, members] : mapObjectsForListID_) all.push_back(members);
  return all;
}
