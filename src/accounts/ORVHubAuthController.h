#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "accounts/ORVFacebookManager.h"
#include "accounts/ORVHubAuthDelegate.h"
#include "platform/base/Mutex.h"
#include "platform/base/RunLoop.h"

class ORVHubListBackwardCompability;

// Signs a user in to the Hub, creates an account by e-mail, changes the
// account's password and e-mail address, asks for a new verification e-mail
// and runs the social-network login. After every successful login it runs
// the profile synchronisation that turns the device's active Hub user into
// the account that logged in and starts a sync at once.
//
// Every request runs synchronously on the calling thread (never the main
// thread: screens call it from a worker). The log-in and the submissions
// hold the sync controller's lock for their whole length (when one is
// installed), so they never overlap a sync; while one runs the sync policy's
// authenticationProcessIsRunning keeps syncs from starting, and every log-in,
// submission and check clears it again on every way out.
//
// The controller owns one worker thread, joined when it goes: the repeated
// checks of a social-network login run there one second apart, as do the Hub
// log-in that follows the network's session and verifyPrimaryEmailAsync.
// Callbacks come on the thread that ran the request, except
// FBauthenticateFailed, which comes on the main run loop.
//
// Passwords never leave the device as typed: sha1OfPassword.
class ORVHubAuthController : public std::enable_shared_from_this<ORVHubAuthController> {
 public:
  // Login kinds (lastLogin): none, the social network, e-mail.
  static constexpr std::int32_t kLoginNone = 0;
  static constexpr std::int32_t kLoginFacebook = 1;
  static constexpr std::int32_t kLoginEmail = 2;
  // Authentication checks before the next one reports expiry.
  static constexpr std::int32_t kMaxCheckRuns = 90;
  // Time-outs of the login and of a submission, in seconds.
  static constexpr double kLoginTimeout = 20.0;
  static constexpr double kSubmissionTimeout = 25.0;
  // The secret store's keys of the social network's token and its expiry.
  static constexpr const char* kFBAccessTokenKey = "FBAccessTokenKey";
  static constexpr const char* kFBExpirationDateKey = "FBExpirationDateKey";

  // Keeps the social network's token and its expiry (seconds since 1970) in
  // the secret store; what is nothing is left as it is. False when either
  // could not be stored (logged).
  static bool storeSocialSession(const std::optional<std::string>& token,
                                 const std::optional<double>& expiresAt);
  // The stored expiry, nothing when none or unreadable.
  static std::optional<double> storedSocialSessionExpiry();

  static std::shared_ptr<ORVHubAuthController> sharedInstance();
  static void resetSharedInstanceForTesting();
  ~ORVHubAuthController();

  // The SHA-1 digest of the password in 40 lower-case hexadecimal digits,
  // over as many leading UTF-8 bytes as the password has UTF-16 code units
  // (the Hub's accounts were made so).
  static std::string sha1OfPassword(const std::string& password);

  // Logs in with an e-mail and password, a social-network token, or a
  // microblog token and secret (those not used are nothing): 0 success, -5
  // transport failure, else the server's code.
  std::int64_t loginPwdFbtokenTwTwSecret(const std::optional<std::string>& email,
                                         const std::optional<std::string>& pwd,
                                         const std::optional<std::string>& fbtoken,
                                         const std::optional<std::string>& tw,
                                         const std::optional<std::string>& twSecret);
  std::int64_t loginPwdFbtokenTwTwSecretRetried(const std::optional<std::string>& email,
                                                const std::optional<std::string>& pwd,
                                                const std::optional<std::string>& fbtoken,
                                                const std::optional<std::string>& tw,
                                                const std::optional<std::string>& twSecret,
                                                bool retried);
  // The e-mail sign-up; the outcome goes to the delegate.
  void emailAuthPwdUserName(const std::string& email, const std::string& pwd,
                            const std::optional<std::string>& userName);
  // 1 is success.
  std::int64_t changePasswordNewPwd(const std::string& oldPwd, const std::string& newPwd);
  // 0 is success ("recChangeBackend" is posted).
  std::int64_t changePrimaryEmailNewEmailPassword(const std::string& ignored,
                                                  const std::string& newEmail,
                                                  const std::string& password);
  // The submission shared by the sign-up and the credential changes.
  std::int64_t sendAuthRequestToHubIsEmailIsFaceBook(const nlohmann::json& body, bool isEmail,
                                                     bool isFaceBook);
  // One authentication check.
  void checkAuthenticationLoop();
  // The profile synchronisation after a login.
  void profileSync();
  // Starts the social-network login (both arguments are ignored).
  void facebookAForceSwitch(const std::string& ignored, bool aForceSwitch);
  // Logs in to the Hub with the social network's session token.
  void faceBookHubLogin();
  // Asks the social network's manager to log out.
  void facebookLogout();
  // Asks the Hub to send the verification e-mail again.
  void verifyPrimaryEmail();
  void verifyPrimaryEmailAsync();

  bool canceled() const { return canceled_.load(); }
  // Stores the flag and always clears authenticationProcessIsRunning.
  void setCanceled(bool canceled);
  std::shared_ptr<ORVHubAuthDelegate> delegate() const;
  void setDelegate(const std::shared_ptr<ORVHubAuthDelegate>& delegate);
  std::shared_ptr<ORVHubEmailVerification> emailVerifyDelegate() const;
  void setEmailVerifyDelegate(const std::shared_ptr<ORVHubEmailVerification>& delegate);
  std::string emailSend() const;
  void setEmailSend(std::string email);
  std::shared_ptr<ORVHubListBackwardCompability> backwardComp() const;
  void setBackwardComp(std::shared_ptr<ORVHubListBackwardCompability> converter);

  std::int32_t counterLoopCall() const { return counterLoopCall_.load(); }
  bool forceSwitch() const { return forceSwitch_.load(); }
  std::int32_t lastLogin() const { return lastLogin_.load(); }
  bool profileSwitchSend() const { return profileSwitchSend_.load(); }

  // The pause between two authentication checks of a social-network login.
  static constexpr double kCheckPause = 1.0;
  // The message of a refused submission.
  static constexpr const char* kSubmissionFailedText =
      "TODO Authentication failed. Cannot connect to hub.  translate";

  // Tests: sets the number of checks run so far.
  void setCounterLoopCallForTesting(std::int32_t count) { counterLoopCall_.store(count); }
  // Tests: waits until the worker ran what is due now (false after `seconds`).
  bool waitForWorkerForTesting(double seconds = 10.0);

 private:
  class SessionListener;

  ORVHubAuthController();

  std::int64_t login(const std::optional<std::string>& email, const std::optional<std::string>& pwd,
                     const std::optional<std::string>& fbtoken,
                     const std::optional<std::string>& tw,
                     const std::optional<std::string>& twSecret, bool retried);
  std::int64_t submit(const nlohmann::json& body, bool isEmail, bool isFaceBook);
  // Sends profileAlreadyAuth once per login.
  void sendProfileAlreadyAuthOnce();
  // didAuthenticate, when a delegate answers it.
  void reportAuthentication(const ORVHubAuthResult& result);
  // Runs `work` on the controller's worker after `delay` seconds.
  void runOnWorker(double delay, std::function<void()> work);
  void stopWorker();
  std::shared_ptr<ORVFacebookSessionListener> sessionListener();
  void sessionDidLogin();
  void sessionDidNotLogin(bool cancelled);

  std::atomic<bool> canceled_{false};
  std::atomic<std::int32_t> counterLoopCall_{0};
  std::atomic<bool> forceSwitch_{false};
  std::atomic<std::int32_t> lastLogin_{kLoginNone};
  std::atomic<bool> profileSwitchSend_{false};

  mutable base::Mutex mutex_;
  std::weak_ptr<ORVHubAuthDelegate> delegate_ ORV_GUARDED_BY(mutex_);
  std::weak_ptr<ORVHubEmailVerification> emailVerifyDelegate_ ORV_GUARDED_BY(mutex_);
  std::string emailSend_ ORV_GUARDED_BY(mutex_);
  std::shared_ptr<ORVHubListBackwardCompability> backwardComp_ ORV_GUARDED_BY(mutex_);
  std::shared_ptr<ORVFacebookSessionListener> sessionListener_ ORV_GUARDED_BY(mutex_);

  // The one thread that runs the repeated checks of a social-network login,
  // the Hub login after the network's session and the verification request.
  base::Mutex workerMutex_;
  bool workerStopped_ ORV_GUARDED_BY(workerMutex_) = false;
  base::RunLoopThread worker_;
};
