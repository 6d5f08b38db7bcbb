/*
 * Gives the lists neutral persistence hooks: a write reports failure, a row is ignored, no
 * indexable exists.
 */
#include "menu/usage/ORVDataCollectionList.h"

int ORVDataCollectionList::persistDeleteModeLastDBCommand(base::Database&, bool, int) {
  return kPersistFailed;
}

void ORVDataCollectionList::setValuesFromResultSet(const base::ResultSet&) {}

std::shared_ptr<QXIndexable> ORVDataCollectionList::getIndexable() {
  return nullptr;
}
