/*
 * Loads the new MDC rows; a row's rowid and record get the same index.
 */
#include "menu/usage/ORVDataCollectionMapObjectList.h"

#include "menu/usage/ORVDataCollectionMapObject.h"
#include "platform/base/Database.h"

void ORVDataCollectionMapObjectList::refresh(base::Database& db) {
  // In SQLite * omits the implicit rowid.
  auto rows = db.query("select rowid, * from MDC where persistState=?", {kNewState});
  while (rows.next()) {
    appendRowId(rows.int64Value("rowid"));
    append(ORVDataCollectionMapObject::initWithResultSet(rows));
  }
}
