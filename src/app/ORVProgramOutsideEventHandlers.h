#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "app/ORVMissingFeatureLog.h"
#include "app/ORVOutsideEventHandlers.h"

// The features behind the outside events in the program. The social-network
// login, the invitation dialog, the notifications and the login screen come
// later: until then no URL is a login reply, the device token is not taken,
// and the other events do nothing but log once each.
class ORVProgramOutsideEventHandlers final : public ORVOutsideEventHandlers {
 public:
  // Without the social-network login no URL is its reply (nothing logged:
  // every URL opened asks).
  bool isFacebookLoginReply(const std::string& url) override;
  void handleFaceBookLogin(const std::string& url) override;
  void startInviteFriendsDialog(const std::shared_ptr<ui::ViewController>& root) override;
  // False: the Hub did not take the token, so the next registration sends it
  // again.
  bool uploadDevice(const std::string& token, const std::string& language) override;
  void handleNotification(std::int64_t type, std::int64_t messageId) override;
  void hideProgressBar() override;

 private:
  ORVMissingFeatureLog missing_{"ORVCommonAppDelegate"};
};
