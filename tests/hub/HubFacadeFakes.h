#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "hub/HubPeer.h"
#include "hub/HubTestSupport.h"
#include "hub/ORVHubAccountServices.h"
#include "hub/ORVHubUserRequestDelegate.h"
#include "platform/base/Mutex.h"
#include "platform/base/NotificationCenter.h"

class ORVHubObjectController;
class ORVHubPersistController;
class ORVHubUser;

namespace hubtest {

class RecordingReceiver;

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
  // The last number set (0 before any).
  std::int64_t badgeNumber() override;
  void applyTemporaryChangeSet(const ORVHubResponse& response) override;

  std::vector<std::string> calls() const;
  void note(std::string call);

  // What the requests answer.
  ORVHubUserResponse profileReply;
  // Runs inside getUserProfile before it answers (a log-out meanwhile).
  std::function<void()> duringProfileRead;
  ORVHubResponse pushReply = succeeded();
  ORVHubResponse deleteReply = succeeded();
  ORVHubUsersResponse friendsReply;
  bool personalLists = false;
  // Asked for the active user while the lists are reset (inside a log-out).
  bool activeUserDuringListReset = true;

 private:
  mutable base::Mutex callsMutex_;
  std::vector<std::string> calls_ ORV_GUARDED_BY(callsMutex_);
  std::atomic<std::int64_t> badge_ = 0;
};

// Records the alerts shown. Main thread.
class RecordingAlerts : public ORVHubAlertPresenter {
 public:
  void showAlert(const std::string& title, const std::string& message,
                 const std::string& button) override;
  // Whether an alert titled `title` was shown.
  bool showed(const std::string& title) const;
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

// A test of the data facade: recording account services and alerts
// installed, the Hub store open, and a peer on demand.
class FacadeTest : public HubTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  std::shared_ptr<ORVHubObjectController> facade();
  // The single number a query gives (-1 when none).
  std::int64_t count(const std::string& sql);
  bool run(const std::string& sql);
  // The text a query gives ("" when none).
  std::string text(const std::string& sql);
  // The active user, in sync, with Hub id 500, name "Ana" and that time stamp.
  std::shared_ptr<ORVHubUser> syncedActiveUser(std::int64_t lastSyncTime);
  // Serves the reply table `table` (JSON text) as the Hub.
  void startPeer(const std::string& table);
  static bool runMainUntil(const std::function<bool()>& condition);
  // Runs the worker's queued reads, then the main loop until `receiver` got
  // `answers` answers (false after 10 s).
  bool waitForAnswers(const RecordingReceiver& receiver, std::size_t answers);

  std::shared_ptr<RecordingAccountServices> services_;
  std::shared_ptr<RecordingAlerts> alerts_;
  std::shared_ptr<ORVHubPersistController> hub_;
  std::unique_ptr<HubPeer> peer_;
};

// The Hub's copy of a user, as the profile request makes it (two devices, one
// feature flag "events").
std::shared_ptr<ORVHubUser> serverUser(std::int64_t hubId, const std::string& name,
                                       std::int64_t lastSyncTime, std::int64_t avatar = 255);

// "name(hub id)" of each user, joined by ", "; "nothing" for no array.
std::string describeUsers(const ORVHubUsers& users);

}  // namespace hubtest
