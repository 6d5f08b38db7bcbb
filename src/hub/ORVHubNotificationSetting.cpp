#include "hub/ORVHubNotificationSetting.h"

// Placeholder: the settings record is being built.
ORVHubNotificationSetting::ORVHubNotificationSetting() = default;
ORVHubNotificationSetting::~ORVHubNotificationSetting() = default;
int ORVHubNotificationSetting::persistDeleteModeLastDBCommand(base::Database& db, bool deleteMode,
                                                              int lastDBCommand) {
  return ORVHubObject::persistDeleteModeLastDBCommand(db, deleteMode, lastDBCommand);
}
void ORVHubNotificationSetting::refresh(base::Database& db) {
  ORVHubObject::refresh(db);
}
void ORVHubNotificationSetting::setValuesFromResultSet(const base::ResultSet& row) {
  ORVHubObject::setValuesFromResultSet(row);
}
