/*
 * Simulates a social-network kit whose sessions hold their state in memory and write each
 * kit-level request to a log shared with the kit. Requests such as authorize() and dialog() are
 * only stored; a test then plays the outcome through finishLogin(), failLogin() or extendToken(),
 * or through the stored dialog receiver. Reports run on the calling thread, after the session's
 * state is updated and its mutex released.
 */
#include "platform/device/RecordingSocialNetworkKit.h"

#include <algorithm>
#include <cctype>
#include <utility>

#include <nlohmann/json.hpp>

namespace device {

void SocialKitCallLog::record(std::string call) {
  base::LockGuard lock(mutex_);
  calls_.push_back(std::move(call));
}

std::vector<std::string> SocialKitCallLog::calls() const {
  base::LockGuard lock(mutex_);
  return calls_;
}

void SocialKitCallLog::clear() {
  base::LockGuard lock(mutex_);
  calls_.clear();
}

RecordingSocialSession::RecordingSocialSession(std::string appId, std::string urlSchemeSuffix,
                                               std::weak_ptr<SocialSessionReceiver> receiver,
                                               std::shared_ptr<SocialKitCallLog> log)
    : appId_(std::move(appId)),
      urlSchemeSuffix_(std::move(urlSchemeSuffix)),
      log_(std::move(log)),
      receiver_(std::move(receiver)) {}

void RecordingSocialSession::record(std::string call) {
  log_->record(std::move(call));
}

// Turns the weak reference into an owning one under the lock, so the caller can report through it
// unlocked and the receiver stays alive during the call. Null when none is set or it is gone.
std::shared_ptr<SocialSessionReceiver> RecordingSocialSession::receiver() const {
  base::LockGuard lock(mutex_);
  return receiver_.lock();
}

bool RecordingSocialSession::isSessionValid() const {
  base::LockGuard lock(mutex_);
  // The expiry plays no part: a token with a past date still counts as valid.
  return token_.has_value();
}

std::optional<std::string> RecordingSocialSession::accessToken() const {
  base::LockGuard lock(mutex_);
  return token_;
}

std::optional<double> RecordingSocialSession::expirationDate() const {
  base::LockGuard lock(mutex_);
  return expiresAt_;
}

std::vector<std::string> RecordingSocialSession::permissions() const {
  base::LockGuard lock(mutex_);
  return permissions_;
}

// Replaces the token and expiry but leaves the permissions as they were, and reports nothing.
void RecordingSocialSession::restoreAccessToken(const std::string& token, double expiresAt) {
  record("restore " + token);
  base::LockGuard lock(mutex_);
  token_ = token;
  expiresAt_ = expiresAt;
}

void RecordingSocialSession::extendAccessTokenIfNeeded() {
  record("extend");
}

// Starts no login by itself: the session stays as it is until a test calls finishLogin() or
// failLogin().
void RecordingSocialSession::authorize(const std::vector<std::string>& permissions) {
  std::string joined;
  // The comma goes in only once something is there: {"a", "b"} logs "authorize a,b", and an empty
  // list logs "authorize " with its trailing space.
  for (const auto& permission : permissions) joined += (joined.empty() ? "" : ",") + permission;
  record("authorize " + joined);
  base::LockGuard lock(mutex_);
  authorizations_.push_back(permissions);
}

void RecordingSocialSession::logout() {
  record("logout");
  {
    base::LockGuard lock(mutex_);
    token_.reset();
    expiresAt_.reset();
    permissions_.clear();
  }
  if (const auto held = receiver()) held->fbDidLogout();
}

bool RecordingSocialSession::handleOpenURL(const std::string& url) {
  record("handleOpenURL " + url);
  std::string lower = url;
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  std::string expected = "fb" + appId_ + urlSchemeSuffix_ + "://authorize";
  std::transform(expected.begin(), expected.end(), expected.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  // Searching backwards from position 0 can match only at the start, making this a prefix test;
  // whatever follows the prefix is ignored.
  if (lower.rfind(expected, 0) != 0) return false;
  // No permissions are passed, so the default empty list replaces those the session had. The
  // receiver hears fbDidLogin before this method returns.
  finishLogin("url-token", 4'000'000'000.0);
  return true;
}

void RecordingSocialSession::setSessionReceiver(std::weak_ptr<SocialSessionReceiver> receiver) {
  record("receiver");
  base::LockGuard lock(mutex_);
  receiver_ = std::move(receiver);
}

std::shared_ptr<SocialSessionReceiver> RecordingSocialSession::sessionReceiver() const {
  return receiver();
}

void RecordingSocialSession::dialog(const std::string& action,
                                    const SocialDialogParameters& parameters,
                                    std::weak_ptr<SocialDialogReceiver> receiver) {
  record("dialog " + action);
  base::LockGuard lock(mutex_);
  // The receiver is stored weakly and not called here; a test reaches it through dialogs() and
  // must lock it first.
  dialogs_.push_back({action, parameters, std::move(receiver)});
}

void RecordingSocialSession::requestWithGraphPath(const std::string& path,
                                                  const std::map<std::string, std::string>&,
                                                  SocialGraphCompletion completion) {
  record("graph " + path);
  // Every graph request fails, with a null JSON reply, before this method returns; the parameters
  // are not logged.
  if (completion) completion(nlohmann::json(), true);
}

void RecordingSocialSession::setSession(std::optional<std::string> token,
                                        std::optional<double> expiresAt,
                                        std::vector<std::string> permissions) {
  base::LockGuard lock(mutex_);
  token_ = std::move(token);
  expiresAt_ = expiresAt;
  permissions_ = std::move(permissions);
}

void RecordingSocialSession::finishLogin(const std::string& token, double expiresAt,
                                         std::vector<std::string> permissions) {
  // State first, report second: a receiver that reads the token inside fbDidLogin finds the new
  // one.
  setSession(token, expiresAt, std::move(permissions));
  if (const auto held = receiver()) held->fbDidLogin();
}

// The session's token and permissions stay untouched.
void RecordingSocialSession::failLogin(bool cancelled) {
  if (const auto held = receiver()) held->fbDidNotLogin(cancelled);
}

// Unlike finishLogin(), keeps the permissions, and passes the new token and expiry along in the
// report.
void RecordingSocialSession::extendToken(const std::string& token, double expiresAt) {
  {
    base::LockGuard lock(mutex_);
    token_ = token;
    expiresAt_ = expiresAt;
  }
  if (const auto held = receiver()) held->fbDidExtendToken(token, expiresAt);
}

std::vector<RecordingSocialSession::Dialog> RecordingSocialSession::dialogs() const {
  base::LockGuard lock(mutex_);
  return dialogs_;
}

std::vector<std::vector<std::string>> RecordingSocialSession::authorizations() const {
  base::LockGuard lock(mutex_);
  return authorizations_;
}

std::shared_ptr<SocialSession> RecordingSocialNetworkKit::createSession(
    const std::string& appId, const std::string& urlSchemeSuffix,
    std::weak_ptr<SocialSessionReceiver> receiver) {
  // An empty suffix leaves a trailing space: id "12" is logged as "createSession 12 ".
  log_->record("createSession " + appId + " " + urlSchemeSuffix);
  auto session =
      std::make_shared<RecordingSocialSession>(appId, urlSchemeSuffix, std::move(receiver), log_);
  base::LockGuard lock(mutex_);
  // Only the newest session is kept here; an earlier one lives on while its owner holds it, and
  // still writes to the same log.
  session_ = session;
  return session;
}

void RecordingSocialNetworkKit::publishInstall(const std::string& appId) {
  log_->record("publishInstall " + appId);
}

// Null until createSession() has been called.
std::shared_ptr<RecordingSocialSession> RecordingSocialNetworkKit::session() const {
  base::LockGuard lock(mutex_);
  return session_;
}

std::vector<std::string> RecordingSocialNetworkKit::calls() const {
  return log_->calls();
}

// Empties the log for the kit and all its sessions, since they share it; session state is kept.
void RecordingSocialNetworkKit::clearCalls() {
  log_->clear();
}

}  // namespace device
