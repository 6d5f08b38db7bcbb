/*
 * Keeps the process's installed social-network kit and supplies the fallback used when there is
 * none. The fallback's sessions hold no login state, only a weak receiver. Logins, dialogs and
 * graph requests still get an answer, a failure posted to the main run loop, so callers waiting
 * for an outcome are not left hanging.
 */
#include "platform/device/SocialNetworkKit.h"

#include <utility>

#include <nlohmann/json.hpp>

#include "platform/base/Log.h"
#include "platform/base/Mutex.h"
#include "platform/base/RunLoop.h"

namespace device {

namespace {

constexpr const char* kSocialKitLog = "social kit";

base::Mutex socialKitMutex;
// Null means that the default applies and has not been built yet; installed() fills it in.
std::shared_ptr<SocialNetworkKit> installedSocialKit ORV_GUARDED_BY(socialKitMutex);

// The session of the stand-in: never valid; a login ends at once.
class UnavailableSocialSession final : public SocialSession {
 public:
  explicit UnavailableSocialSession(std::weak_ptr<SocialSessionReceiver> receiver)
      : receiver_(std::move(receiver)) {}

  bool isSessionValid() const override { return false; }
  std::optional<std::string> accessToken() const override { return std::nullopt; }
  std::optional<double> expirationDate() const override { return std::nullopt; }
  std::vector<std::string> permissions() const override { return {}; }
  void restoreAccessToken(const std::string&, double) override {}
  void extendAccessTokenIfNeeded() override {}

  void authorize(const std::vector<std::string>&) override {
    base::logWarning(kSocialKitLog)
        << "the social-network login is " << UnavailableSocialNetworkKit::kNotAvailableText;
    // The receiver is picked when the login is asked for, so one set later does not get this
    // answer. The lock covers only the copy.
    std::weak_ptr<SocialSessionReceiver> receiver;
    {
      base::LockGuard lock(mutex_);
      receiver = receiver_;
    }
    // The weak capture does not prolong the receiver's life: if it is gone when the task runs,
    // nothing is reported. The false argument marks a failure, not a user's cancel.
    base::RunLoop::main().post([receiver] {
      if (const auto held = receiver.lock()) held->fbDidNotLogin(false);
    });
  }

  void logout() override {}
  // False tells the caller that the URL was not taken as a login reply.
  bool handleOpenURL(const std::string&) override { return false; }

  void setSessionReceiver(std::weak_ptr<SocialSessionReceiver> receiver) override {
    base::LockGuard lock(mutex_);
    receiver_ = std::move(receiver);
  }
  std::shared_ptr<SocialSessionReceiver> sessionReceiver() const override {
    base::LockGuard lock(mutex_);
    return receiver_.lock();
  }

  void dialog(const std::string& action, const SocialDialogParameters&,
              std::weak_ptr<SocialDialogReceiver> receiver) override {
    base::logWarning(kSocialKitLog) << "the social network's " << action << " dialog is "
                                    << UnavailableSocialNetworkKit::kNotAvailableText;
    // The failure goes to the receiver given for this dialog, not to the session's own, and is
    // dropped if that receiver is gone.
    base::RunLoop::main().post([receiver = std::move(receiver)] {
      if (const auto held = receiver.lock())
        held->dialogDidFailWithError(UnavailableSocialNetworkKit::kNotAvailableText);
    });
  }

  void requestWithGraphPath(const std::string&, const std::map<std::string, std::string>&,
                            SocialGraphCompletion completion) override {
    if (!completion) return;
    // The reply is a null JSON value with the failed flag set, so a completion should check the
    // flag before reading it.
    base::RunLoop::main().post(
        [completion = std::move(completion)] { completion(nlohmann::json(), true); });
  }

 private:
  mutable base::Mutex mutex_;
  std::weak_ptr<SocialSessionReceiver> receiver_ ORV_GUARDED_BY(mutex_);
};

}  // namespace

std::shared_ptr<SocialNetworkKit> SocialNetworkKit::installed() {
  base::LockGuard lock(socialKitMutex);
  // Built under the lock, so threads that arrive together share one default kit.
  if (!installedSocialKit) installedSocialKit = std::make_shared<UnavailableSocialNetworkKit>();
  return installedSocialKit;
}

void SocialNetworkKit::install(std::shared_ptr<SocialNetworkKit> kit) {
  base::LockGuard lock(socialKitMutex);
  // After a null, the next installed() call builds a fresh default. Callers that already hold the
  // former kit keep using it.
  installedSocialKit = std::move(kit);
}

std::shared_ptr<SocialSession> UnavailableSocialNetworkKit::createSession(
    const std::string&, const std::string&, std::weak_ptr<SocialSessionReceiver> receiver) {
  // Each call gives a separate session; the id and suffix are unused, as no login URL is accepted.
  return std::make_shared<UnavailableSocialSession>(std::move(receiver));
}

void UnavailableSocialNetworkKit::publishInstall(const std::string&) {
  base::logInfo(kSocialKitLog) << "the installation is not reported: the social-network kit is "
                               << kNotAvailableText;
}

}  // namespace device
