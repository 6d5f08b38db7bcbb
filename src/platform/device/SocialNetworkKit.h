#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

// The social network's login and sharing kit: one session object per
// application id (valid or not, the access token with its expiry and the
// granted permissions, authorisation with permissions, logout, a stored
// token given back, its extension), the network's feed dialog, the report
// of the application's installation and the login replies that come back by
// URL. The session reports to the one receiver set at that time; the
// receiver changes at run time.
//
// Linux has no such kit: the installed one by default is unavailable (the
// session is never valid, an authorisation ends at once, on the main run
// loop, in fbDidNotLogin without cancel, with a logged "not available on
// this system"). Tests install a RecordingSocialNetworkKit.
//
// Threads: any. The kit calls its receivers on a thread of its own (a login
// reply handed to it on a background thread is answered there).
namespace device {

// What the session reports.
class SocialSessionReceiver {
 public:
  virtual ~SocialSessionReceiver() = default;
  virtual void fbDidLogin() = 0;
  virtual void fbDidNotLogin(bool cancelled) = 0;
  // The network gave a new token; `expiresAt` in seconds since 1970.
  virtual void fbDidExtendToken(const std::string& token, double expiresAt) = 0;
  virtual void fbDidLogout() = 0;
  virtual void fbSessionInvalidated() = 0;
};

// What becomes of a dialog.
class SocialDialogReceiver {
 public:
  virtual ~SocialDialogReceiver() = default;
  virtual void dialogDidComplete() = 0;
  virtual void dialogCompleteWithUrl(const std::string& url) = 0;
  virtual void dialogDidNotCompleteWithUrl(const std::string& url) = 0;
  virtual void dialogDidNotComplete() = 0;
  virtual void dialogDidFailWithError(const std::string& error) = 0;
  // A link tapped inside the dialog: true opens it in the outside browser.
  virtual bool dialogShouldOpenURLInExternalBrowser(const std::string& url) = 0;
};

// A dialog's parameters, in order.
using SocialDialogParameters = std::vector<std::pair<std::string, std::string>>;
// A graph request's answer: the reply, or `failed` with the reply empty.
using SocialGraphCompletion = std::function<void(const nlohmann::json& reply, bool failed)>;

class SocialSession {
 public:
  virtual ~SocialSession() = default;

  virtual bool isSessionValid() const = 0;
  virtual std::optional<std::string> accessToken() const = 0;
  // Seconds since 1970.
  virtual std::optional<double> expirationDate() const = 0;
  virtual std::vector<std::string> permissions() const = 0;

  // Gives a stored token back to the session (no report).
  virtual void restoreAccessToken(const std::string& token, double expiresAt) = 0;
  // Asks the network to extend a restored token when it is due; a new one
  // is reported by fbDidExtendToken.
  virtual void extendAccessTokenIfNeeded() = 0;
  // Starts the login with these permissions; the outcome is reported.
  virtual void authorize(const std::vector<std::string>& permissions) = 0;
  virtual void logout() = 0;
  // Takes a login reply that came back by URL; true when it was one.
  virtual bool handleOpenURL(const std::string& url) = 0;

  // The one receiver of the session's reports (held weakly); null: none.
  virtual void setSessionReceiver(std::weak_ptr<SocialSessionReceiver> receiver) = 0;
  virtual std::shared_ptr<SocialSessionReceiver> sessionReceiver() const = 0;

  // Opens the dialog `action` ("feed") with the parameters; `receiver` hears
  // how it ends (held weakly).
  virtual void dialog(const std::string& action, const SocialDialogParameters& parameters,
                      std::weak_ptr<SocialDialogReceiver> receiver) = 0;
  // A GET of the graph `path` through the session.
  virtual void requestWithGraphPath(const std::string& path,
                                    const std::map<std::string, std::string>& parameters,
                                    SocialGraphCompletion completion) = 0;
};

class SocialNetworkKit {
 public:
  virtual ~SocialNetworkKit() = default;

  // Whether this system has the kit.
  virtual bool available() const = 0;
  // The session of application `appId`, whose login replies come back by
  // the scheme "fb" + appId + `urlSchemeSuffix`, reporting to `receiver`.
  virtual std::shared_ptr<SocialSession> createSession(
      const std::string& appId, const std::string& urlSchemeSuffix,
      std::weak_ptr<SocialSessionReceiver> receiver) = 0;
  // Tells the network that the application `appId` is installed.
  virtual void publishInstall(const std::string& appId) = 0;

  // The installed kit (by default the unavailable one).
  static std::shared_ptr<SocialNetworkKit> installed();
  // Null puts the default back.
  static void install(std::shared_ptr<SocialNetworkKit> kit);
};

// The stand-in on a system without the kit.
class UnavailableSocialNetworkKit final : public SocialNetworkKit {
 public:
  static constexpr const char* kNotAvailableText = "not available on this system";

  bool available() const override { return false; }
  std::shared_ptr<SocialSession> createSession(
      const std::string& appId, const std::string& urlSchemeSuffix,
      std::weak_ptr<SocialSessionReceiver> receiver) override;
  // Logs that nothing is reported.
  void publishInstall(const std::string& appId) override;
};

}  // namespace device
