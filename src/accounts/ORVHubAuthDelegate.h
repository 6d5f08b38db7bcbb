#pragma once

#include <cstdint>
#include <string>

class ORVHubResponse;

// What the authentication controller reports of a login or a sign-up.
struct ORVHubAuthResult {
  bool success = false;
  // The system's error text, a fixed text, the server's message, or empty.
  std::string msg{};
  // The social-network login was cancelled by the user.
  bool userCancelled = false;
  // -5 for a transport failure, otherwise the server's code.
  std::int64_t errorCode = 0;
  // The login had already been retried once with a fresh access token.
  bool retried = false;
};

// The argument of profileAlreadyAuth (the controller passes none).
struct ORVHubAuthRequest {
  bool forceProfileSwitch = false;
};

// The screen that listens to logins and sign-ups. The controller sends
// didAuthenticate, FBauthenticateFailed, authenticationExpired and
// profileAlreadyAuth, each only when the delegate answers it; callbacks come
// on the thread that ran the request, except FBauthenticateFailed (main
// thread). Screens move their view work to the main queue themselves.
class ORVHubAuthDelegate {
 public:
  virtual ~ORVHubAuthDelegate() = default;

  virtual void didAuthenticate(const ORVHubAuthResult& result) = 0;
  virtual void FBauthenticateFailed(const ORVHubAuthResult& result) = 0;
  virtual void authenticationExpired() = 0;
  virtual void dialogMessage(const std::string& message) = 0;
  virtual void profileAlreadyAuth(const ORVHubAuthRequest* request) = 0;
  virtual void hideProgressBar() = 0;
  virtual void showProgressBar() = 0;

  // Whether the delegate answers that callback; the controller asks before
  // it sends one. Every callback is answered unless a screen says otherwise.
  virtual bool answersDidAuthenticate() const { return true; }
  virtual bool answersFBauthenticateFailed() const { return true; }
  virtual bool answersAuthenticationExpired() const { return true; }
  virtual bool answersDialogMessage() const { return true; }
  virtual bool answersProfileAlreadyAuth() const { return true; }
};

// The screen that asked for a new verification e-mail.
class ORVHubEmailVerification {
 public:
  virtual ~ORVHubEmailVerification() = default;
  virtual void primaryEmailVerified(const ORVHubResponse& response) = 0;
};
