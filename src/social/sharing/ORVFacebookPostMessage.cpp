/*
 * Carries one feed post from its texts to the network's dialog. postSimpleMessageWithCaption
 * stores the texts, then opens the dialog at once, starts the network's login or starts the Hub's
 * login, depending on the session and the active user. The login replies, didLogin and
 * didAuthenticate, go through postOnMain to postMessagePrivate, which builds the dialog from the
 * stored texts. mutex_ guards those texts and is released before the manager or the login
 * controller is called.
 */
#include "social/sharing/ORVFacebookPostMessage.h"

#include <utility>

#include <nlohmann/json.hpp>

#include "accounts/ORVHubAuthController.h"
#include "hub/ORVHubObjectController.h"
#include "hub/ORVHubUser.h"
#include "menu/analytics/ORVAnalytics.h"
#include "platform/base/Log.h"
#include "platform/base/RunLoop.h"

namespace {

base::Mutex postMessageMutex;
std::shared_ptr<ORVFacebookPostMessage> postMessageInstance ORV_GUARDED_BY(postMessageMutex);

void trackPostPageView(const std::string& page) {
  ORVAnalytics::sharedInstance()->trackPageView(page);
}

// A missing object controller counts as no active user, which leads to the Hub's login.
std::shared_ptr<ORVHubUser> postActiveUser() {
  const auto facade = ORVHubObjectController::sharedInstance();
  return facade ? facade->activeUser() : nullptr;
}

}  // namespace

std::shared_ptr<ORVFacebookPostMessage> ORVFacebookPostMessage::sharedInstance() {
  base::LockGuard lock(postMessageMutex);
  // The constructor is private, so std::make_shared cannot reach it and the object is made with
  // new.
  if (!postMessageInstance) postMessageInstance.reset(new ORVFacebookPostMessage());
  return postMessageInstance;
}

void ORVFacebookPostMessage::resetSharedInstanceForTesting() {
  base::LockGuard lock(postMessageMutex);
  postMessageInstance.reset();
}

void ORVFacebookPostMessage::postSimpleMessageWithCaption(const std::string& caption,
                                                          const std::string& messageName,
                                                          const std::string& message,
                                                          const std::string& url,
                                                          const std::string& imageUrl) {
  {
    // A second call before the dialog opens overwrites the first post. The guard ends with this
    // block because postMessagePrivate locks mutex_ itself.
    base::LockGuard lock(mutex_);
    name_ = messageName;
    link_ = url;
    message_ = message;
    pictureLink_ = imageUrl;
    caption_ = caption;
  }
  const auto manager = ORVKitFacebookManager::sharedKitInstance();
  if (manager->isSessionValid()) {
    // Opens on the caller's thread, without postOnMain, so the caller has to be on the main
    // thread.
    postMessagePrivate();
    return;
  }
  const auto user = postActiveUser();
  if (user && user->lastLogin() != 0) {
    // Whoever hears the session's login posts: the Hub login controller
    // through the pending flag, the manager through its login delegate.
    manager->setPostMessage(true);
    manager->authorize({""});
    return;
  }
  // didAuthenticate posts on this path, so the flag goes down to keep the login from posting a
  // second time.
  manager->setPostMessage(false);
  const auto controller = ORVHubAuthController::sharedInstance();
  controller->setDelegate(shared_from_this());
  controller->facebookAForceSwitch("", true);
}

void ORVFacebookPostMessage::setMessageNameForUnknownUser(const std::string& nameTemplate) {
  base::LockGuard lock(mutex_);
  nameTemplate_ = nameTemplate;
}

std::string ORVFacebookPostMessage::actionsText(const std::string& caption,
                                                const std::string& link) {
  nlohmann::json actions = nlohmann::json::array();
  // The braces become one object with two members. dump() escapes quotes in both texts and throws
  // when one is not valid UTF-8.
  actions.push_back({{"name", caption}, {"link", link}});
  return actions.dump();
}

void ORVFacebookPostMessage::postMessagePrivate() {
  std::optional<std::string> nameTemplate;
  {
    base::LockGuard lock(mutex_);
    nameTemplate = std::move(nameTemplate_);
    // Moving out of an optional leaves it holding a value, so without the reset the next post
    // would use an emptied template.
    nameTemplate_.reset();
  }
  if (nameTemplate) {
    const auto user = postActiveUser();
    const auto firstName =
        ORVKitFacebookManager::getFirstNameFromNameString(user ? user->name() : std::nullopt);
    // Without a first name the name given with the post stays, and the template is spent all the
    // same.
    if (firstName) {
      std::string filled = *nameTemplate;
      // Only the first "%@" is filled: "%@ plays" for "Ann Lee" becomes "Ann plays".
      const auto at = filled.find("%@");
      if (at != std::string::npos) filled.replace(at, 2, *firstName);
      base::LockGuard lock(mutex_);
      name_ = std::move(filled);
    }
  }
  device::SocialDialogParameters parameters;
  {
    // All fields are copied under one lock, so a post stored meanwhile cannot mix with this one;
    // dialog() then runs unlocked.
    base::LockGuard lock(mutex_);
    parameters = {{"name", name_},           {"caption", caption_},
                  {"description", message_}, {"link", link_},
                  {"picture", pictureLink_}, {"actions", actionsText(caption_, link_)}};
  }
  ORVKitFacebookManager::sharedKitInstance()->facebook()->dialog("feed", parameters,
                                                                 weak_from_this());
}

void ORVFacebookPostMessage::postOnMain() {
  // Held weakly, so a queued task does not keep a forgotten post alive and then does nothing.
  std::weak_ptr<ORVFacebookPostMessage> self = weak_from_this();
  base::RunLoop::main().post([self] {
    if (const auto post = self.lock()) post->postMessagePrivate();
  });
}

void ORVFacebookPostMessage::resetPostMessage() {
  ORVKitFacebookManager::sharedKitInstance()->setPostMessage(false);
}

void ORVFacebookPostMessage::cleanDelegates() {
  ORVHubAuthController::sharedInstance()->setDelegate(nullptr);
}

// --- Login continuations -------------------------------------------------------------------

void ORVFacebookPostMessage::didLogin() {
  // Nothing is stored here, as the manager's fbDidLogin stores the session before it calls this.
  postOnMain();
}

void ORVFacebookPostMessage::didAuthenticate(const ORVHubAuthResult&) {
  const auto session = ORVKitFacebookManager::sharedKitInstance()->facebook();
  ORVHubAuthController::storeSocialSession(session->accessToken(), session->expirationDate());
  postOnMain();
  cleanDelegates();
}

void ORVFacebookPostMessage::FBauthenticateFailed(const ORVHubAuthResult&) {
  trackPostPageView(kCanceledPageView);
}

// --- The dialog's ends ---------------------------------------------------------------------

void ORVFacebookPostMessage::dialogDidNotCompleteWithUrl(const std::string&) {
  cleanDelegates();
  trackPostPageView(kCanceledPageView);
}

void ORVFacebookPostMessage::dialogDidNotComplete() {
  cleanDelegates();
}

void ORVFacebookPostMessage::dialogDidFailWithError(const std::string& error) {
  base::logInfo("sharing") << "the feed dialog failed: " << error;
  // Lowered so that a later login does not open the failed post again.
  resetPostMessage();
  cleanDelegates();
  trackPostPageView(kErrorPageView);
}

bool ORVFacebookPostMessage::dialogShouldOpenURLInExternalBrowser(const std::string&) {
  cleanDelegates();
  return false;
}

// --- Accessors -----------------------------------------------------------------------------

std::string ORVFacebookPostMessage::caption() const {
  base::LockGuard lock(mutex_);
  return caption_;
}
std::string ORVFacebookPostMessage::name() const {
  base::LockGuard lock(mutex_);
  return name_;
}
std::string ORVFacebookPostMessage::message() const {
  base::LockGuard lock(mutex_);
  return message_;
}
std::string ORVFacebookPostMessage::link() const {
  base::LockGuard lock(mutex_);
  return link_;
}
std::string ORVFacebookPostMessage::pictureLink() const {
  base::LockGuard lock(mutex_);
  return pictureLink_;
}
std::optional<std::string> ORVFacebookPostMessage::nameTemplate() const {
  base::LockGuard lock(mutex_);
  return nameTemplate_;
}
