#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/ORVMissingFeatureLog.h"
#include "hub/sync/ORVHubFacadeNeighbours.h"

class ORVAnalytics;
class ORVHubUsageUserList;

// The sync thread's neighbours in the program: the data facade's, the
// analytics' user name tag, the usage upload with the clearing of what it
// sent, the abuse reports' sending, and the least answers of the features
// the program does not have yet (notifications), each logged once. Threads:
// the thread that runs the sync.
class ORVProgramSyncNeighbours : public ORVHubFacadeNeighbours {
 public:
  // `analytics`: the facade whose event client gets the user's name tag
  // (none: the name is dropped).
  explicit ORVProgramSyncNeighbours(std::shared_ptr<ORVAnalytics> analytics);

  void setAnalyticsUserName(const std::string& name) override;

  void uploadDevice(const std::string& token) override;
  bool getNotification(std::int64_t since) override;
  bool getSingleNotification(std::int64_t notificationId) override;
  void syncNotificationSettings() override;
  // Reads the usage waiting in the Hub database (with the background sync's
  // day) and uploads it; true when the Hub accepted it.
  bool appUsage(bool backgroundSync) override;
  // Clears exactly what the last accepted upload read; nothing otherwise.
  void setUsageUserToUnchanged() override;
  std::optional<bool> reportAbuse() override;
  void setAbusesToUnchanged() override;

 private:
  const std::shared_ptr<ORVAnalytics> analytics_;
  // What the last upload sent, until the sync clears it.
  std::shared_ptr<ORVHubUsageUserList> sentUsage_;
  ORVMissingFeatureLog missing_{"ORVHubController"};
};
