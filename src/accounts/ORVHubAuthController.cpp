// Placeholder of the authentication controller; E2 replaces this file.
#include "accounts/ORVHubAuthController.h"

#include <nlohmann/json.hpp>

#include "userdata/ORVHubListBackwardCompability.h"

namespace {
base::Mutex instanceMutex;
std::shared_ptr<ORVHubAuthController> instance ORV_GUARDED_BY(instanceMutex);
}  // namespace

ORVHubAuthController::ORVHubAuthController() = default;
ORVHubAuthController::~ORVHubAuthController() = default;

std::shared_ptr<ORVHubAuthController> ORVHubAuthController::sharedInstance() {
  base::LockGuard lock(instanceMutex);
  if (!instance) instance.reset(new ORVHubAuthController());
  return instance;
}

void ORVHubAuthController::resetSharedInstanceForTesting() {
  base::LockGuard lock(instanceMutex);
  instance.reset();
}

std::string ORVHubAuthController::sha1OfPassword(const std::string&) {
  return {};
}

std::int64_t ORVHubAuthController::loginPwdFbtokenTwTwSecret(
    const std::optional<std::string>& email, const std::optional<std::string>& pwd,
    const std::optional<std::string>& fbtoken, const std::optional<std::string>& tw,
    const std::optional<std::string>& twSecret) {
  return loginPwdFbtokenTwTwSecretRetried(email, pwd, fbtoken, tw, twSecret, false);
}

std::int64_t ORVHubAuthController::loginPwdFbtokenTwTwSecretRetried(
    const std::optional<std::string>&, const std::optional<std::string>&,
    const std::optional<std::string>&, const std::optional<std::string>&,
    const std::optional<std::string>&, bool) {
  return -5;
}

void ORVHubAuthController::emailAuthPwdUserName(const std::string&, const std::string&,
                                                const std::optional<std::string>&) {}
std::int64_t ORVHubAuthController::changePasswordNewPwd(const std::string&, const std::string&) {
  return -5;
}
std::int64_t ORVHubAuthController::changePrimaryEmailNewEmailPassword(const std::string&,
                                                                      const std::string&,
                                                                      const std::string&) {
  return -5;
}
std::int64_t ORVHubAuthController::sendAuthRequestToHubIsEmailIsFaceBook(const nlohmann::json&,
                                                                         bool, bool) {
  return -5;
}
void ORVHubAuthController::checkAuthenticationLoop() {}
void ORVHubAuthController::profileSync() {}
void ORVHubAuthController::facebookAForceSwitch(const std::string&, bool) {}
void ORVHubAuthController::faceBookHubLogin() {}
void ORVHubAuthController::facebookLogout() {}
void ORVHubAuthController::verifyPrimaryEmail() {}
void ORVHubAuthController::verifyPrimaryEmailAsync() {}
void ORVHubAuthController::setCanceled(bool canceled) {
  canceled_.store(canceled);
}

std::shared_ptr<ORVHubAuthDelegate> ORVHubAuthController::delegate() const {
  base::LockGuard lock(mutex_);
  return delegate_.lock();
}
void ORVHubAuthController::setDelegate(const std::shared_ptr<ORVHubAuthDelegate>& delegate) {
  base::LockGuard lock(mutex_);
  delegate_ = delegate;
}
std::shared_ptr<ORVHubEmailVerification> ORVHubAuthController::emailVerifyDelegate() const {
  base::LockGuard lock(mutex_);
  return emailVerifyDelegate_.lock();
}
void ORVHubAuthController::setEmailVerifyDelegate(
    const std::shared_ptr<ORVHubEmailVerification>& delegate) {
  base::LockGuard lock(mutex_);
  emailVerifyDelegate_ = delegate;
}
std::string ORVHubAuthController::emailSend() const {
  base::LockGuard lock(mutex_);
  return emailSend_;
}
void ORVHubAuthController::setEmailSend(std::string email) {
  base::LockGuard lock(mutex_);
  emailSend_ = std::move(email);
}
std::shared_ptr<ORVHubListBackwardCompability> ORVHubAuthController::backwardComp() const {
  base::LockGuard lock(mutex_);
  return backwardComp_;
}
void ORVHubAuthController::setBackwardComp(
    std::shared_ptr<ORVHubListBackwardCompability> converter) {
  base::LockGuard lock(mutex_);
  backwardComp_ = std::move(converter);
}
