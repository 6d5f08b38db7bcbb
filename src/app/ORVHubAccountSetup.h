#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "hub/ORVHubAccountServices.h"

// What the data facade asks of the modules above the Hub store, in the
// program: the account's profile, picture and deletion requests from the
// profile controller, the social log-out from the authentication
// controller, the friend finder's requests, the personal lists (whether the
// user has any, and their reset at a log-out) from the list service, the
// application icon's badge and active state, the location events, the
// temporary change sets of other users' ratings, the running sync thread's
// interval, the push device token's removal and the notification settings'
// reset. Calls come from the facade's threads.
class ORVProgramAccountServices final : public ORVHubAccountServices {
 public:
  ORVHubUserResponse getUserProfile() override;
  ORVHubResponse updateProfile(ORVHubUser& user) override;
  ORVHubResponse updateUserPicture(ORVHubUser& user) override;
  ORVHubResponse getUserPicture(ORVHubUser& user, int pictureSize) override;
  ORVHubResponse deleteUser(std::int64_t hubId) override;
  void facebookLogout() override;
  ORVHubUsersResponse findFriendsForEmail(const std::vector<std::string>& emails) override;
  ORVHubUsersResponse findFriendsForFB(const std::string& accessToken) override;
  ORVHubUsersResponse findFriendsForTwitter(const std::string& screenName) override;
  void applyTemporaryChangeSet(const ORVHubResponse& response) override;
  ORVHubResponse removeDevice(const std::string& token) override;
  void initEmptyNotificationSettings() override;
  // The running sync thread's interval (none running: nothing changes).
  void setSyncInterval(const ORVHubUser& user) override;
  bool hasPersonalLists() override;
  void resetLists() override;
  void setBadgeNumber(std::int64_t number) override;
  std::int64_t badgeNumber() override;
  bool applicationIsActive() override;
  void recordLocationEvent() override;
};

namespace orvapp {

// Installs the program's account services, the blocked or deleted
// account's alert through the alert utility and the social network's
// session over the platform's kit. Main thread, at start-up, after the Hub store and the user data
// are installed.
void installHubAccountServices();

}  // namespace orvapp
