#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/Mutex.h"
#include "platform/device/SocialNetworkKit.h"

// A social-network kit for tests and tools: available; records every call
// of the kit and its sessions in order ("publishInstall ID", "createSession
// ID SUFFIX", "restore TOKEN", "extend", "authorize P1,P2", "logout",
// "handleOpenURL URL", "receiver", "dialog ACTION", "graph PATH"); the test
// sets the session and plays the network's answers, on the calling thread.
namespace device {

// The calls of a kit and its sessions, in order. Any thread.
class SocialKitCallLog {
 public:
  void record(std::string call);
  std::vector<std::string> calls() const;
  void clear();

 private:
  mutable base::Mutex mutex_;
  std::vector<std::string> calls_ ORV_GUARDED_BY(mutex_);
};

class RecordingSocialSession final : public SocialSession {
 public:
  struct Dialog {
    std::string action;
    SocialDialogParameters parameters;
    std::weak_ptr<SocialDialogReceiver> receiver;
  };

  RecordingSocialSession(std::string appId, std::string urlSchemeSuffix,
                         std::weak_ptr<SocialSessionReceiver> receiver,
                         std::shared_ptr<SocialKitCallLog> log);

  // Valid while it has a token.
  bool isSessionValid() const override;
  std::optional<std::string> accessToken() const override;
  std::optional<double> expirationDate() const override;
  std::vector<std::string> permissions() const override;
  void restoreAccessToken(const std::string& token, double expiresAt) override;
  void extendAccessTokenIfNeeded() override;
  void authorize(const std::vector<std::string>& permissions) override;
  // Forgets the token and reports fbDidLogout.
  void logout() override;
  // True for "fb" + application id + suffix (any case) with the host
  // "authorize"; the login then finishes with the token "url-token".
  bool handleOpenURL(const std::string& url) override;
  void setSessionReceiver(std::weak_ptr<SocialSessionReceiver> receiver) override;
  std::shared_ptr<SocialSessionReceiver> sessionReceiver() const override;
  void dialog(const std::string& action, const SocialDialogParameters& parameters,
              std::weak_ptr<SocialDialogReceiver> receiver) override;
  void requestWithGraphPath(const std::string& path,
                            const std::map<std::string, std::string>& parameters,
                            SocialGraphCompletion completion) override;

  // The session the next calls see (no report).
  void setSession(std::optional<std::string> token, std::optional<double> expiresAt,
                  std::vector<std::string> permissions = {});
  // The network's answers, to the receiver of the moment.
  void finishLogin(const std::string& token, double expiresAt,
                   std::vector<std::string> permissions = {});
  void failLogin(bool cancelled);
  void extendToken(const std::string& token, double expiresAt);

  const std::string& appId() const { return appId_; }
  const std::string& urlSchemeSuffix() const { return urlSchemeSuffix_; }
  std::vector<Dialog> dialogs() const;
  // The permissions of every authorisation asked, in order.
  std::vector<std::vector<std::string>> authorizations() const;

 private:
  void record(std::string call);
  std::shared_ptr<SocialSessionReceiver> receiver() const;

  const std::string appId_;
  const std::string urlSchemeSuffix_;
  const std::shared_ptr<SocialKitCallLog> log_;
  mutable base::Mutex mutex_;
  std::weak_ptr<SocialSessionReceiver> receiver_ ORV_GUARDED_BY(mutex_);
  std::optional<std::string> token_ ORV_GUARDED_BY(mutex_);
  std::optional<double> expiresAt_ ORV_GUARDED_BY(mutex_);
  std::vector<std::string> permissions_ ORV_GUARDED_BY(mutex_);
  std::vector<Dialog> dialogs_ ORV_GUARDED_BY(mutex_);
  std::vector<std::vector<std::string>> authorizations_ ORV_GUARDED_BY(mutex_);
};

class RecordingSocialNetworkKit final : public SocialNetworkKit {
 public:
  bool available() const override { return true; }
  std::shared_ptr<SocialSession> createSession(
      const std::string& appId, const std::string& urlSchemeSuffix,
      std::weak_ptr<SocialSessionReceiver> receiver) override;
  void publishInstall(const std::string& appId) override;

  // The last session made.
  std::shared_ptr<RecordingSocialSession> session() const;
  std::vector<std::string> calls() const;
  void clearCalls();

 private:
  const std::shared_ptr<SocialKitCallLog> log_ = std::make_shared<SocialKitCallLog>();
  mutable base::Mutex mutex_;
  std::shared_ptr<RecordingSocialSession> session_ ORV_GUARDED_BY(mutex_);
};

}  // namespace device
