#pragma once

#include <memory>
#include <optional>
#include <string>

#include "accounts/ORVFacebookManager.h"

namespace ui {
class ViewController;
}

// The program's holder of the social network's session over the platform's
// login and sharing kit: the application id of the edition, the stored token,
// login, the extended permission, logout and the entry point for posting a
// message with a link. The account code reaches it through the
// ORVFacebookManager interface, installed at start-up.
class ORVKitFacebookManager : public ORVFacebookManager,
                              public std::enable_shared_from_this<ORVKitFacebookManager> {
 public:
  // The one manager, created on first use (any thread).
  static std::shared_ptr<ORVKitFacebookManager> sharedKitInstance();

  // Whether the platform's own compose sheet can post to the network.
  static bool isSystemComposeSheetAvailable();

  // Posts a message with a link: through the platform's compose sheet when
  // it is available (message and link only), else through the feed dialog.
  void postSimpleMessageWithCaptionMessageNameMessageUrlImageUrlOnViewController(
      const std::string& caption, const std::string& messageName, const std::string& message,
      const std::string& url, const std::string& imageUrl,
      const std::shared_ptr<ui::ViewController>& viewController);

  // Whether `url` is the network's login reply to this program.
  bool isLoginReplyURL(const std::string& url) const;
  // Hands a login reply to the kit's session; true when the kit handled it.
  bool handleOpenFacebookCallbackURL(const std::string& url);

  bool isSessionValid() override;
  std::optional<std::string> accessToken() override;
  std::optional<double> expirationDate() override;
  void setSessionListener(const std::shared_ptr<ORVFacebookSessionListener>& listener) override;
  void login() override;
  void logout() override;
  bool postMessage() override;
  void setPostMessage(bool pending) override;
  void postMessagePrivate() override;
  void updateActiveUserProfile(const std::shared_ptr<ORVHubUser>& user) override;
  bool isTwitterAllowed() override;

 protected:
  ORVKitFacebookManager();
};
