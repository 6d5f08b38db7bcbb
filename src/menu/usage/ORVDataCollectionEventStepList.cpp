#include "menu/usage/ORVDataCollectionEventStepList.h"

#include "platform/base/Database.h"
#include "social/events/ORVHubEvent.h"
#include "social/events/ORVHubEventProperty.h"

void ORVDataCollectionEventStepList::refresh(base::Database& db) {
  // A left join: an event stored without properties goes too (with none),
  // and is then deleted with the others instead of waiting for ever.
  auto rows = db.query(
      "select en.*, ep.* from EventName en LEFT JOIN EventProperties ep ON "
      "en.ev_uuid=ep.ep_uuid where ev_persistState=?",
      {kNewState});
  while (rows.next()) {
    const std::string uuid = rows.textValue("ev_uuid");
    auto& event = byUuid_[uuid];
    if (!event) {
      event = ORVHubEvent::initWithResultSet(rows);
      uuids_.push_back(uuid);
      append(event);
    }
    if (!rows.isNull("ep_uuid")) {
      event->setProperty(ORVHubEventProperty::initWithResultSet(rows));
    }
  }
}
