#include "social/sharing/ORVKitFacebookManager.h"

#include "social/sharing/ORVTwitter.h"

ORVKitFacebookManager::ORVKitFacebookManager() = default;

std::shared_ptr<ORVKitFacebookManager> ORVKitFacebookManager::sharedKitInstance() {
  static const std::shared_ptr<ORVKitFacebookManager> instance(new ORVKitFacebookManager());
  return instance;
}

bool ORVKitFacebookManager::isSystemComposeSheetAvailable() { return false; }

void ORVKitFacebookManager::postSimpleMessageWithCaptionMessageNameMessageUrlImageUrlOnViewController(
    const std::string&, const std::string&, const std::string&, const std::string&,
    const std::string&, const std::shared_ptr<ui::ViewController>&) {}

bool ORVKitFacebookManager::isLoginReplyURL(const std::string&) const { return false; }
bool ORVKitFacebookManager::handleOpenFacebookCallbackURL(const std::string&) { return false; }
bool ORVKitFacebookManager::isSessionValid() { return false; }
std::optional<std::string> ORVKitFacebookManager::accessToken() { return std::nullopt; }
std::optional<double> ORVKitFacebookManager::expirationDate() { return std::nullopt; }
void ORVKitFacebookManager::setSessionListener(
    const std::shared_ptr<ORVFacebookSessionListener>&) {}
void ORVKitFacebookManager::login() {}
void ORVKitFacebookManager::logout() {}
bool ORVKitFacebookManager::postMessage() { return false; }
void ORVKitFacebookManager::setPostMessage(bool) {}
void ORVKitFacebookManager::postMessagePrivate() {}
void ORVKitFacebookManager::updateActiveUserProfile(const std::shared_ptr<ORVHubUser>&) {}
bool ORVKitFacebookManager::isTwitterAllowed() { return ORVTwitter::isTwitterAllowed(); }
