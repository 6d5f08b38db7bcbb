#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "hub/ORVHubAccountServices.h"
#include "hub/ORVHubUserRequestDelegate.h"
#include "platform/base/Mutex.h"
#include "platform/base/NotificationCenter.h"

namespace hubtest {

ORVHubResponse succeeded();
ORVHubResponse failedWithCode(std::optional<std::int64_t> code);

// The account services as a recording fake: every call is noted (with the
// access token the device removal was sent under); requests answer the
// replies set here. Any thread.
class RecordingAccountServices : public ORVHubAccountServices {
 public:
  ORVHubUserResponse getUserProfile() override;
  ORVHubResponse updateProfile(ORVHubUser& user) override;
  ORVHubResponse updateUserPicture(ORVHubUser& user) override;
  ORVHubResponse getUserPicture(ORVHubUser& user, int pictureSize) override;
  ORVHubResponse deleteUser(std::int64_t hubId) override;
  void facebookLogout() override;
  ORVHubUsersResponse findFriendsForEmail(const std::vector<std::string>& emails) override;
  ORVHubResponse removeDevice(const std::string& token) override;
  void initEmptyNotificationSettings() override;
  void setSyncInterval(const ORVHubUser& user) override;
  bool hasPersonalLists() override;
  void resetLists() override;
  void setBadgeNumber(std::int64_t number) override;

  std::vector<std::string> calls() const;
  void note(std::string call);

  // What the requests answer.
  ORVHubUserResponse profileReply;
  ORVHubResponse pushReply = succeeded();
  ORVHubResponse deleteReply = succeeded();
  ORVHubUsersResponse friendsReply;
  bool personalLists = false;
  // Asked for the active user while the lists are reset (inside a log-out).
  bool activeUserDuringListReset = true;

 private:
  mutable base::Mutex callsMutex_;
  std::vector<std::string> calls_ ORV_GUARDED_BY(callsMutex_);
};

// Records the alerts shown. Main thread.
class RecordingAlerts : public ORVHubAlertPresenter {
 public:
  void showAlert(const std::string& title, const std::string& message,
                 const std::string& button) override;
  std::vector<std::string> shown;  // "title|message|button"
};

// Counts the named notifications posted while it lives. Any thread.
class NotificationCounter {
 public:
  explicit NotificationCounter(std::vector<std::string> names);
  int count(const std::string& name) const;

 private:
  mutable base::Mutex countsMutex_;
  std::vector<std::pair<std::string, int>> counts_ ORV_GUARDED_BY(countsMutex_);
  std::vector<base::ObserverToken> tokens_;
};

// Records every answer of the facade's user reads, one line each.
class RecordingReceiver : public ORVHubUserRequestDelegate, public ORVHubFFUserRequestDelegate {
 public:
  void userRetrieved(const ORVHubUsers& users, bool success, std::int32_t errorCode) override;
  void followersRetrieved(const ORVHubUsers& users, bool success, std::int32_t errorCode) override;
  void followingRetrieved(const ORVHubUsers& users, bool success, std::int32_t errorCode) override;
  void followingRetrievedFromDB(const std::vector<std::shared_ptr<ORVHubUser>>& users) override;
  void locationsWithRatingsRetrieved(const nlohmann::json& places, bool success,
                                     std::int32_t errorCode) override;
  void ratingsRetrieved(bool success, std::int32_t errorCode) override;
  void userProfileRetrieved(const std::shared_ptr<ORVHubUser>& user, bool success,
                            std::int32_t errorCode) override;
  void userFFRetrieved(const ORVHubUsers& users, bool success, std::int32_t errorCode) override;

  std::vector<std::string> answers;
  std::shared_ptr<ORVHubUser> lastUser;
};

// "name(hub id)" of each user, joined by ", "; "nothing" for no array.
std::string describeUsers(const ORVHubUsers& users);

}  // namespace hubtest
