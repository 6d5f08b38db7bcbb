/*
 * Signs a user up or logs one in with a password from standard input, then prints the outcome and
 * the active user. The store, the account services, the maps and the sync controller are set up
 * before the request, so the work it starts finds them in place. A sign-up reports through the
 * delegate, a log-in through its return code. Sync is stopped and the global queues are drained
 * before the active user is read, so the printed state includes that work.
 */
#include "orvane-hub/Accounts.h"

#include <cstdint>
#include <cstdio>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>
#include <termios.h>
#include <unistd.h>

#include "accounts/ORVHubAuthController.h"
#include "accounts/ORVHubReportAbuseController.h"
#include "accounts/ORVHubUserProfileController.h"
#include "app/ORVProgramServices.h"
#include "common/InstalledMaps.h"
#include "hub/ORVHubAccountServices.h"
#include "hub/ORVHubObjectController.h"
#include "hub/ORVHubResponse.h"
#include "hub/ORVHubSyncPolicyController.h"
#include "hub/ORVHubUser.h"
#include "hub/sync/ORVHubChangeSetRecords.h"
#include "hub/sync/ORVHubController.h"
#include "hub/sync/ORVHubFacadeNeighbours.h"
#include "hub/sync/ORVHubUnsyncedRows.h"
#include "orvane-hub/ToolSync.h"
#include "platform/base/Mutex.h"
#include "platform/base/SerialQueue.h"
#include "platform/net/DownloadTask.h"
#include "platform/net/HttpClient.h"

namespace orvhubtool {
namespace {

// The body of a request as printed: the password digests masked.
std::string maskedBody(const std::string& body) {
  if (body.empty()) return {};
  // With exceptions switched off, a body that is not JSON comes back as discarded; only its size
  // is then shown, never its text.
  auto json = nlohmann::json::parse(body, nullptr, false);
  if (json.is_discarded()) return "(" + std::to_string(body.size()) + " bytes)";
  if (json.is_object()) {
    for (const char* key : {"password", "oldPassword"}) {
      // The test keeps operator[] from adding a key the request did not have. Only the top level
      // of an object is looked at.
      if (json.contains(key)) json[key] = "********";
    }
  }
  return json.dump();
}

// The profile requests the data facade makes, sent to the Hub.
class ToolAccountServices final : public ORVHubAccountServices {
 public:
  ORVHubUserResponse getUserProfile() override {
    return ORVHubUserProfileController::getUserProfile();
  }
  ORVHubResponse updateProfile(ORVHubUser& user) override {
    return ORVHubUserProfileController::updateProfile(user);
  }
};

// Hears the outcome of a sign-up or log-in.
class ToolAuthDelegate final : public ORVHubAuthDelegate {
 public:
  void didAuthenticate(const ORVHubAuthResult& result) override {
    // Callbacks and getters take the same mutex, so a result reported from another thread is read
    // whole.
    base::LockGuard lock(mutex_);
    reported_ = result;
  }
  void FBauthenticateFailed(const ORVHubAuthResult&) override {}
  void authenticationExpired() override {}
  void dialogMessage(const std::string&) override {}
  void profileAlreadyAuth(const ORVHubAuthRequest*) override {
    base::LockGuard lock(mutex_);
    otherAccount_ = true;
  }
  void hideProgressBar() override {}
  void showProgressBar() override {}

  // Returns a copy, which the caller can inspect after the lock is released.
  std::optional<ORVHubAuthResult> reported() const {
    base::LockGuard lock(mutex_);
    return reported_;
  }
  bool otherAccount() const {
    base::LockGuard lock(mutex_);
    return otherAccount_;
  }

 private:
  mutable base::Mutex mutex_;
  std::optional<ORVHubAuthResult> reported_ ORV_GUARDED_BY(mutex_);
  bool otherAccount_ ORV_GUARDED_BY(mutex_) = false;
};

std::string number(const std::optional<std::int64_t>& value) {
  return value ? std::to_string(*value) : "-";
}

std::string text(const std::optional<std::string>& value) {
  return value ? "\"" + *value + "\"" : "-";
}

}  // namespace

bool isAccountsCommand(const std::vector<std::string>& words) {
  return !words.empty() && (words[0] == "signup" || words[0] == "login");
}

bool accountsCommandWellFormed(const std::vector<std::string>& words, const base::CommandLine&) {
  // The counts include the command word: signup EMAIL NAME is 3, login EMAIL is 2.
  if (words[0] == "signup") return words.size() == 3;
  return words.size() == 2;
}

namespace {

// One line of standard input; typed on a terminal, it is not echoed.
bool readPassword(std::string& password) {
  // Piped input has no echo to switch off and gets no prompt.
  if (!isatty(STDIN_FILENO)) return static_cast<bool>(std::getline(std::cin, password));
  termios saved{};
  // The saved settings are restored below only if they could be read here; otherwise the terminal
  // is left as it is and the line is still read.
  const bool quiet = tcgetattr(STDIN_FILENO, &saved) == 0;
  if (quiet) {
    termios silent = saved;
    silent.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    // TCSAFLUSH also discards input not yet read, so keys typed before the prompt do not become
    // part of the password.
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &silent);
  }
  // Prompt and line break go to standard error, which keeps standard output for the result.
  std::fprintf(stderr, "password: ");
  const bool read = static_cast<bool>(std::getline(std::cin, password));
  if (quiet) tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
  // The Enter key was not echoed either, so the line is ended here.
  std::fprintf(stderr, "\n");
  return read;
}

}  // namespace

int runAccountsCommand(const std::vector<std::string>& words, const base::CommandLine&) {
  std::string password;
  // Reading fails only when input ends before any character; an empty line counts as read and
  // gives an empty password.
  if (!readPassword(password)) {
    std::fprintf(stderr, "orvane-hub: %s needs the password on standard input\n", words[0].c_str());
    return 2;
  }
  // getline removes only the line feed, so "secret\r" from input with CRLF endings becomes
  // "secret".
  if (!password.empty() && password.back() == '\r') password.pop_back();

  ORVProgramServices::installHubStore();
  ORVHubAccountServices::install(std::make_shared<ToolAccountServices>());
  // Returning here needs no shutdown, as the sync controller is not started yet.
  if (!orvtools::openInstalledMaps("orvane-hub")) return 1;
  // The sync the profile synchronisation starts runs on this controller,
  // which is joined before the user is printed.
  auto controller = startToolSyncController(maskedBody);

  auto delegate = std::make_shared<ToolAuthDelegate>();
  const auto auth = ORVHubAuthController::sharedInstance();
  // Set before the request, because a sign-up's result is taken from this object alone.
  auth->setDelegate(delegate);
  bool done = false;
  std::string outcome;
  if (words[0] == "signup") {
    // As the sign-up screen: the account is checked once the Hub took it.
    auth->emailAuthPwdUserName(words[1], password, words[2]);
    // With no report, `done` stays false and, unless another account was found, the printed line
    // is just "signup: failed" without a reason.
    const auto reported = delegate->reported();
    done = reported && reported->success;
    // Another account takes precedence over an error code when both were reported.
    if (delegate->otherAccount()) {
      outcome = "the address belongs to another account";
    } else if (reported && !reported->success) {
      outcome = "code " + std::to_string(reported->errorCode);
    }
  } else {
    // The returned code decides, 0 being success; the delegate is not consulted for a log-in.
    const std::int64_t code = auth->loginPwdFbtokenTwTwSecret(words[1], password, std::nullopt,
                                                              std::nullopt, std::nullopt);
    done = code == 0;
    if (!done) outcome = "code " + std::to_string(code);
  }
  password.assign(password.size(), '\0');
  auth->setDelegate(nullptr);

  // The order matters: the controller stops before it is no longer shared, and the HTTP client is
  // removed only after the queues are drained, so queued work can still use it.
  controller->stop();
  ORVHubController::setSharedInstance(nullptr);
  base::drainGlobalQueues();
  ORVHubObjectController::setHttpClient(nullptr);

  std::printf("%s: %s%s%s\n", words[0].c_str(), done ? "done" : "failed",
              outcome.empty() ? "" : ", ", outcome.c_str());
  // Printed after a failure too, so the line shows whichever user is active by then.
  if (const auto user = ORVHubObjectController::sharedInstance()->activeUser()) {
    std::printf("active user: local id %s, Hub id %s, name %s, state %d%s\n",
                number(user->id()).c_str(), number(user->hubID()).c_str(),
                text(user->name()).c_str(), user->currentState(),
                user->mainUser() ? ", self user" : "");
  }
  return done ? 0 : 1;
}

}  // namespace orvhubtool
