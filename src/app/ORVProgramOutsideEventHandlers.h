#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "app/ORVMissingFeatureLog.h"
#include "app/ORVOutsideEventHandlers.h"

// The features behind the outside events in the program. The device token
// goes to the Hub's notification requests, an opened push to the push
// handling; the progress bar is the login screen's that waits for the
// authentication controller. The social-network login and the invitation
// dialog come later: until then no URL is a login reply, and the other
// events do nothing but log once each.
class ORVProgramOutsideEventHandlers final : public ORVOutsideEventHandlers {
 public:
  // Without the social-network login no URL is its reply (nothing logged:
  // every URL opened asks).
  bool isFacebookLoginReply(const std::string& url) override;
  void handleFaceBookLogin(const std::string& url) override;
  void startInviteFriendsDialog(const std::shared_ptr<ui::ViewController>& root) override;
  // Whether the Hub took the token (a refusal: the next registration sends
  // it again).
  bool uploadDevice(const std::string& token, const std::string& language) override;
  // The push opened from the notification centre.
  void handleNotification(std::int64_t type, std::int64_t messageId) override;
  // Hides the progress bar of the screen that waits for a login, if any.
  void hideProgressBar() override;

 private:
  ORVMissingFeatureLog missing_{"ORVCommonAppDelegate"};
};
