/*
 * Stands in for a Facebook session manager in tests by logging requests as strings and answering
 * queries from values the test sets. Login is split in two: login() only logs the request, and the
 * test later picks the outcome with finishLogin() or failLogin(). Neither of those touches the
 * token, so a test that wants a valid session calls setSession() first. All state is guarded by
 * one mutex.
 */
#include "RecordingFacebookManager.h"

#include <utility>

namespace accountstest {

void RecordingFacebookManager::record(std::string call) {
  base::LockGuard lock(mutex_);
  calls_.push_back(std::move(call));
}

bool RecordingFacebookManager::isSessionValid() {
  base::LockGuard lock(mutex_);
  return token_.has_value();
}

std::optional<std::string> RecordingFacebookManager::accessToken() {
  base::LockGuard lock(mutex_);
  return token_;
}

std::optional<double> RecordingFacebookManager::expirationDate() {
  base::LockGuard lock(mutex_);
  return expiry_;
}

void RecordingFacebookManager::setSessionListener(
    const std::shared_ptr<ORVFacebookSessionListener>& listener) {
  base::LockGuard lock(mutex_);
  // Pushed directly because record() would lock mutex_ a second time.
  calls_.push_back("listener");
  listener_ = listener;
}

void RecordingFacebookManager::login() {
  record("login");
}
void RecordingFacebookManager::logout() {
  record("logout");
}

bool RecordingFacebookManager::postMessage() {
  base::LockGuard lock(mutex_);
  return postMessage_;
}

void RecordingFacebookManager::setPostMessage(bool pending) {
  base::LockGuard lock(mutex_);
  // The flag becomes part of the entry, so setPostMessage(true) logs "setPostMessage 1".
  calls_.push_back(std::string("setPostMessage ") + (pending ? "1" : "0"));
  postMessage_ = pending;
}

void RecordingFacebookManager::postMessagePrivate() {
  record("postMessagePrivate");
}

void RecordingFacebookManager::updateActiveUserProfile(const std::shared_ptr<ORVHubUser>& user) {
  base::LockGuard lock(mutex_);
  calls_.push_back("updateActiveUserProfile");
  profileUser_ = user;
}

bool RecordingFacebookManager::isTwitterAllowed() {
  base::LockGuard lock(mutex_);
  return twitterAllowed_;
}

// Not logged, as this is test setup; passing nullopt as the token makes isSessionValid() false,
// whatever the expiry.
void RecordingFacebookManager::setSession(std::optional<std::string> token,
                                          std::optional<double> expiry) {
  base::LockGuard lock(mutex_);
  token_ = std::move(token);
  expiry_ = expiry;
}

void RecordingFacebookManager::setTwitterAllowed(bool allowed) {
  base::LockGuard lock(mutex_);
  twitterAllowed_ = allowed;
}

void RecordingFacebookManager::finishLogin() {
  std::shared_ptr<ORVFacebookSessionListener> listener;
  {
    base::LockGuard lock(mutex_);
    // The listener is held weakly, so one already destroyed yields null and the callback is
    // skipped.
    listener = listener_.lock();
  }
  // Called after the lock is released, so the listener can query this object from within the
  // callback.
  if (listener) listener->fbDidLogin();
}

void RecordingFacebookManager::failLogin(bool cancelled) {
  std::shared_ptr<ORVFacebookSessionListener> listener;
  {
    base::LockGuard lock(mutex_);
    listener = listener_.lock();
  }
  if (listener) listener->fbDidNotLogin(cancelled);
}

// Returns a copy, in call order, that later calls do not change.
std::vector<std::string> RecordingFacebookManager::calls() const {
  base::LockGuard lock(mutex_);
  return calls_;
}

std::shared_ptr<ORVHubUser> RecordingFacebookManager::profileUser() const {
  base::LockGuard lock(mutex_);
  return profileUser_;
}

}  // namespace accountstest
