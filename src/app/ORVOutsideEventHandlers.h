#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace ui {
class ViewController;
}

// What the outside events hand to features built elsewhere: the
// social-network login reply, the invitation dialog, an opened push message,
// the device token's upload and the login screen's progress bar. The
// program installs its handlers through ORVProgramServices; a handler whose
// feature is not there logs once that it does nothing.
class ORVOutsideEventHandlers {
 public:
  virtual ~ORVOutsideEventHandlers() = default;
  // Whether `url` begins with the social-network login reply address.
  virtual bool isFacebookLoginReply(const std::string& url) = 0;
  // Completes the social-network login with its reply (background thread).
  virtual void handleFaceBookLogin(const std::string& url) = 0;
  // Opens the invite-friends dialog over `root` (main thread).
  virtual void startInviteFriendsDialog(const std::shared_ptr<ui::ViewController>& root) = 0;
  // Sends the device token with the interface language to the Hub; true when
  // the Hub took it (background queue).
  virtual bool uploadDevice(const std::string& token, const std::string& language) = 0;
  // Shows the Hub message the user opened from a push (main thread).
  virtual void handleNotification(std::int64_t type, std::int64_t messageId) = 0;
  // Tells the login screen to hide its progress bar (main thread).
  virtual void hideProgressBar() = 0;
};
