#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "app/ORVOutsideEventHandlers.h"

class ORVInviteFriendsController;

// The features behind the outside events in the program. The device token
// goes to the Hub's notification requests, an opened push to the push
// handling; the progress bar is the login screen's that waits for the
// authentication controller. The social network's login reply goes to its
// session; the invitation dialog opens over the root screen.
class ORVProgramOutsideEventHandlers final : public ORVOutsideEventHandlers {
 public:
  // Whether the URL is the social network's login reply to this program.
  bool isFacebookLoginReply(const std::string& url) override;
  // Hands the reply to the social network's session.
  void handleFaceBookLogin(const std::string& url) override;
  // Opens the invitation dialog over `root` (its top screen presents the
  // sheets), kept until the next dialog replaces it.
  void startInviteFriendsDialog(const std::shared_ptr<ui::ViewController>& root) override;
  // The dialog the last startInviteFriendsDialog opened (tests).
  std::shared_ptr<ORVInviteFriendsController> inviteFriendsController() const {
    return inviteFriends_;
  }
  // Whether the Hub took the token (a refusal: the next registration sends
  // it again).
  bool uploadDevice(const std::string& token, const std::string& language) override;
  // The push opened from the notification centre.
  void handleNotification(std::int64_t type, std::int64_t messageId) override;
  // Hides the progress bar of the screen that waits for a login, if any.
  void hideProgressBar() override;

 private:
  // Main thread.
  std::shared_ptr<ORVInviteFriendsController> inviteFriends_;
};
