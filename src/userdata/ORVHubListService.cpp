/*
 * Keeps the user's lists, the last used list and the notes list in memory, and refills them from
 * the Hub database and the user defaults on demand. Notifications drop the cached lists or flag
 * the notes list, so the next question loads fresh data. mutex_ guards the three cached values and
 * is held just to read or swap them, not during the loading of lists, which waits for the database
 * queue. Methods that change a list write it first and drop the cache afterwards.
 */
#include "userdata/ORVHubListService.h"

#include "hub/ORVHubPersistController.h"
#include "hub/ORVHubSQLColumns.h"
#include "places/ORVMapObject.h"
#include "platform/base/Database.h"
#include "platform/base/Log.h"
#include "platform/base/UserDefaults.h"
#include "userdata/ORVSharedInstance.h"

namespace {

constexpr const char* kHubListServiceLog = "userdata";
constexpr int kHubListServiceDeletedState = 2;

ORVSharedInstance<ORVHubListService>& hubListServiceInstance() {
  static ORVSharedInstance<ORVHubListService> value;
  return value;
}

// Every list not deleted, with its count of memberships not deleted, in the
// order of the lists' indexes.
std::vector<std::shared_ptr<ORVHubList>> storedLists() {
  std::vector<std::shared_ptr<ORVHubList>> lists;
  ORVHubPersistController::sharedInstance()->inDatabase([&](base::Database& db) {
    // The first placeholder filters memberships, the second lists. A list with three membership
    // rows, one of them in state 2, gets memberCount 2, and a list without rows gets 0. Lists with
    // equal indexes are ordered by local id, which keeps their order the same between loads.
    auto rows = db.query(
        "select l.*, (select count(*) from list_mapobj lm where lm.list_id = l.list_id and "
        "lm.persistState != ?) as memberCount from lists l where l.persistState != ? order by "
        "l.list_index, l.list_id",
        {kHubListServiceDeletedState, kHubListServiceDeletedState});
    while (rows.next()) {
      auto list = ORVHubList::initWithResultSet(rows);
      list->setNumberOfItems(rows.int64Value("memberCount"));
      lists.push_back(std::move(list));
    }
    if (rows.failed())
      base::logError(kHubListServiceLog) << "the lists cannot be read: " << db.lastErrorMessage();
  });
  return lists;
}

bool listExists(std::int64_t localId) {
  bool exists = false;
  ORVHubPersistController::sharedInstance()->inDatabase([&](base::Database& db) {
    // A list that is marked deleted and waits for its push counts as missing, and so does a query
    // that yields no value.
    exists = db.queryInt64("select count(*) from lists where list_id=? and persistState!=?",
                           {localId, kHubListServiceDeletedState})
                 .value_or(0) > 0;
  });
  return exists;
}

}  // namespace

std::shared_ptr<ORVHubListService> ORVHubListService::sharedInstance() {
  return hubListServiceInstance().get([] {
    auto made = std::make_shared<ORVHubListService>();
    // Observing needs a shared_ptr to take a weak reference from, so it happens here, after
    // construction, and not in the constructor.
    made->observe(made);
    return made;
  });
}

void ORVHubListService::resetSharedInstanceForTesting() {
  hubListServiceInstance().reset();
}

void ORVHubListService::observe(const std::shared_ptr<ORVHubListService>& self) {
  auto& center = base::NotificationCenter::defaultCenter();
  // The callbacks hold a weak reference because the service owns their tokens; after a reset for
  // testing, a late notification finds no service and does nothing.
  std::weak_ptr<ORVHubListService> weak = self;
  for (const char* name : {"listMapObjChange", "listChange", "bookmsChange"}) {
    observers_.push_back(center.addObserver(name, nullptr, [weak](const base::Notification&) {
      if (const auto service = weak.lock()) service->resetLists();
    }));
  }
  observers_.push_back(
      center.addObserver("mapObjAttrChange", nullptr, [weak](const base::Notification&) {
        if (const auto service = weak.lock()) service->resetSmartList();
      }));
}

// --- The lists --------------------------------------------------------------------------------

std::vector<std::shared_ptr<ORVHubList>> ORVHubListService::allLists() {
  {
    base::LockGuard lock(mutex_);
    if (lists_) return *lists_;
  }
  // Both calls run without mutex_: storedLists() waits for the database queue, and lastList()
  // takes the mutex itself.
  auto loaded = storedLists();
  // The last list becomes the element of the new array that equals it.
  const auto last = lastList();
  base::LockGuard lock(mutex_);
  for (const auto& list : loaded) {
    // Sharing one object means a change made through the last list also shows in the cached array,
    // and the other way round.
    if (last && list->isEqual(*last)) lastList_ = list;
  }
  lists_ = loaded;
  return loaded;
}

std::shared_ptr<ORVHubList> ORVHubListService::listForList(const ORVHubList& list) {
  for (const auto& cached : allLists()) {
    if (cached->isEqual(list)) return cached;
  }
  return nullptr;
}

std::shared_ptr<ORVHubList> ORVHubListService::addlist(const std::string& name) {
  std::size_t cached = 0;
  {
    base::LockGuard lock(mutex_);
    cached = lists_ ? lists_->size() : 0;
  }
  auto list = ORVHubList::create();
  // The setters below each schedule a delayed write, and create() set the delay to 0. The long
  // delay keeps those writes from running before the explicit persist(), which inserts the row and
  // cancels the pending one.
  list->setDelay(100000);
  list->setName(name);
  list->setIndex(static_cast<std::int32_t>(cached + 1));
  ORVHubPersistController::sharedInstance()->persist(static_cast<ORVHubObject&>(*list));
  resetLists();
  // The insert gives the record its local id, so a missing id here means that nothing was stored.
  if (!list->id()) {
    base::logError(kHubListServiceLog) << "a new list could not be stored";
    return nullptr;
  }
  return list;
}

void ORVHubListService::deleteList(ORVHubList& list) {
  list.setCurrentState(kHubListServiceDeletedState);
  ORVHubPersistController::sharedInstance()->persist(static_cast<ORVHubObject&>(list));
  resetLists();
  // The last list is forgotten whichever list was deleted; the next lastList() then answers with
  // the bookmark list.
  resetLastList();
}

void ORVHubListService::removeFromAllList(ORVMapObject& place) {
  // allLists() returns its own array and releases the mutex, so the loop goes on unharmed if a
  // removal leads to a notification that drops the cache.
  for (const auto& list : allLists()) list->removeMapObject(place);
}

void ORVHubListService::resetLists() {
  base::LockGuard lock(mutex_);
  lists_.reset();
}

std::optional<std::vector<std::shared_ptr<ORVHubList>>> ORVHubListService::lists() const {
  base::LockGuard lock(mutex_);
  return lists_;
}

void ORVHubListService::setLists(std::optional<std::vector<std::shared_ptr<ORVHubList>>> lists) {
  base::LockGuard lock(mutex_);
  lists_ = std::move(lists);
}

// --- The last list ----------------------------------------------------------------------------

std::shared_ptr<ORVHubList> ORVHubListService::lastList() {
  {
    base::LockGuard lock(mutex_);
    if (lastList_) return lastList_;
  }
  std::shared_ptr<ORVHubList> last;
  auto& defaults = base::UserDefaults::standard();
  if (defaults.has(kLastListIDKey)) {
    const std::int64_t stored = defaults.integerForKey(kLastListIDKey);
    // A stored id of 0 or below is treated as a list that is gone, without a query.
    if (stored > 0 && listExists(stored)) {
      last = ORVHubList::create();
      // refresh() looks a list up by local id first, so the id alone is enough to fill the record.
      last->setId(stored);
      ORVHubPersistController::sharedInstance()->refresh(*last);
    } else {
      // The list is gone: saving must not add places to a list that does not exist.
      base::logInfo(kHubListServiceLog)
          << "the last list " << stored << " no longer exists; the bookmark list takes its place";
      defaults.removeObjectForKey(kLastListIDKey);
      defaults.synchronize();
    }
  }
  // The fallback is kept in memory and not stored under kLastListIDKey.
  if (!last) {
    last = ORVHubList::initWithBookmarkDefaultList();
    ORVHubPersistController::sharedInstance()->refresh(*last);
  }
  base::LockGuard lock(mutex_);
  // Two threads may both get this far; the first to store its list wins, and both return that same
  // object.
  if (!lastList_) lastList_ = last;
  return lastList_;
}

void ORVHubListService::updateLastList(std::shared_ptr<ORVHubList> list) {
  // A null list, or one without a local id, replaces the list in memory and leaves the stored id
  // as it was.
  if (list && list->id()) {
    auto& defaults = base::UserDefaults::standard();
    defaults.setInteger(kLastListIDKey, *list->id());
    defaults.synchronize();
  }
  setLastList(std::move(list));
}

void ORVHubListService::resetLastList() {
  auto& defaults = base::UserDefaults::standard();
  defaults.removeObjectForKey(kLastListIDKey);
  defaults.synchronize();
  setLastList(nullptr);
}

void ORVHubListService::setLastList(std::shared_ptr<ORVHubList> list) {
  base::LockGuard lock(mutex_);
  lastList_ = std::move(list);
}

// --- The notes list ---------------------------------------------------------------------------

std::shared_ptr<ORVHubSmartList> ORVHubListService::smartList() {
  base::LockGuard lock(mutex_);
  if (!smartList_) smartList_ = ORVHubSmartList::create();
  return smartList_;
}

void ORVHubListService::resetSmartList() {
  base::LockGuard lock(mutex_);
  // The existing object is flagged and not replaced, so callers that hold it keep the same one; a
  // list not made yet needs no flag.
  if (smartList_) smartList_->setLoadingOfNumbersNeeded(true);
}
