/*
 * Loads the pending abuse reports in two passes: the rows first become records, then each record
 * gets its object's Hub id from the same database.
 */
#include "accounts/ORVHubReportAbuseList.h"

#include "accounts/ORVHubReportAbuse.h"
#include "places/ORVHubRecord.h"
#include "platform/base/Database.h"

void ORVHubReportAbuseList::refresh(base::Database& db) {
  std::vector<std::shared_ptr<ORVHubReportAbuse>> loaded;
  {
    auto rows = db.query("select * from reportAbuse where persistState=? order by ra_id, type",
                         {ORVHubRecord::kStateNew});
    while (rows.next()) {
      auto report = std::make_shared<ORVHubReportAbuse>();
      report->setValuesFromResultSet(rows);
      loaded.push_back(std::move(report));
    }
  }
  // The row cursor's scope has ended, so no lookup runs while the first query is open.
  for (auto& report : loaded) {
    report->setPersisted(true);
    report->setHubID(report->lookUpReportedHubID(db));
    report->setPersisted(false);
    result_.push_back(std::move(report));
  }
}
