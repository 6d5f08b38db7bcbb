#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/ORVMissingFeatureLog.h"
#include "hub/sync/ORVHubFacadeNeighbours.h"

class ORVAnalytics;

// The sync thread's neighbours in the program: the data facade's, the
// analytics' user name tag, the abuse reports' sending, and the least
// answers of the features the program does not have yet (usage upload,
// notifications), each logged once. Threads: the thread that runs the sync.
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
  bool appUsage(bool backgroundSync) override;
  void setUsageUserToUnchanged() override;
  std::optional<bool> reportAbuse() override;
  void setAbusesToUnchanged() override;

 private:
  const std::shared_ptr<ORVAnalytics> analytics_;
  ORVMissingFeatureLog missing_{"ORVHubController"};
};
