/*
 * Counts places with a note on demand: while the flag set in create() is on, a read queries first;
 * otherwise it returns the count kept from the last query.
 */
#include "userdata/ORVHubSmartList.h"

#include "hub/ORVHubPersistController.h"
#include "platform/base/Database.h"

std::shared_ptr<ORVHubSmartList> ORVHubSmartList::create() {
  auto list = std::make_shared<ORVHubSmartList>();
  list->setDelay(0);
  list->storeCurrentState(kStateNew);
  list->setLoadingOfNumbersNeeded(true);
  return list;
}

std::int64_t ORVHubSmartList::numberOfItems() const {
  if (loadingOfNumbersNeeded()) {
    ORVHubPersistController::sharedInstance()->inDatabase([&](base::Database& db) {
      // Rows in state 2 are left out; no result counts as 0.
      count_.store(db.queryInt64("select count(*) as result from mapObjAttribute where attr_note "
                                 "is not null and persistState!=?",
                                 {2})
                       .value_or(0));
    });
  }
  return count_.load();
}
