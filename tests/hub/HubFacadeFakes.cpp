#include "hub/HubFacadeFakes.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "hub/HubTestSupport.h"
#include "hub/ORVHubObjectController.h"
#include "hub/ORVHubPersistController.h"
#include "hub/ORVHubUser.h"
#include "hub/OrvHubCommunicationModel.h"
#include "platform/base/Database.h"
#include "platform/base/RunLoop.h"

namespace hubtest {

ORVHubResponse succeeded() {
  ORVHubResponse response;
  response.setSuccess(true);
  return response;
}

// Leaves the success flag as a new response has it and sets the code alone; nullopt stands for a
// failure without a code.
ORVHubResponse failedWithCode(std::optional<std::int64_t> code) {
  ORVHubResponse response;
  response.setErrorCode(code);
  return response;
}

void RecordingAccountServices::note(std::string call) {
  base::LockGuard lock(callsMutex_);
  calls_.push_back(std::move(call));
}

std::vector<std::string> RecordingAccountServices::calls() const {
  base::LockGuard lock(callsMutex_);
  return calls_;
}

// The hook runs after the call is noted and before the reply is copied, so a test can change state
// in the middle of a read, even profileReply itself. No lock is held at that point, so the hook
// may look at calls().
ORVHubUserResponse RecordingAccountServices::getUserProfile() {
  note("getUserProfile");
  if (duringProfileRead) duringProfileRead();
  return profileReply;
}

ORVHubResponse RecordingAccountServices::updateProfile(ORVHubUser& user) {
  note("updateProfile " + user.name().value_or("-"));
  return pushReply;
}

ORVHubResponse RecordingAccountServices::updateUserPicture(ORVHubUser&) {
  note("updateUserPicture");
  return succeeded();
}

ORVHubResponse RecordingAccountServices::getUserPicture(ORVHubUser& user, int pictureSize) {
  note("getUserPicture " + std::to_string(pictureSize));
  user.setPicture("picture bytes");
  return succeeded();
}

ORVHubResponse RecordingAccountServices::deleteUser(std::int64_t hubId) {
  note("deleteUser " + std::to_string(hubId));
  return deleteReply;
}

void RecordingAccountServices::facebookLogout() {
  note("facebookLogout");
}

// Joins with commas and none in front: "a" and "b" are noted as "findFriendsForEmail a,b".
ORVHubUsersResponse RecordingAccountServices::findFriendsForEmail(
    const std::vector<std::string>& emails) {
  std::string joined;
  for (const auto& email : emails) joined += (joined.empty() ? "" : ",") + email;
  note("findFriendsForEmail " + joined);
  return friendsReply;
}

// Notes the access token in force at the moment of the call, so a test can see whether the device
// was removed before or after the token changed.
ORVHubResponse RecordingAccountServices::removeDevice(const std::string& token) {
  note("removeDevice " + token + " under " +
       OrvHubCommunicationModel::sharedInstance()->accessToken());
  return succeeded();
}

void RecordingAccountServices::initEmptyNotificationSettings() {
  note("initEmptyNotificationSettings");
}

void RecordingAccountServices::setSyncInterval(const ORVHubUser& user) {
  note("setSyncInterval " + std::to_string(user.noOfDevices().value_or(0)));
}

bool RecordingAccountServices::hasPersonalLists() {
  return personalLists;
}

// Looks at the facade during the reset, since afterwards a test could no longer tell whether the
// active user was still there when the lists went.
void RecordingAccountServices::resetLists() {
  activeUserDuringListReset = ORVHubObjectController::sharedInstance()->activeUser() != nullptr;
  note("resetLists");
}

void RecordingAccountServices::applyTemporaryChangeSet(const ORVHubResponse&) {
  note("applyTemporaryChangeSet");
}

void RecordingAccountServices::setBadgeNumber(std::int64_t number) {
  note("setBadgeNumber " + std::to_string(number));
  badge_ = number;
}

std::int64_t RecordingAccountServices::badgeNumber() {
  return badge_;
}

void RecordingAlerts::showAlert(const std::string& title, const std::string& message,
                                const std::string& button) {
  shown.push_back(title + "|" + message + "|" + button);
}

// The bar belongs to the match: "Sync" finds "Sync|..." but not "Sync failed|...". Searching
// backwards from position 0 accepts a match at the very start and nowhere else.
bool RecordingAlerts::showed(const std::string& title) const {
  return std::any_of(shown.begin(), shown.end(),
                     [&](const std::string& alert) { return alert.rfind(title + "|", 0) == 0; });
}

NotificationCounter::NotificationCounter(std::vector<std::string> names) {
  for (const auto& name : names) {
    {
      // The entry is there before its observer, so the first notification finds it. The lock is
      // needed even here, as observers of earlier names may already walk the vector while it
      // grows.
      base::LockGuard lock(countsMutex_);
      counts_.emplace_back(name, 0);
    }
    // The callback holds `this`, so the counter must not move. Names should differ: one given
    // twice has two observers and is counted twice per post.
    tokens_.push_back(base::NotificationCenter::defaultCenter().addObserver(
        name, nullptr, [this, name](const base::Notification&) {
          base::LockGuard lock(countsMutex_);
          for (auto& [counted, n] : counts_) {
            if (counted == name) ++n;
          }
        }));
  }
}

// Gives -1 for a name that was not registered, so a misspelt name is not taken for one with 0
// posts.
int NotificationCounter::count(const std::string& name) const {
  base::LockGuard lock(countsMutex_);
  for (const auto& [counted, n] : counts_) {
    if (counted == name) return n;
  }
  return -1;
}

// Keeps a missing list apart from an empty one: "nothing" against "[]". Two users, the second
// without name and id, read "[Ana(500), ?(0)]".
std::string describeUsers(const ORVHubUsers& users) {
  if (!users) return "nothing";
  std::string text;
  for (const auto& user : *users) {
    text += (text.empty() ? "" : ", ") + user->name().value_or("?") + "(" +
            std::to_string(user->hubID().value_or(0)) + ")";
  }
  return "[" + text + "]";
}

namespace {

// Begins with a space so that it can be put behind any text: "ratings" with success and code 0
// becomes "ratings ok 0".
std::string outcome(bool success, std::int32_t errorCode) {
  return std::string(success ? " ok " : " failed ") + std::to_string(errorCode);
}

}  // namespace

void RecordingReceiver::userRetrieved(const ORVHubUsers& users, bool success,
                                      std::int32_t errorCode) {
  answers.push_back("search " + describeUsers(users) + outcome(success, errorCode));
}

void RecordingReceiver::followersRetrieved(const ORVHubUsers& users, bool success,
                                           std::int32_t errorCode) {
  answers.push_back("followers " + describeUsers(users) + outcome(success, errorCode));
}

void RecordingReceiver::followingRetrieved(const ORVHubUsers& users, bool success,
                                           std::int32_t errorCode) {
  answers.push_back("following " + describeUsers(users) + outcome(success, errorCode));
}

void RecordingReceiver::followingRetrievedFromDB(
    const std::vector<std::shared_ptr<ORVHubUser>>& users) {
  answers.push_back("following from the store " + describeUsers(users));
}

void RecordingReceiver::locationsWithRatingsRetrieved(const nlohmann::json& places, bool success,
                                                      std::int32_t errorCode) {
  answers.push_back("rated places " + places.dump() + outcome(success, errorCode));
}

void RecordingReceiver::ratingsRetrieved(bool success, std::int32_t errorCode) {
  answers.push_back("ratings" + outcome(success, errorCode));
}

void RecordingReceiver::userProfileRetrieved(const std::shared_ptr<ORVHubUser>& user, bool success,
                                             std::int32_t errorCode) {
  lastUser = user;
  answers.push_back(
      "profile " +
      (user ? user->name().value_or("?") + "(" + std::to_string(user->hubID().value_or(0)) + ")"
            : std::string("none")) +
      outcome(success, errorCode));
}

void RecordingReceiver::userFFRetrieved(const ORVHubUsers& users, bool success,
                                        std::int32_t errorCode) {
  answers.push_back("friends " + describeUsers(users) + outcome(success, errorCode));
}

void FacadeTest::SetUp() {
  HubTest::SetUp();
  services_ = std::make_shared<RecordingAccountServices>();
  alerts_ = std::make_shared<RecordingAlerts>();
  ORVHubAccountServices::install(services_);
  ORVHubAlertPresenter::install(alerts_);
  hub_ = ORVHubPersistController::sharedInstance();
}

// The facade goes first, while the server address and the peer it may use are still in place; the
// base fixture comes last.
void FacadeTest::TearDown() {
  ORVHubObjectController::resetSharedInstanceForTesting();
  OrvHubCommunicationModel::setServerAddress(std::nullopt);
  peer_.reset();
  HubTest::TearDown();
}

std::shared_ptr<ORVHubObjectController> FacadeTest::facade() {
  return ORVHubObjectController::sharedInstance();
}

// Gives -1 when the query yields no value, which a count of 0 rows cannot be mistaken for.
std::int64_t FacadeTest::count(const std::string& sql) {
  std::optional<std::int64_t> n;
  hub_->inDatabase([&](base::Database& db) { n = db.queryInt64(sql); });
  return n.value_or(-1);
}

// Null, no row and an empty text all come out as "", so a test that must tell them apart needs
// another query.
std::string FacadeTest::text(const std::string& sql) {
  std::optional<std::string> value;
  hub_->inDatabase([&](base::Database& db) { value = db.queryText(sql); });
  return value.value_or("");
}

bool FacadeTest::run(const std::string& sql) {
  return hub_->executeUpdateWithArgs(sql, {});
}

// Turns the facade's active user, who must exist, into a stored one with Hub id 500. The state is
// set to unchanged after the last setter and before persist(), so the fields filled in here are
// not left marked as changes.
std::shared_ptr<ORVHubUser> FacadeTest::syncedActiveUser(std::int64_t lastSyncTime) {
  auto user = facade()->activeUser();
  user->setPersisted(true);
  user->setHubID(500);
  user->setName("Ana");
  user->setLastSyncTime(lastSyncTime);
  user->setPersisted(false);
  user->changeCurrentStateToUnchanged();
  hub_->persist(*user);
  return user;
}

void FacadeTest::startPeer(const std::string& table) {
  peer_ = startHubPeer(table);
}

bool FacadeTest::runMainUntil(const std::function<bool()>& condition) {
  return base::RunLoop::main().runUntil(condition, 10.0);
}

// Waits for the worker first and then runs the main loop, where the answers still have to arrive.
// More answers than asked for also end the wait, so a test for an exact number must check the list
// itself.
bool FacadeTest::waitForAnswers(const RecordingReceiver& receiver, std::size_t answers) {
  facade()->waitForWorkerForTesting();
  return runMainUntil([&] { return receiver.answers.size() >= answers; });
}

// Builds a user as the Hub would deliver one, with two devices and the feature "events". The steps
// match those of syncedActiveUser, but nothing is written to the database.
std::shared_ptr<ORVHubUser> serverUser(std::int64_t hubId, const std::string& name,
                                       std::int64_t lastSyncTime, std::int64_t avatar) {
  auto user = ORVHubUser::initFromHub();
  user->setPersisted(true);
  user->setHubID(hubId);
  user->setName(name);
  user->setLastSyncTime(lastSyncTime);
  user->setStandardPicture(avatar);
  user->setNoOfDevices(2);
  user->setFeatures({{"events", {"events", 1, std::nullopt}}});
  user->setPersisted(false);
  user->changeCurrentStateToUnchanged();
  return user;
}

}  // namespace hubtest
