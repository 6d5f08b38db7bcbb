#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "accounts/ORVFacebookManager.h"
#include "platform/base/Mutex.h"
#include "platform/device/SocialNetworkKit.h"

namespace ui {
class ViewController;
}

// Told once a login or the extended permission has succeeded.
class ORVFaceBookLoginDelegate {
 public:
  virtual ~ORVFaceBookLoginDelegate() = default;
  virtual void didLogin() = 0;
};

// The program's holder of the social network's session over the platform's
// login and sharing kit: the application id of the edition, the stored token,
// login, the extended permission, logout and the entry point for posting a
// message with a link. The account code reaches it through the
// ORVFacebookManager interface, installed at start-up.
//
// The token and its expiry are kept in the Hub's secret store under the
// login controller's keys; ones an earlier version left in the user defaults
// move there once. The kit's session reports to this manager, or, while a
// listener is set, to that listener on the main run loop.
//
// Any thread: the kit may report on a thread of its own.
class ORVKitFacebookManager : public ORVFacebookManager,
                              public device::SocialSessionReceiver,
                              public std::enable_shared_from_this<ORVKitFacebookManager> {
 public:
  // Information file settings: the application ids of the main and of the
  // guide editions at the network.
  static constexpr const char* kAppIdSetting = "FACEBOOK_APP_ID";
  static constexpr const char* kGuideAppIdSetting = "FACEBOOK_GUIDE_APP_ID";
  // The ending that the short identifiers of all guide editions share.
  static constexpr const char* kGuideEditionMarker = "map";
  // The permissions of a login and of the extended permission.
  static constexpr const char* kFriendListPermission = "read_friendlists";

  // The one manager, created on first use with the installed kit (any thread).
  static std::shared_ptr<ORVKitFacebookManager> sharedKitInstance();
  // Forgets the manager; the next use makes it afresh (tests).
  static void resetSharedKitInstanceForTesting();

  // Whether the platform's own compose sheet can post to the network.
  static bool isSystemComposeSheetAvailable();
  // "orvane" and `identifier` in lower case without any guide-edition marker.
  static std::string getFBUrlSuffixSchema(const std::string& identifier);
  // The text before the first blank, or the whole name.
  static std::optional<std::string> getFirstNameFromNameString(
      const std::optional<std::string>& name);

  // Posts a message with a link: through the platform's compose sheet when
  // it is available (message and link only), else through the feed dialog.
  void postSimpleMessageWithCaptionMessageNameMessageUrlImageUrlOnViewController(
      const std::string& caption, const std::string& messageName, const std::string& message,
      const std::string& url, const std::string& imageUrl,
      const std::shared_ptr<ui::ViewController>& viewController);
  // The next feed post's name becomes `nameTemplate` filled with the active
  // user's first name.
  void setMessageNameForUnknownUser(const std::string& nameTemplate);

  // Whether `url` is the network's login reply to this program.
  bool isLoginReplyURL(const std::string& url) const;
  // Hands a login reply to the kit's session; true when the kit handled it.
  bool handleOpenFacebookCallbackURL(const std::string& url);

  // Asks the kit to log in with the permissions (without an application id
  // the login ends at once as not finished).
  void authorize(const std::vector<std::string>& permissions);

  // The kit's session object.
  std::shared_ptr<device::SocialSession> facebook() const { return session_; }
  const std::string& appId() const { return appId_; }
  const std::string& urlSchemeSuffix() const { return urlSchemeSuffix_; }
  std::shared_ptr<ORVFaceBookLoginDelegate> loginDelegate() const;
  void setLoginDelegate(std::shared_ptr<ORVFaceBookLoginDelegate> delegate);
  std::shared_ptr<ORVHubUser> user() const;

  // The network's answer to a profile request: the name, or the picture.
  void requestDidLoad(const nlohmann::json& reply);
  void requestDidLoadData(const std::string& bytes);

  // ORVFacebookManager.
  bool isSessionValid() override;
  std::optional<std::string> accessToken() override;
  std::optional<double> expirationDate() override;
  void setSessionListener(const std::shared_ptr<ORVFacebookSessionListener>& listener) override;
  void login() override;
  void extendedPermissions() override;
  void logout() override;
  bool postMessage() override;
  void setPostMessage(bool pending) override;
  void postMessagePrivate() override;
  void updateActiveUserProfile(const std::shared_ptr<ORVHubUser>& user) override;
  bool isTwitterAllowed() override;
  void requestWithGraphPath(const std::string& path,
                            const std::map<std::string, std::string>& parameters,
                            GraphCompletion completion) override;

  // The session's reports while no listener is set.
  void fbDidLogin() override;
  void fbDidNotLogin(bool cancelled) override;
  void fbDidExtendToken(const std::string& token, double expiresAt) override;
  void fbDidLogout() override;
  void fbSessionInvalidated() override;

 protected:
  ORVKitFacebookManager();

 private:
  class ListenerReceiver;

  // Reads the settings, reports the installation, makes the session and
  // gives it the stored token.
  void open(device::SocialNetworkKit& kit);
  // Moves a token left in the user defaults to the secret store.
  static void moveStoredSessionFromUserDefaults();

  std::string appId_;
  std::string urlSchemeSuffix_;
  bool kitAvailable_ = false;
  // Set once before the manager is shared.
  std::shared_ptr<device::SocialSession> session_;
  std::atomic<bool> postMessage_{false};

  mutable base::Mutex mutex_;
  std::shared_ptr<ORVFaceBookLoginDelegate> loginDelegate_ ORV_GUARDED_BY(mutex_);
  std::shared_ptr<ORVHubUser> user_ ORV_GUARDED_BY(mutex_);
  // The receiver that hands the session's reports to a listener.
  std::shared_ptr<ListenerReceiver> listenerReceiver_ ORV_GUARDED_BY(mutex_);
};
