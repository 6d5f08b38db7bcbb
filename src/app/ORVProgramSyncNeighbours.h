#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "hub/sync/ORVHubFacadeNeighbours.h"

class ORVAnalytics;
class ORVHubUsageUserList;

// The sync thread's neighbours in the program: the data facade's, the
// analytics' user name tag, the push device token's upload, the
// notifications' fetch and the notification settings' exchange, the usage
// upload with the clearing of what it sent and the abuse reports' sending.
// Threads: the thread that runs the sync.
class ORVProgramSyncNeighbours : public ORVHubFacadeNeighbours {
 public:
  // `analytics`: the facade whose event client gets the user's name tag
  // (none: the name is dropped).
  explicit ORVProgramSyncNeighbours(std::shared_ptr<ORVAnalytics> analytics);

  void setAnalyticsUserName(const std::string& name) override;

  // Sends the token with the content language (one of the five codes); a
  // refusal is logged (without the token), the sync goes on.
  void uploadDevice(const std::string& token) override;
  // The fetch's success; the reply is stored by the notification requests.
  bool getNotification(std::int64_t since) override;
  bool getSingleNotification(std::int64_t notificationId) override;
  // A changed settings record (state not 0) is sent and, once the Hub took
  // it, marked unchanged without a new write mark, unless a setting
  // changed while it was on its way; an unchanged one is fetched.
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
};
