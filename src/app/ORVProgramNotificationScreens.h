#pragma once

#include <memory>
#include <string>

#include "social/notifications/ORVNotificationScreens.h"

class ORVNotificationListOpener;
namespace ui {
class ViewController;
}

// The screens an opened push leads to, in the program. The notification
// list: on a tablet, whose key window shows the map screen at its root,
// through the map screen's notification button; on a phone through the side
// menu (the drawer's left controller, when it can open the list; without
// one the push shows nothing, logged). The opt-in page as the opt-in
// programme's rules allow. Main thread.
class ORVProgramNotificationScreens final : public ORVNotificationScreens {
 public:
  void showNotificationListWithActivityIndicator(bool showActivityIndicator) override;
  void showOptInScreenIfRequiredFromSource(int source, const std::string& customURL) override;

  // The side menu under `root` that opens the list: the left controller of
  // a drawer, or the visible screen of a navigation stack there; null when
  // there is none or it cannot.
  static std::shared_ptr<ORVNotificationListOpener> sideMenuOf(
      const std::shared_ptr<ui::ViewController>& root);
};
