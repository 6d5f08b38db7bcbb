#pragma once

// What opens the notification list on a phone: the side menu, shown as the
// drawer's left controller (or the visible screen of the navigation stack
// there). It sets the list as the drawer's centre and closes the drawer; with
// the activity indicator the list spins until the next "notifChange". Main
// thread.
class ORVNotificationListOpener {
 public:
  virtual ~ORVNotificationListOpener() = default;
  virtual void showNotificationListWithActivityIndicator(bool showActivityIndicator) = 0;
};
