/*
 * Loads the rating taps still in the new state, storing each row's rowid in step with the record
 * built from that row.
 */
#include "menu/usage/ORVDataCollectionRecommendationList.h"

#include "menu/usage/ORVDataCollectionRecommendation.h"
#include "platform/base/Database.h"

void ORVDataCollectionRecommendationList::refresh(base::Database& db) {
  auto rows = db.query("select rowid, * from RDC where persistState=?", {kNewState});
  while (rows.next()) {
    appendRowId(rows.int64Value("rowid"));
    append(ORVDataCollectionRecommendation::initWithResultSet(rows));
  }
}
