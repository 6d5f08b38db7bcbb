/*
 * Carries one name and text value of an event between memory and its row in EventProperties. A new
 * property is filled by its constructor and written by persistDeleteModeLastDBCommand. A stored
 * one comes back through initWithResultSet, which hands an empty object to setValuesFromResultSet;
 * refresh reads through the same method.
 */
#include "social/events/ORVHubEventProperty.h"

#include "hub/ORVHubUsageRecording.h"
#include "platform/base/Database.h"

ORVHubEventProperty::ORVHubEventProperty() = default;

ORVHubEventProperty::ORVHubEventProperty(std::string eventUuid, std::string name,
                                         std::optional<std::string> value)
    : evUuid_(std::move(eventUuid)), epName_(std::move(name)), epValueString_(std::move(value)) {
  // Built without a change mark or a delayed write: the event writes it.
  setPersisted(true);
  // The state is set between the two setPersisted calls, so that this is not taken for a change to
  // be saved.
  setCurrentState(1);
  setPersisted(false);
}

std::shared_ptr<ORVHubEventProperty> ORVHubEventProperty::initWithResultSet(
    const base::ResultSet& row) {
  auto property = std::make_shared<ORVHubEventProperty>();
  property->setValuesFromResultSet(row);
  return property;
}

std::string ORVHubEventProperty::description() const {
  return "name: " + epName_ + " value: " + epValueString_.value_or("(null)");
}

int ORVHubEventProperty::persistDeleteModeLastDBCommand(base::Database& db, bool, int) {
  if (!ORVHubUsageRecording::isEnabled()) return kPersistFailed;  // not recorded
  // The values are bound by position, so their order must follow the column list.
  const bool ok = db.update(
      "insert or replace into EventProperties (ep_uuid, ep_name, ep_valueString, "
      "ep_persistState ) values (?,?,?,?)",
      {evUuid_, epName_, epValueString_, currentState()});
  return ok ? kPersistInserted : kPersistFailed;
}

void ORVHubEventProperty::refresh(base::Database& db) {
  if (!id()) return;
  auto rows = db.query("select * from EventProperties where ep_uuid=?", {evUuid_});
  if (rows.next()) setValuesFromResultSet(rows);
}

void ORVHubEventProperty::setValuesFromResultSet(const base::ResultSet& row) {
  setPersisted(true);
  evUuid_ = row.textValue("ep_uuid");
  epName_ = row.textValue("ep_name");
  // The value may be absent, unlike the uuid and the name; description then prints "(null)".
  epValueString_ = row.getText("ep_valueString");
  setCurrentState(static_cast<std::int32_t>(row.int64Value("ep_persistState")));
  setPersisted(false);
}
