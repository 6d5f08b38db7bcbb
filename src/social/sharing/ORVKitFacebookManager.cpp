/*
 * Owns the app's one social-network session and routes its reports. sharedKitInstance creates the
 * manager, and open() picks the application id, creates the session and restores a stored token.
 * The session reports to one receiver at a time: the manager, which stores the login and calls the
 * login delegate once, or a ListenerReceiver, which passes the reports to the account code. Posts
 * go to the system's compose sheet where there is one, else to ORVFacebookPostMessage, which comes
 * back for the session. mutex_ guards the delegate, the user and the listener's receiver, and is
 * not held while they are called.
 */
#include "social/sharing/ORVKitFacebookManager.h"

#include <algorithm>
#include <cctype>
#include <utility>

#include <nlohmann/json.hpp>

#include "accounts/ORVHubAuthController.h"
#include "hub/ORVHubPersistController.h"
#include "hub/ORVHubUser.h"
#include "platform/base/Log.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/RunLoop.h"
#include "platform/base/UserDefaults.h"
#include "platform/crypto/SecretStore.h"
#include "platform/device/ComposeSheets.h"
#include "shell/ORVAppType.h"
#include "shell/ORVApplicationBundle.h"
#include "shell/ORVDeviceInformationSingleton.h"
#include "social/sharing/ORVFacebookPostMessage.h"
#include "social/sharing/ORVTwitter.h"

namespace {

constexpr const char* kKitManagerLog = "sharing";
// The same keys as the Hub login controller's, so both work on one stored session.
constexpr const char* kKitTokenKey = ORVHubAuthController::kFBAccessTokenKey;
constexpr const char* kKitExpiryKey = ORVHubAuthController::kFBExpirationDateKey;

base::Mutex kitManagerMutex;
std::shared_ptr<ORVKitFacebookManager> kitManager ORV_GUARDED_BY(kitManagerMutex);

std::string kitLowerCased(std::string text) {
  // std::tolower is undefined for negative values, which a plain char outside ASCII may have,
  // hence unsigned char.
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

crypto::SecretStore& kitSecrets() {
  return ORVHubPersistController::sharedInstance()->secretStore();
}

}  // namespace

// Hands the session's reports to a listener of the account code, on the
// main run loop. An extended token is stored first, whoever listens.
class ORVKitFacebookManager::ListenerReceiver final : public device::SocialSessionReceiver {
 public:
  explicit ListenerReceiver(std::weak_ptr<ORVFacebookSessionListener> listener)
      : listener_(std::move(listener)) {}

  // Unlike the manager's fbDidLogin, this stores no session and leaves the login delegate alone.
  void fbDidLogin() override {
    post([](ORVFacebookSessionListener& listener) { listener.fbDidLogin(); });
  }
  void fbDidNotLogin(bool cancelled) override {
    post([cancelled](ORVFacebookSessionListener& listener) { listener.fbDidNotLogin(cancelled); });
  }
  void fbDidExtendToken(const std::string& token, double expiresAt) override {
    // Stored on the calling thread before the report is queued, since the listener's
    // fbDidExtendToken carries no token.
    ORVHubAuthController::storeSocialSession(token, expiresAt);
    post([](ORVFacebookSessionListener& listener) { listener.fbDidExtendToken(); });
  }
  void fbDidLogout() override {
    post([](ORVFacebookSessionListener& listener) { listener.fbDidLogout(); });
  }
  void fbSessionInvalidated() override {
    post([](ORVFacebookSessionListener& listener) { listener.fbSessionInvalidated(); });
  }

 private:
  template <class Report>
  void post(Report report) {
    // The task copies listener_, not this, so it may run after the receiver has been replaced and
    // destroyed; a listener that is gone is skipped.
    base::RunLoop::main().post([listener = listener_, report] {
      if (const auto held = listener.lock()) report(*held);
    });
  }

  const std::weak_ptr<ORVFacebookSessionListener> listener_;
};

ORVKitFacebookManager::ORVKitFacebookManager() = default;

std::shared_ptr<ORVKitFacebookManager> ORVKitFacebookManager::sharedKitInstance() {
  base::LockGuard lock(kitManagerMutex);
  if (!kitManager) {
    std::shared_ptr<ORVKitFacebookManager> made(new ORVKitFacebookManager());
    // open() needs a shared_ptr owner for weak_from_this(), so it cannot run in the constructor.
    // It runs under kitManagerMutex with kitManager still empty, so nothing it calls may ask for
    // sharedKitInstance().
    made->open(*device::SocialNetworkKit::installed());
    kitManager = std::move(made);
  }
  return kitManager;
}

void ORVKitFacebookManager::resetSharedKitInstanceForTesting() {
  base::LockGuard lock(kitManagerMutex);
  kitManager.reset();
}

void ORVKitFacebookManager::open(device::SocialNetworkKit& kit) {
  kitAvailable_ = kit.available();
  const std::string shortIdentifier =
      ORVDeviceInformationSingleton::getAppIdentifierShort().value_or("");
  if (ORVAppType::isGuideApp()) {
    // A guide app is not reported as an installation, with or without its id.
    appId_ = ORVApplicationBundle::stringForInfoDictionaryKey(kGuideAppIdSetting).value_or("");
    urlSchemeSuffix_ = getFBUrlSuffixSchema(shortIdentifier);
    if (appId_.empty()) {
      base::logInfo(kKitManagerLog)
          << "\"" << kGuideAppIdSetting << "\" is not set: the social-network login cannot start";
    }
  } else {
    appId_ = ORVApplicationBundle::stringForInfoDictionaryKey(kAppIdSetting).value_or("");
    if (appId_.empty()) {
      base::logInfo(kKitManagerLog)
          << "\"" << kAppIdSetting
          << "\" is not set: the installation is not reported and the social-network login "
             "cannot start";
    } else {
      kit.publishInstall(appId_);
    }
    urlSchemeSuffix_ = shortIdentifier;
  }
  // Created even with an empty id, since the other methods use session_ unchecked; authorize()
  // handles the missing id.
  session_ = kit.createSession(appId_, urlSchemeSuffix_, weak_from_this());

  // Moved before the secret store is read, so that a session found in the defaults is restored on
  // this same start.
  moveStoredSessionFromUserDefaults();
  const auto token = kitSecrets().item(kKitTokenKey);
  const auto expiry = ORVHubAuthController::storedSocialSessionExpiry();
  if (token && expiry) {
    session_->restoreAccessToken(*token, *expiry);
    session_->extendAccessTokenIfNeeded();
  }
}

void ORVKitFacebookManager::moveStoredSessionFromUserDefaults() {
  auto& defaults = base::UserDefaults::standard();
  bool moved = false;
  if (defaults.has(kKitTokenKey)) {
    const auto token = defaults.stringForKey(kKitTokenKey);
    // The old copy goes only once the secret store has taken the token, or when the entry holds no
    // readable one; after a failed store it stays for the next start.
    if (!token || ORVHubAuthController::storeSocialSession(token, std::nullopt)) {
      defaults.removeObjectForKey(kKitTokenKey);
      moved = true;
    }
  }
  if (defaults.has(kKitExpiryKey)) {
    const auto expiry = defaults.dateForKey(kKitExpiryKey);
    if (!expiry || ORVHubAuthController::storeSocialSession(std::nullopt, expiry)) {
      defaults.removeObjectForKey(kKitExpiryKey);
      moved = true;
    }
  }
  if (moved) {
    defaults.synchronize();
    base::logInfo(kKitManagerLog)
        << "the social network's stored session moved to the secret store";
  }
}

bool ORVKitFacebookManager::isSystemComposeSheetAvailable() {
  return device::ComposeSheets::installed()->isFacebookSheetAvailable();
}

std::string ORVKitFacebookManager::getFBUrlSuffixSchema(const std::string& identifier) {
  std::string rest = kitLowerCased(identifier);
  const std::string marker = kGuideEditionMarker;
  // The search starts over after each removal, so a marker formed by closing the gap goes too:
  // with the marker "xy", "axxyyb" becomes "axyb", then "ab", giving "orvaneab". The marker has to
  // be lower case to match and must not be empty, or the loop would not end.
  for (std::size_t at; (at = rest.find(marker)) != std::string::npos;)
    rest.erase(at, marker.size());
  return "orvane" + rest;
}

std::optional<std::string> ORVKitFacebookManager::getFirstNameFromNameString(
    const std::optional<std::string>& name) {
  if (!name) return std::nullopt;
  // "Ann Lee" gives "Ann" and "Ann" stays whole; a leading blank gives an empty text, which is not
  // the same as no name.
  const auto blank = name->find(' ');
  if (blank == std::string::npos) return name;
  return name->substr(0, blank);
}

// --- Posting -------------------------------------------------------------------------------

void ORVKitFacebookManager::
    postSimpleMessageWithCaptionMessageNameMessageUrlImageUrlOnViewController(
        const std::string& caption, const std::string& messageName, const std::string& message,
        const std::string& url, const std::string& imageUrl,
        const std::shared_ptr<ui::ViewController>& viewController) {
  const auto sheets = device::ComposeSheets::installed();
  if (sheets->isFacebookSheetAvailable()) {
    if (!viewController) {
      base::logWarning(kKitManagerLog) << "the compose sheet has no screen to show it from";
      return;
    }
    device::ComposeSheetContent content;
    // The sheet gets only the text and the link; caption, name and picture are for the feed
    // dialog.
    content.initialText = message;
    content.url = url;
    sheets->presentFacebookSheet(content, true, [](int) {});
    return;
  }
  const auto post = ORVFacebookPostMessage::sharedInstance();
  // Set before the post starts, because it may begin a login, and set for each post, because
  // fbDidLogin uses the delegate up.
  setLoginDelegate(post);
  post->postSimpleMessageWithCaption(caption, messageName, message, url, imageUrl);
}

void ORVKitFacebookManager::setMessageNameForUnknownUser(const std::string& nameTemplate) {
  const auto post = ORVFacebookPostMessage::sharedInstance();
  setLoginDelegate(post);
  post->setMessageNameForUnknownUser(nameTemplate);
}

// --- Login replies -------------------------------------------------------------------------

bool ORVKitFacebookManager::isLoginReplyURL(const std::string& url) const {
  if (appId_.empty()) return false;
  const auto colon = url.find("://");
  if (colon == std::string::npos) return false;
  // With the id "12" and the suffix "pro", the scheme "FB12PRO" matches, as case does not count.
  if (kitLowerCased(url.substr(0, colon)) != kitLowerCased("fb" + appId_ + urlSchemeSuffix_))
    return false;
  const auto hostStart = colon + 3;
  // The host ends at the first "/", "?" or "#", so "Authorize?x=1" is compared as "authorize";
  // without one it runs to the end.
  const auto hostEnd = url.find_first_of("/?#", hostStart);
  return kitLowerCased(url.substr(
             hostStart, hostEnd == std::string::npos ? std::string::npos : hostEnd - hostStart)) ==
         "authorize";
}

bool ORVKitFacebookManager::handleOpenFacebookCallbackURL(const std::string& url) {
  return session_->handleOpenURL(url);
}

// --- The session ---------------------------------------------------------------------------

bool ORVKitFacebookManager::isSessionValid() {
  return session_->isSessionValid();
}

std::optional<std::string> ORVKitFacebookManager::accessToken() {
  return session_->accessToken();
}

std::optional<double> ORVKitFacebookManager::expirationDate() {
  return session_->expirationDate();
}

void ORVKitFacebookManager::setSessionListener(
    const std::shared_ptr<ORVFacebookSessionListener>& listener) {
  std::shared_ptr<ListenerReceiver> receiver;
  if (listener) receiver = std::make_shared<ListenerReceiver>(listener);
  {
    base::LockGuard lock(mutex_);
    // The session is given only weak pointers, so this member keeps the new receiver alive;
    // replacing it drops the one before.
    listenerReceiver_ = receiver;
  }
  if (receiver) {
    session_->setSessionReceiver(receiver);
  } else {
    session_->setSessionReceiver(weak_from_this());
  }
}

void ORVKitFacebookManager::authorize(const std::vector<std::string>& permissions) {
  // Answers in the session's place: the current receiver hears of a login that failed without
  // being cancelled, through the main run loop rather than from inside this call.
  if (kitAvailable_ && appId_.empty()) {
    base::logWarning(kKitManagerLog)
        << "the social-network login cannot start: no application id is set";
    const auto receiver = session_->sessionReceiver();
    std::weak_ptr<device::SocialSessionReceiver> weak = receiver;
    base::RunLoop::main().post([weak] {
      if (const auto held = weak.lock()) held->fbDidNotLogin(false);
    });
    return;
  }
  session_->authorize(permissions);
}

void ORVKitFacebookManager::login() {
  if (session_->isSessionValid()) session_->logout();
  authorize({"offline_access", "email"});
}

void ORVKitFacebookManager::extendedPermissions() {
  const auto granted = session_->permissions();
  if (std::find(granted.begin(), granted.end(), kFriendListPermission) == granted.end()) {
    authorize({"offline_access", "email", kFriendListPermission});
    return;
  }
  // Granted already: whoever hears the session's logins hears of it now.
  std::shared_ptr<ListenerReceiver> receiver;
  {
    base::LockGuard lock(mutex_);
    receiver = listenerReceiver_;
  }
  // The listener has precedence, as for a real login. Here the delegate stays set, while
  // fbDidLogin would take it.
  if (receiver) {
    receiver->fbDidLogin();
  } else if (const auto delegate = loginDelegate()) {
    delegate->didLogin();
  }
}

void ORVKitFacebookManager::logout() {
  if (!session_->isSessionValid()) return;
  session_->logout();
  // Otherwise the next open() would restore the session just ended.
  kitSecrets().removeItem(kKitTokenKey);
  kitSecrets().removeItem(kKitExpiryKey);
}

bool ORVKitFacebookManager::postMessage() {
  return postMessage_.load();
}

void ORVKitFacebookManager::setPostMessage(bool pending) {
  postMessage_.store(pending);
}

void ORVKitFacebookManager::postMessagePrivate() {
  ORVFacebookPostMessage::sharedInstance()->postMessagePrivate();
}

void ORVKitFacebookManager::updateActiveUserProfile(const std::shared_ptr<ORVHubUser>& user) {
  base::LockGuard lock(mutex_);
  user_ = user;
}

std::shared_ptr<ORVHubUser> ORVKitFacebookManager::user() const {
  base::LockGuard lock(mutex_);
  return user_;
}

std::shared_ptr<ORVFaceBookLoginDelegate> ORVKitFacebookManager::loginDelegate() const {
  base::LockGuard lock(mutex_);
  return loginDelegate_;
}

void ORVKitFacebookManager::setLoginDelegate(std::shared_ptr<ORVFaceBookLoginDelegate> delegate) {
  base::LockGuard lock(mutex_);
  loginDelegate_ = std::move(delegate);
}

bool ORVKitFacebookManager::isTwitterAllowed() {
  return ORVTwitter::isTwitterAllowed();
}

void ORVKitFacebookManager::requestWithGraphPath(
    const std::string& path, const std::map<std::string, std::string>& parameters,
    GraphCompletion completion) {
  session_->requestWithGraphPath(path, parameters, std::move(completion));
}

// --- The session's reports -----------------------------------------------------------------

void ORVKitFacebookManager::fbDidLogin() {
  // Stored first, so the session is kept before the delegate starts to post.
  ORVHubAuthController::storeSocialSession(session_->accessToken(), session_->expirationDate());
  std::shared_ptr<ORVFaceBookLoginDelegate> delegate;
  {
    base::LockGuard lock(mutex_);
    // Taken out under the lock, so one login calls it once; called unlocked, because it may set
    // the next delegate, which locks mutex_.
    delegate = std::move(loginDelegate_);
    loginDelegate_.reset();
  }
  if (delegate) delegate->didLogin();
}

void ORVKitFacebookManager::fbDidNotLogin(bool) {}

void ORVKitFacebookManager::fbDidExtendToken(const std::string& token, double expiresAt) {
  ORVHubAuthController::storeSocialSession(token, expiresAt);
}

void ORVKitFacebookManager::fbDidLogout() {}

void ORVKitFacebookManager::fbSessionInvalidated() {}

// --- Profile replies -----------------------------------------------------------------------

void ORVKitFacebookManager::requestDidLoad(const nlohmann::json& reply) {
  // One copy of the pointer, so the whole reply goes to the same user even if
  // updateActiveUserProfile changes it meanwhile.
  const auto profile = user();
  if (!profile || !reply.is_object()) return;
  const auto name = reply.find("name");
  // get<std::string>() throws on a null or a number, hence the check. Without a name the old one
  // stays, and the steps below still run.
  if (name != reply.end() && name->is_string()) profile->setName(name->get<std::string>());
  ORVHubPersistController::sharedInstance()->persist(*profile);
  ORVHubAuthController::sharedInstance()->profileSync();
  base::NotificationCenter::defaultCenter().post("profileChange");
}

void ORVKitFacebookManager::requestDidLoadData(const std::string& bytes) {
  const auto profile = user();
  if (!profile) return;
  // Unlike a name, the picture is only set and announced; persist and profileSync are not called.
  profile->setPicture(bytes);
  base::NotificationCenter::defaultCenter().post("profileChange");
}
