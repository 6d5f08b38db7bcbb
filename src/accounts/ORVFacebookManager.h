#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "platform/base/Mutex.h"

class ORVHubUser;

// Hears what becomes of the social network's login session.
class ORVFacebookSessionListener {
 public:
  virtual ~ORVFacebookSessionListener() = default;
  virtual void fbDidLogin() = 0;
  virtual void fbDidNotLogin(bool cancelled) = 0;
  virtual void fbDidExtendToken() {}
  virtual void fbDidLogout() {}
  virtual void fbSessionInvalidated() {}
};

// The social network's session holder, its feed poster and the microblog
// check, as the account code uses them. The installed one serves the
// program; without one the stand-in below answers: no valid session, every
// login ends unfinished ("not available on this system"), no microblog.
// Any thread; session events reach the listener on the main thread.
class ORVFacebookManager {
 public:
  virtual ~ORVFacebookManager() = default;

  static std::shared_ptr<ORVFacebookManager> sharedInstance();
  static void install(std::shared_ptr<ORVFacebookManager> manager);

  // The session.
  virtual bool isSessionValid() = 0;
  virtual std::optional<std::string> accessToken() = 0;
  // Seconds since 1970.
  virtual std::optional<double> expirationDate() = 0;
  virtual void setSessionListener(const std::shared_ptr<ORVFacebookSessionListener>& listener) = 0;
  // Logs a valid session out, then starts the authorisation.
  virtual void login() = 0;
  // Asks for the friend-list permission: when the session holds it the
  // listener hears fbDidLogin at once, otherwise the authorisation's outcome
  // reaches it. By default a login.
  virtual void extendedPermissions() { login(); }
  // Logs a valid session out and forgets the stored token.
  virtual void logout() = 0;

  // A pending feed post that the next login serves first.
  virtual bool postMessage() = 0;
  virtual void setPostMessage(bool pending) = 0;
  // The feed poster: posts the pending message once a session exists.
  virtual void postMessagePrivate() = 0;
  // Keeps the user that the next profile reply of the network fills.
  virtual void updateActiveUserProfile(const std::shared_ptr<ORVHubUser>& user) = 0;

  // Whether a microblog account can send from this device.
  virtual bool isTwitterAllowed() = 0;

  // The network's answer to a graph request: the reply, or `failed` with
  // the reply empty.
  using GraphCompletion = std::function<void(const nlohmann::json& reply, bool failed)>;
  // Sends a GET request to the network's graph `path` with `parameters`
  // through the valid session; the completion runs on the thread on which
  // the network's kit delivers the answer. Without the kit (the default)
  // nothing is sent and nothing answers.
  virtual void requestWithGraphPath(const std::string& path,
                                    const std::map<std::string, std::string>& parameters,
                                    GraphCompletion completion) {
    (void)path, (void)parameters, (void)completion;
  }
};

// The program's stand-in on a system without the social network's kit.
class ORVUnavailableFacebookManager final : public ORVFacebookManager {
 public:
  static constexpr const char* kNotAvailableText = "not available on this system";

  bool isSessionValid() override { return false; }
  std::optional<std::string> accessToken() override { return std::nullopt; }
  std::optional<double> expirationDate() override { return std::nullopt; }
  void setSessionListener(const std::shared_ptr<ORVFacebookSessionListener>& listener) override;
  // Logs the missing kit and tells the listener, on the main run loop, that
  // the login did not finish (not cancelled).
  void login() override;
  void logout() override {}
  bool postMessage() override { return false; }
  void setPostMessage(bool) override {}
  void postMessagePrivate() override {}
  void updateActiveUserProfile(const std::shared_ptr<ORVHubUser>&) override {}
  bool isTwitterAllowed() override { return false; }

 private:
  base::Mutex mutex_;
  std::weak_ptr<ORVFacebookSessionListener> listener_ ORV_GUARDED_BY(mutex_);
};
