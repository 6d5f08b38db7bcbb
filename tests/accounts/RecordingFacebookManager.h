#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "accounts/ORVFacebookManager.h"
#include "platform/base/Mutex.h"

namespace accountstest {

// A social-network manager for tests: records the calls ("login",
// "logout", "postMessagePrivate", "setPostMessage 1", "updateActiveUserProfile",
// "listener") and answers from what the test set. finishLogin /
// failLogin play the session's answer to the listener on the calling thread.
class RecordingFacebookManager final : public ORVFacebookManager {
 public:
  bool isSessionValid() override;
  std::optional<std::string> accessToken() override;
  std::optional<double> expirationDate() override;
  void setSessionListener(const std::shared_ptr<ORVFacebookSessionListener>& listener) override;
  void login() override;
  void logout() override;
  bool postMessage() override;
  void setPostMessage(bool pending) override;
  void postMessagePrivate() override;
  void updateActiveUserProfile(const std::shared_ptr<ORVHubUser>& user) override;
  bool isTwitterAllowed() override;

  // The session the next calls see.
  void setSession(std::optional<std::string> token, std::optional<double> expiry);
  void setTwitterAllowed(bool allowed);
  // Sends the session's answer to the listener: logged in, or not (cancelled).
  void finishLogin();
  void failLogin(bool cancelled);

  std::vector<std::string> calls() const;
  std::shared_ptr<ORVHubUser> profileUser() const;

 private:
  void record(std::string call);

  mutable base::Mutex mutex_;
  std::vector<std::string> calls_ ORV_GUARDED_BY(mutex_);
  std::optional<std::string> token_ ORV_GUARDED_BY(mutex_);
  std::optional<double> expiry_ ORV_GUARDED_BY(mutex_);
  bool postMessage_ ORV_GUARDED_BY(mutex_) = false;
  bool twitterAllowed_ ORV_GUARDED_BY(mutex_) = false;
  std::weak_ptr<ORVFacebookSessionListener> listener_ ORV_GUARDED_BY(mutex_);
  std::shared_ptr<ORVHubUser> profileUser_ ORV_GUARDED_BY(mutex_);
};

}  // namespace accountstest
