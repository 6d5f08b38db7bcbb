/*
 * Logs users in to the Hub, submits account changes and polls until the Hub confirms a login.
 * Requests block the calling thread; the social network's session callbacks and the repeated
 * checks hand their work to a private worker. Logins and submissions run under the sync lock and
 * mark authentication as running, which keeps syncs off, and a success leads to `profileSync`,
 * which refreshes the profile and starts a sync. Outcomes reach a weakly held delegate. Atomic
 * fields carry the state of an attempt from the entry points to the later checks, so they have to
 * be set before the request goes out.
 */
#include "accounts/ORVHubAuthController.h"

#include <atomic>
#include <cstdio>
#include <utility>

#include <nlohmann/json.hpp>

#include "accounts/ORVHubUserProfileController.h"
#include "hub/ORVHubObject.h"
#include "hub/ORVHubObjectController.h"
#include "hub/ORVHubPersistController.h"
#include "hub/ORVHubResponse.h"
#include "hub/ORVHubSyncPolicyController.h"
#include "hub/ORVHubUser.h"
#include "hub/OrvHubCommunicationModel.h"
#include "hub/sync/ORVHubController.h"
#include "platform/base/Log.h"
#include "platform/base/NotificationCenter.h"
#include "platform/crypto/Digest.h"
#include "platform/crypto/SecretStore.h"
#include "platform/net/Http.h"
#include "platform/net/HttpClient.h"
#include "shell/ORVDeviceInformationSingleton.h"
#include "userdata/ORVHubListBackwardCompability.h"
#include "userdata/ORVHubListService.h"

namespace {

constexpr const char* kLog = "accounts";
constexpr const char* kCheckKey = "ORVHubAuthController.check";

base::Mutex instanceMutex;
std::shared_ptr<ORVHubAuthController> instance ORV_GUARDED_BY(instanceMutex);

std::shared_ptr<ORVHubSyncPolicyController> policy() {
  return ORVHubSyncPolicyController::sharedInstance();
}

// Marks a login, submission or check as running while it lives and clears
// the mark on every way out, so that syncs are never kept off by one that
// ended.
class AuthenticationRunning {
 public:
  // With `set` false the guard does not raise the mark and just clears it at the end, which is
  // what a check needs.
  explicit AuthenticationRunning(bool set) {
    if (set) policy()->setAuthenticationProcessIsRunning(true);
  }
  // The mark is one flag and not a count: when a guard ends inside another one's lifetime, the
  // mark is cleared for both.
  ~AuthenticationRunning() { policy()->setAuthenticationProcessIsRunning(false); }
  AuthenticationRunning(const AuthenticationRunning&) = delete;
  AuthenticationRunning& operator=(const AuthenticationRunning&) = delete;
};

// Runs `work` under the sync controller's lock when one is installed.
template <class Work>
auto underSyncLock(Work&& work) -> decltype(work()) {
  // `result` is default-constructed and then assigned, so `work` has to return a value; a void
  // callable does not compile. Without a controller the work runs directly, with no lock.
  const auto controller = ORVHubController::sharedInstance();
  if (!controller) return work();
  decltype(work()) result{};
  controller->withSyncLock([&] { result = work(); });
  return result;
}

// A Hub request as ORVHubObjectController::sendRequest runs it, telling in
// addition whether it failed by the client's time-out.
ORVHubResponse send(const net::HttpRequest& request, bool* timedOut = nullptr) {
  // An empty address ends as a transport failure without any network traffic, so callers handle it
  // like a lost connection. `timedOut` then keeps the value that the caller gave it.
  if (request.url.empty()) return ORVHubResponse::transportFailure("no usable Hub address");
  // The text after the first '?' goes along to the reply parser: "a=1" for an address ending in
  // "/p?a=1", and nothing when there is no query.
  const auto mark = request.url.find('?');
  const std::string query = mark == std::string::npos ? "" : request.url.substr(mark + 1);
  net::HttpRequest staying = request;
  // Redirects are not followed, so a 3xx reply comes back as the answer itself.
  staying.followRedirects = false;
  const net::HttpResponse reply = ORVHubObjectController::httpClient()->send(staying);
  if (timedOut) *timedOut = reply.error && reply.error->code == net::ErrorCode::TimedOut;
  return ORVHubResponse::fromReply(reply, {}, query);
}

net::HttpRequest postRequest(const std::string& path, const nlohmann::json& body,
                             std::optional<double> timeout) {
  // Without a `timeout` the request keeps the one that `createPostRequest` gave it.
  net::HttpRequest request = ORVHubObjectController::createPostRequest(
      OrvHubCommunicationModel::sharedInstance()->urlForPath(path));
  if (timeout) request.timeoutSeconds = *timeout;
  request.body = body.dump();
  return request;
}

// Separates "no answer from the Hub" from a refusal. Callers test this first, because
// `refusalCode` would pass the transport code on as if the server had sent it.
bool isTransportFailure(const ORVHubResponse& response) {
  return response.errorCode() == ORVHubResponse::kTransportErrorCode;
}

// The server's code of a refusal; a reply without one (not the Hub's
// envelope) counts as a refusal without a known code.
constexpr std::int64_t kUnknownRefusal = -1;
std::int64_t refusalCode(const ORVHubResponse& response) {
  return response.errorCode().value_or(kUnknownRefusal);
}

std::string language() {
  return ORVDeviceInformationSingleton::getSupportedLanguageString();
}

}  // namespace

// Hears the social network's session for the controller, which is a shared
// singleton; holds it weakly.
class ORVHubAuthController::SessionListener final : public ORVFacebookSessionListener {
 public:
  // The controller owns this listener through `sessionListener_`, so a strong pointer back would
  // keep both alive for good. Each callback locks the pointer for its own duration and does
  // nothing once the controller is gone.
  explicit SessionListener(std::weak_ptr<ORVHubAuthController> controller)
      : controller_(std::move(controller)) {}
  void fbDidLogin() override {
    if (const auto controller = controller_.lock()) controller->sessionDidLogin();
  }
  void fbDidNotLogin(bool cancelled) override {
    if (const auto controller = controller_.lock()) controller->sessionDidNotLogin(cancelled);
  }

 private:
  std::weak_ptr<ORVHubAuthController> controller_;
};

ORVHubAuthController::ORVHubAuthController() : worker_("orvane authentication worker") {}

ORVHubAuthController::~ORVHubAuthController() {
  stopWorker();
}

// Creates the controller on first use. It is held by a shared pointer from the start, which
// `weak_from_this` relies on in the worker and listener code.
std::shared_ptr<ORVHubAuthController> ORVHubAuthController::sharedInstance() {
  base::LockGuard lock(instanceMutex);
  if (!instance) instance.reset(new ORVHubAuthController());
  return instance;
}

void ORVHubAuthController::resetSharedInstanceForTesting() {
  // The instance is taken out under the lock and stopped outside it, so other threads can call
  // `sharedInstance` meanwhile and get a new controller. Holders of the old one keep a controller
  // whose worker takes no more work.
  std::shared_ptr<ORVHubAuthController> dropped;
  {
    base::LockGuard lock(instanceMutex);
    dropped = std::move(instance);
  }
  if (dropped) dropped->stopWorker();
}

// --- The worker --------------------------------------------------------------------------------

void ORVHubAuthController::runOnWorker(double delay, std::function<void()> work) {
  // Starts the worker on demand, so a controller that never needs it has no running worker. Work
  // handed over after `stopWorker` is dropped silently. Delayed work is filed under `kCheckKey`,
  // which lets `stopWorker` cancel it; work without a delay is simply queued.
  base::LockGuard lock(workerMutex_);
  if (workerStopped_) return;
  worker_.start();
  if (delay > 0) {
    worker_.loop().performAfter(kCheckKey, delay, std::move(work));
  } else {
    worker_.loop().post(std::move(work));
  }
}

void ORVHubAuthController::stopWorker() {
  {
    // Setting the flag and cancelling the delayed check happen under one lock, so `runOnWorker`
    // cannot slip a new check in between. The worker itself is stopped after the lock is released,
    // because work still running there may call `runOnWorker`, which needs the same mutex.
    base::LockGuard lock(workerMutex_);
    workerStopped_ = true;
    worker_.loop().cancelPerforms(kCheckKey);
  }
  worker_.stop();
}

bool ORVHubAuthController::waitForWorkerForTesting(double seconds) {
  // Queues a marker behind the work already posted and turns the main loop until the marker has
  // run, so callbacks posted to the main loop are served too. Delayed checks are not waited for.
  // The flag is shared because the marker may still run after the wait has timed out.
  auto done = std::make_shared<std::atomic<bool>>(false);
  runOnWorker(0, [done] { done->store(true); });
  return base::RunLoop::main().runUntil([&] { return done->load(); }, seconds);
}

// --- The password digest -----------------------------------------------------------------------

std::string ORVHubAuthController::sha1OfPassword(const std::string& password) {
  // The Hub's accounts were made with a digest over as many leading UTF-8
  // bytes as the password has UTF-16 code units; it must stay bit-exact.
  std::size_t units = 0;
  // Counts UTF-16 units from the lead bytes. Plain ASCII has as many units as bytes and is hashed
  // whole. "pässword" has 9 bytes but 8 units, so its last byte, the "d", is left out. The cut may
  // also fall inside a character: two letters and an emoji are 6 bytes and 4 units, which keeps
  // half of the emoji.
  for (const unsigned char byte : password) {
    if ((byte & 0xC0) == 0x80) continue;  // a continuation byte
    units += byte >= 0xF0 ? 2 : 1;        // outside the basic plane: a surrogate pair
  }
  // Malformed text can count more units than bytes: a lone 0xF0 gives 2 units for 1 byte. The
  // smaller number is taken.
  const std::size_t kept = units < password.size() ? units : password.size();
  return crypto::toHex(crypto::sha1(std::string_view(password).substr(0, kept)));
}

// --- Log-in
// ---------------------------------------------------------------------------------------

std::int64_t ORVHubAuthController::loginPwdFbtokenTwTwSecret(
    const std::optional<std::string>& email, const std::optional<std::string>& pwd,
    const std::optional<std::string>& fbtoken, const std::optional<std::string>& tw,
    const std::optional<std::string>& twSecret) {
  return loginPwdFbtokenTwTwSecretRetried(email, pwd, fbtoken, tw, twSecret, false);
}

std::int64_t ORVHubAuthController::loginPwdFbtokenTwTwSecretRetried(
    const std::optional<std::string>& email, const std::optional<std::string>& pwd,
    const std::optional<std::string>& fbtoken, const std::optional<std::string>& tw,
    const std::optional<std::string>& twSecret, bool retried) {
  // The lock is taken here, once. `login` repeats itself directly when it retries, so both
  // attempts run under the same hold.
  return underSyncLock([&] { return login(email, pwd, fbtoken, tw, twSecret, retried); });
}

std::int64_t ORVHubAuthController::login(const std::optional<std::string>& email,
                                         const std::optional<std::string>& pwd,
                                         const std::optional<std::string>& fbtoken,
                                         const std::optional<std::string>& tw,
                                         const std::optional<std::string>& twSecret, bool retried) {
  AuthenticationRunning running(true);
  policy()->resetTimeStamp();

  nlohmann::json body = nlohmann::json::object();
  // One kind of credential is sent, chosen in this order: e-mail, the network's token, the
  // microblog's token. The password travels as its digest, and an e-mail without a password sends
  // the digest of an empty one.
  if (email) {
    body["email"] = *email;
    body["password"] = sha1OfPassword(pwd.value_or(""));
  } else if (fbtoken) {
    body["facebookAccessToken"] = *fbtoken;
  } else if (tw) {
    body["twitterAccessToken"] = *tw;
    body["twitterSecret"] = twSecret.value_or("");
  }
  bool timedOut = false;
  const ORVHubResponse response =
      send(postRequest("user/profile/login", body, kLoginTimeout), &timedOut);

  if (isTransportFailure(response)) {
    // Cleared ahead of the guard, so that the mark is already off when the listener hears of the
    // failure.
    policy()->setAuthenticationProcessIsRunning(false);
    const auto listener = delegate();
    if (listener && listener->answersDidAuthenticate()) {
      listener->didAuthenticate({.success = false,
                                 .msg = response.msg().value_or(""),
                                 .errorCode = ORVHubResponse::kTransportErrorCode,
                                 .retried = retried});
      // The Hub may have taken the login before the answer was lost.
      if (timedOut) profileSync();
    }
    return ORVHubResponse::kTransportErrorCode;
  }

  if (response.success()) {
    // The Hub's id is taken over when the token was what logged in, which is not so if an e-mail
    // came along with it. This comes before `profileSync`, which works on the active user.
    if (fbtoken && !email) {
      if (const auto user = ORVHubObjectController::sharedInstance()->activeUser();
          user && response.whoAmI()) {
        user->setHubID(response.whoAmI());
      }
    }
    // The sync comes before the report, so the listener is told once the profile calls have
    // returned.
    profileSync();
    reportAuthentication({.success = true, .retried = retried});
    return 0;
  }

  const std::int64_t code = refusalCode(response);
  if (code == 1) {
    // The Hub no longer knows the access token: a fresh one, and one more try.
    OrvHubCommunicationModel::sharedInstance()->removeAllKeys();
    // One retry at most: if the second attempt is refused with code 1 as well, the keys are
    // removed again and the refusal is reported with `retried` set. This calls `login` and not the
    // public method, since the sync lock is already held.
    if (!retried) return login(email, pwd, fbtoken, tw, twSecret, true);
  }
  reportAuthentication({.success = false, .errorCode = code, .retried = retried});
  return code;
}

// --- Submissions
// ----------------------------------------------------------------------------------

std::int64_t ORVHubAuthController::sendAuthRequestToHubIsEmailIsFaceBook(const nlohmann::json& body,
                                                                         bool isEmail,
                                                                         bool isFaceBook) {
  // For callers that do not hold the sync lock yet; `emailAuthPwdUserName` already has it and
  // calls `submit` itself.
  return underSyncLock([&] { return submit(body, isEmail, isFaceBook); });
}

std::int64_t ORVHubAuthController::submit(const nlohmann::json& body, bool isEmail,
                                          bool isFaceBook) {
  // The result tells the caller how it went: 0 for an accepted e-mail or social-network
  // submission, 1 for any other accepted one, the server's code for 14, 5 and 20, -1 for other
  // refusals, and the transport code when no answer came.
  AuthenticationRunning running(true);
  const ORVHubResponse response = send(postRequest("user/profile", body, kSubmissionTimeout));

  if (isTransportFailure(response)) {
    reportAuthentication({.success = false,
                          .msg = response.msg().value_or(""),
                          .errorCode = ORVHubResponse::kTransportErrorCode});
    return ORVHubResponse::kTransportErrorCode;
  }

  if (response.success()) {
    if (isEmail) {
      const auto listener = delegate();
      // The first check runs right here, on the caller's thread and before the sync, and only for
      // a listener that answers dialog messages.
      if (listener && listener->answersDialogMessage()) checkAuthenticationLoop();
      profileSync();
      return 0;
    }
    if (isFaceBook) {
      if (const auto user = ORVHubObjectController::sharedInstance()->activeUser();
          user && response.whoAmI()) {
        user->setHubID(response.whoAmI());
      }
      profileSync();
      return 0;
    }
    // Neither flag was set, as for a password change. Here 1 means accepted and must not be mixed
    // up with the server's refusal code 1, which ends as -1 below.
    return 1;
  }

  const std::int64_t code = refusalCode(response);
  switch (code) {
    case 14:  // the old password is wrong: the caller tells the user
      return 14;
    case 5:
      // For the social network, code 5 makes the next successful check take over the profile that
      // the Hub reports. Otherwise the listener is told and decides.
      if (isFaceBook) {
        forceSwitch_.store(true);
      } else {
        sendProfileAlreadyAuthOnce();
      }
      return 5;
    case 20:
      sendProfileAlreadyAuthOnce();
      return 20;
    default:
      // The listener gets the server's code, while the caller sees -1 for all of these refusals.
      reportAuthentication({.success = false, .msg = kSubmissionFailedText, .errorCode = code});
      return -1;
  }
}

void ORVHubAuthController::sendProfileAlreadyAuthOnce() {
  const auto listener = delegate();
  // Tells the listener once per attempt. The flag is set only when a listener really takes the
  // message, so without one the notice is still due. A new e-mail or social-network attempt clears
  // the flag.
  if (!listener || profileSwitchSend_.load() || !listener->answersProfileAlreadyAuth()) return;
  profileSwitchSend_.store(true);
  listener->profileAlreadyAuth(nullptr);
}

void ORVHubAuthController::reportAuthentication(const ORVHubAuthResult& result) {
  const auto listener = delegate();
  if (listener && listener->answersDidAuthenticate()) listener->didAuthenticate(result);
}

void ORVHubAuthController::emailAuthPwdUserName(const std::string& email, const std::string& pwd,
                                                const std::optional<std::string>& userName) {
  underSyncLock([&] {
    // Clears what an earlier attempt left behind; a leftover forced switch would make the check
    // replace the active user's data.
    profileSwitchSend_.store(false);
    forceSwitch_.store(false);
    // Kept for `checkAuthenticationLoop`, which writes this address into the user once the Hub has
    // answered.
    setEmailSend(email);
    if (userName) {
      const auto facade = ORVHubObjectController::sharedInstance();
      if (const auto user = facade->activeUser()) {
        user->setName(*userName);
        facade->updateActiveProfile();
      }
    }
    setCanceled(false);
    // Has to be set before `submit`, which may run the first check at once, and that check picks
    // its path by this kind.
    lastLogin_.store(kLoginEmail);

    nlohmann::json body = nlohmann::json::object();
    body["email"] = email;
    body["password"] = sha1OfPassword(pwd);
    // A user name adds the fields of a new registration; without one, the address and the digest
    // are all that is sent.
    if (userName) {
      body["name"] = *userName;
      body["language"] = language();
      body["orvaneMsgNr"] = 1;
      body["switchuser"] = false;
    }
    const std::int64_t result = submit(body, true, false);
    if (result == 0) {
      setCanceled(false);
      // A check made inside `submit` has already been counted. Starting from 0 again gives the
      // checks that follow the full number of runs.
      counterLoopCall_.store(0);
    }
    // The value is not used by this method, but `underSyncLock` needs one to return.
    return result;
  });
}

std::int64_t ORVHubAuthController::changePasswordNewPwd(const std::string& oldPwd,
                                                        const std::string& newPwd) {
  const nlohmann::json body = {{"password", sha1OfPassword(newPwd)},
                               {"oldPassword", sha1OfPassword(oldPwd)}};
  // With both flags false an accepted change returns 1, not 0; 14 says that the old password was
  // wrong.
  const std::int64_t result = sendAuthRequestToHubIsEmailIsFaceBook(body, false, false);
  policy()->setAuthenticationProcessIsRunning(false);
  return result;
}

std::int64_t ORVHubAuthController::changePrimaryEmailNewEmailPassword(const std::string&,
                                                                      const std::string& newEmail,
                                                                      const std::string& password) {
  // No callback reaches a screen: the caller reads the result.
  setDelegate(nullptr);
  const nlohmann::json body = {{"email", newEmail},
                               {"password", sha1OfPassword(password)},
                               {"language", language()},
                               {"orvaneMsgNr", 1}};
  // Sent as an e-mail submission, so 0 means accepted. Since the delegate was removed, `submit`
  // skips the check and its reports go nowhere; the delegate stays unset afterwards.
  const std::int64_t result = sendAuthRequestToHubIsEmailIsFaceBook(body, true, false);
  if (result == 0) base::NotificationCenter::defaultCenter().post("recChangeBackend");
  policy()->setAuthenticationProcessIsRunning(false);
  return result;
}

// --- The authentication check -------------------------------------------------------------------

void ORVHubAuthController::checkAuthenticationLoop() {
  AuthenticationRunning running(false);
  if (canceled_.load()) return;
  // `fetch_add` returns the count before this run. If the limit were 3, the runs that take 0, 1
  // and 2 would ask the Hub and the one that takes 3 would report the expiry. A cancelled attempt
  // leaves above without being counted.
  const std::int32_t taken = counterLoopCall_.fetch_add(1);
  if (taken >= kMaxCheckRuns) {
    const auto listener = delegate();
    if (listener && listener->answersAuthenticationExpired()) listener->authenticationExpired();
    return;
  }

  const ORVHubResponse response = send(ORVHubObjectController::createGetRequest(
      OrvHubCommunicationModel::sharedInstance()->urlForPath("user/profile/" + language())));
  const nlohmann::json& values = response.hubResponseObject();
  std::int64_t authenticated = 0;
  // A reply that is no object, lacks the field or holds something other than a number counts as
  // not authenticated.
  if (values.is_object()) {
    if (const auto found = values.find("authenticated"); found != values.end()) {
      authenticated = ORVHubObject::cNumber(*found).value_or(0);
    }
  }

  const std::int32_t kind = lastLogin_.load();
  // A confirmed account is reported for every kind of login. Unconfirmed, a social-network login
  // asks again later and reports nothing yet, an e-mail login is reported anyway, and other kinds
  // go straight to the sync test at the end.
  bool report = response.success() && authenticated > 0;
  if (!report) {
    if (kind == kLoginFacebook) {
      // The network's login is not through on the Hub yet: ask again in a
      // moment, on the controller's worker.
      std::weak_ptr<ORVHubAuthController> self = weak_from_this();
      // Each run schedules the next, so the polling ends with a confirmation, a cancel, the run
      // limit or a stopped worker. The weak pointer keeps a waiting check from holding the
      // controller alive.
      runOnWorker(kCheckPause, [self] {
        if (const auto controller = self.lock()) controller->checkAuthenticationLoop();
      });
      return;
    }
    report = kind == kLoginEmail;
  }

  const auto listener = delegate();
  if (report && listener && listener->answersDidAuthenticate()) {
    if (!response.success()) {
      // A check that failed says nothing about the account: the user stays.
      listener->didAuthenticate({.success = false,
                                 .msg = response.msg().value_or(""),
                                 .errorCode = response.errorCode().value_or(kUnknownRefusal)});
    } else {
      // For an e-mail login a successful reply is enough to get here, even with `authenticated` at
      // 0.
      const auto facade = ORVHubObjectController::sharedInstance();
      const auto user = facade->activeUser();
      const ORVHubAuthResult result{.success = true, .errorCode = 0};
      if (user) {
        user->setLastLogin(kind);
        if (response.whoAmI()) user->setHubID(response.whoAmI());
      }
      const auto hub = ORVHubPersistController::sharedInstance();
      // A forced switch turns the active user into the account that the Hub reported, by copying
      // the reply's values into it. Without it the user keeps its own data and gains just the
      // details of the login.
      if (forceSwitch_.load()) {
        if (user) {
          user->changeCurrentStateToUnchanged();
          user->changeUserToExistingUser();
          ORVHubUserProfileController::setUserValuesValuesWhoAmI(*user, values, response.whoAmI());
          if (kind == kLoginEmail) {
            // Written after the reply's values, so the address used for this login wins over one
            // in the reply.
            user->setEmail(emailSend());
            user->setAuthenticated(2);
          }
          // The user is stored before the listener hears of the success and before `profileSync`
          // starts from the active user.
          hub->persist(*user);
        }
        listener->didAuthenticate(result);
        policy()->resetTimeStamp();
        facade->updateFollowStat();
        profileSync();
      } else {
        if (user && kind == kLoginEmail) {
          user->setEmail(emailSend());
          user->setAuthenticated(2);
          hub->persist(*user);
        } else if (user && kind == kLoginFacebook) {
          // The network's next profile reply fills the user later; what is stored here is its
          // present state.
          ORVFacebookManager::sharedInstance()->updateActiveUserProfile(user);
          hub->persist(*user);
        }
        listener->didAuthenticate(result);
      }
    }
    policy()->setAuthenticationProcessIsRunning(false);
  }

  // From the second counted run on, a check also ends with a sync: the first raises the counter to
  // 1 and skips this, the second raises it to 2. Waiting social-network checks have returned
  // before this point.
  if (counterLoopCall_.load() >= 2) {
    policy()->resetTimeStamp();
    profileSync();
  }
}

// --- The profile synchronisation -----------------------------------------------------------------

void ORVHubAuthController::profileSync() {
  // Brings the active profile up to date and then starts a sync. The order matters: the user is
  // reset without being written, the profile calls follow, and the sync comes last, when the flags
  // it depends on are set.
  const auto facade = ORVHubObjectController::sharedInstance();
  const auto hub = ORVHubPersistController::sharedInstance();
  if (const auto user = facade->activeUser()) {
    // Without writing itself: the profile read below decides what is stored.
    user->setPersisted(true);
    user->setLastSyncTime(0);
    user->changeCurrentStateToUnchanged();
    user->setPersisted(false);
  }
  policy()->resetTimeStamp();
  facade->updateActiveProfile();
  facade->updateFollowStat();
  // The active user is fetched again, since the profile update above may have put another one in
  // place.
  if (const auto user = facade->activeUser(); user && user->numberRatings() == 0) {
    user->changeCurrentStateToUnchanged();
    hub->persist(*user);
  }
  ORVHubObjectController::removeFollowingMySelf();
  policy()->setHasChangedData(true);
  // Callers may still hold their running guard here. The mark has to be off now, or the sync
  // started below would be kept away.
  policy()->setAuthenticationProcessIsRunning(false);
  ORVHubListService::sharedInstance()->resetLastList();
  // Each sync gets a fresh converter; whoever still holds the former one keeps it alive.
  setBackwardComp(ORVHubListBackwardCompability::create());
  if (const auto controller = ORVHubController::sharedInstance()) {
    controller->manualAsyncWithHubImmediate();
  } else {
    ORVHubSyncPolicyController::manualAsyncWithHub();
  }
}

// --- The social network's login ------------------------------------------------------------------

std::shared_ptr<ORVFacebookSessionListener> ORVHubAuthController::sessionListener() {
  base::LockGuard lock(mutex_);
  if (!sessionListener_) sessionListener_ = std::make_shared<SessionListener>(weak_from_this());
  return sessionListener_;
}

void ORVHubAuthController::facebookAForceSwitch(const std::string&, bool) {
  const auto manager = ORVFacebookManager::sharedInstance();
  // A pending post would make `sessionDidLogin` serve the post and return without logging in to
  // the Hub.
  manager->setPostMessage(false);
  lastLogin_.store(kLoginFacebook);
  forceSwitch_.store(true);
  profileSwitchSend_.store(false);
  setCanceled(false);
  // The kind, the forced switch and the listener are all in place before `login`, whose answer is
  // handled from these values.
  manager->setSessionListener(sessionListener());
  manager->login();
  counterLoopCall_.store(0);
}

bool ORVHubAuthController::storeSocialSession(const std::optional<std::string>& token,
                                              const std::optional<double>& expiresAt) {
  // Stores what is given and leaves the stored entry alone for a missing value. A failed token
  // does not stop the expiry from being tried; the result is false if either one failed.
  auto& secrets = ORVHubPersistController::sharedInstance()->secretStore();
  bool stored = true;
  if (token && !secrets.setItem(kFBAccessTokenKey, *token)) {
    base::logWarning(kLog) << "the social network's token could not be stored";
    stored = false;
  }
  if (expiresAt) {
    char text[64];
    // Written with three decimals, such as "1700000000.500"; `storedSocialSessionExpiry` reads
    // this text back.
    std::snprintf(text, sizeof text, "%.3f", *expiresAt);
    if (!secrets.setItem(kFBExpirationDateKey, text)) {
      base::logWarning(kLog) << "the social network's token expiry could not be stored";
      stored = false;
    }
  }
  return stored;
}

std::optional<double> ORVHubAuthController::storedSocialSessionExpiry() {
  const auto text =
      ORVHubPersistController::sharedInstance()->secretStore().item(kFBExpirationDateKey);
  if (!text || text->empty()) return std::nullopt;
  char* end = nullptr;
  const double value = std::strtod(text->c_str(), &end);
  // The number has to span the whole text: "12x" gives no expiry instead of 12.
  if (end != text->c_str() + text->size()) return std::nullopt;
  return value;
}

void ORVHubAuthController::sessionDidLogin() {
  counterLoopCall_.store(0);
  profileSwitchSend_.store(false);
  const auto manager = ORVFacebookManager::sharedInstance();
  storeSocialSession(manager->accessToken(), manager->expirationDate());
  // A pending post uses up this login: it is sent, the flag is cleared and the Hub is not
  // contacted.
  if (manager->postMessage()) {
    manager->postMessagePrivate();
    manager->setPostMessage(false);
    return;
  }
  // The session's answer comes on the main thread; the Hub login blocks, so
  // it runs on the worker.
  std::weak_ptr<ORVHubAuthController> self = weak_from_this();
  runOnWorker(0, [self] {
    if (const auto controller = self.lock()) controller->faceBookHubLogin();
  });
}

void ORVHubAuthController::sessionDidNotLogin(bool cancelled) {
  // Stored at once, so that a waiting check sees a cancel even before the listener is told.
  setCanceled(cancelled);
  std::weak_ptr<ORVHubAuthController> self = weak_from_this();
  // The listener hears of it in a later turn of the main loop. `canceled()` is read at that time,
  // so a new attempt begun in between shows its own value. The message is the same for both
  // outcomes; `userCancelled` tells them apart.
  base::RunLoop::main().post([self] {
    const auto controller = self.lock();
    if (!controller) return;
    const auto listener = controller->delegate();
    if (!listener || !listener->answersDidAuthenticate()) return;
    listener->FBauthenticateFailed(
        {.success = false, .msg = "User canceled", .userCancelled = controller->canceled()});
  });
}

void ORVHubAuthController::faceBookHubLogin() {
  // The live session's token is preferred and the stored one stands in when the session has none.
  // The return value is dropped because the delegate gets the outcome.
  auto token = ORVFacebookManager::sharedInstance()->accessToken();
  if (!token)
    token = ORVHubPersistController::sharedInstance()->secretStore().item(kFBAccessTokenKey);
  loginPwdFbtokenTwTwSecretRetried(std::nullopt, std::nullopt, token.value_or(""), std::nullopt,
                                   std::nullopt, false);
}

void ORVHubAuthController::facebookLogout() {
  const auto manager = ORVFacebookManager::sharedInstance();
  manager->setSessionListener(sessionListener());
  manager->logout();
}

// --- The verification e-mail
// ----------------------------------------------------------------------

void ORVHubAuthController::verifyPrimaryEmail() {
  // The answer goes to the e-mail delegate alone. This blocks for the request and takes neither
  // the sync lock nor the running mark.
  setDelegate(nullptr);
  const nlohmann::json body = {
      {"language", language()},
      {"orvaneMsgNr", 1},
      {"appname", ORVDeviceInformationSingleton::getAppIdentifier().value_or("")}};
  // No time-out is passed, so the request's own applies. A transport failure keeps its error code,
  // which lets the delegate tell it from a refusal.
  ORVHubResponse response = send(postRequest("/user/profile/reverifyemail", body, std::nullopt));
  // The Hub's refusal is told by its message only.
  if (!response.success() && !isTransportFailure(response)) response.setErrorCode(std::nullopt);
  if (const auto listener = emailVerifyDelegate()) listener->primaryEmailVerified(response);
}

void ORVHubAuthController::verifyPrimaryEmailAsync() {
  std::weak_ptr<ORVHubAuthController> self = weak_from_this();
  // The request blocks, so it runs on the worker; it is skipped if the controller is gone by then.
  runOnWorker(0, [self] {
    if (const auto controller = self.lock()) controller->verifyPrimaryEmail();
  });
}

// --- Accessors
// ------------------------------------------------------------------------------------

void ORVHubAuthController::setCanceled(bool canceled) {
  // A cancel makes the next `checkAuthenticationLoop` return at once. Either value also clears the
  // running mark, so call this before a submission raises it.
  canceled_.store(canceled);
  policy()->setAuthenticationProcessIsRunning(false);
}

std::shared_ptr<ORVHubAuthDelegate> ORVHubAuthController::delegate() const {
  // Returns a strong pointer, or null once the delegate is gone. Callers keep it in a local and
  // call it without the mutex held, so a delegate may set another one from inside its callback.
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
  // Returns a copy, because the text may be replaced as soon as the lock is released.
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
