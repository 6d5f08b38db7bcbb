#pragma once

#include <memory>
#include <string>

// The screens an opened push leads to that the notification list module
// builds: the notification list and the opt-in programme page. The program
// installs them; without them an opened push shows nothing (logged once).
// Main thread.
class ORVNotificationScreens {
 public:
  // The opt-in page's source of a notification.
  static constexpr int kSourceNotification = 2;

  virtual ~ORVNotificationScreens() = default;
  // Opens the notification list (from the map screen's button on a tablet,
  // through the side menu on a phone); with the activity indicator it spins
  // until the next "notifChange".
  virtual void showNotificationListWithActivityIndicator(bool showActivityIndicator) = 0;
  // Shows the opt-in page of `customURL` when the user has not joined yet.
  virtual void showOptInScreenIfRequiredFromSource(int source, const std::string& customURL) = 0;

  // The installed screens (null: none).
  static void install(std::shared_ptr<ORVNotificationScreens> screens);
  static std::shared_ptr<ORVNotificationScreens> installed();
};
