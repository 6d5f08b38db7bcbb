#pragma once

#include <optional>
#include <string>

#include "hub/ORVHubObject.h"

// One named text property of a tracked event (ORVHubEvent): a row of the
// Hub table EventProperties keyed by the event's uuid and the property's
// name. Written once with its event and never changed; the sync deletes it
// with its event after the upload.
//
// Threads: built on one thread and written by the Hub database queue; not
// changed after it was built.
class ORVHubEventProperty : public ORVHubObject {
 public:
  // A new property in persist state 1 (built without marking changed data
  // or scheduling a write).
  ORVHubEventProperty(std::string eventUuid, std::string name, std::optional<std::string> value);
  // An empty property, filled from a row by setValuesFromResultSet.
  ORVHubEventProperty();
  static std::shared_ptr<ORVHubEventProperty> initWithResultSet(const base::ResultSet& row);

  const std::string& ev_uuid() const { return evUuid_; }
  const std::string& ep_name() const { return epName_; }
  const std::optional<std::string>& ep_valueString() const { return epValueString_; }

  // "name: <name> value: <value>", for log lines.
  std::string description() const;

  // Inserts (or replaces) the row with the persist state; kPersistInserted,
  // or kPersistFailed when the statement failed.
  int persistDeleteModeLastDBCommand(base::Database& db, bool deleteMode,
                                     int lastDBCommand) override;
  // Reloads the row by uuid when the record has a local id (properties never
  // get one, so this leaves them unchanged).
  void refresh(base::Database& db) override;
  // Reads ep_uuid, ep_name, ep_valueString and ep_persistState.
  void setValuesFromResultSet(const base::ResultSet& row) override;

 private:
  std::string evUuid_;
  std::string epName_;
  std::optional<std::string> epValueString_;
};
