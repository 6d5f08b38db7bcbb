#pragma once

#include <memory>
#include <vector>

#include "app/ORVAppOutsideEvents.h"

// The program's services behind the outside events: the Hub's mailed-rating
// request, the running sync controller (ORVHubController::sharedInstance;
// without one a sync asked for is refused with a logged line), the location
// service, alerts through ORVUserInterfaceUtil and the device token of
// ORVHubDeviceToken.
class ORVProgramOutsideEventServices : public ORVAppOutsideEventServices {
 public:
  ORVProgramOutsideEventServices();
  ~ORVProgramOutsideEventServices() override;

  bool emailRecommendation(const std::string& query) override;
  void manualAsyncWithHub() override;
  bool syncNotification() override;
  bool pushToIOSBackgroundSync() override;
  void setFixedLocation(const device::Coordinate& coordinate) override;
  // The alert keeps only a weak reference to its delegate: this object keeps
  // the delegate until the alert is dismissed.
  void showAlert(const std::string& title, const std::string& message,
                 const std::string& cancelButtonTitle,
                 const std::vector<std::string>& otherButtonTitles,
                 std::function<void(int buttonIndex)> clicked) override;
  std::optional<std::string> storedDeviceToken() override;
  void storeDeviceToken(const std::string& token) override;
  std::string currentUserLanguageString() override;

 private:
  class AlertDelegate;
  // The delegates of the alerts on screen. Main thread.
  std::vector<std::shared_ptr<AlertDelegate>> alertDelegates_;
};
