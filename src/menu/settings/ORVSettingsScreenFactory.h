#pragma once

#include <memory>

class ORVHelpScreenFactory;
class ORVMapViewPresentationDelegate;
class ORVOwnProfileSettingsRow;
namespace ui {
class ViewController;
}

// Makes the settings screens the program opens: the overview for a
// presenter, and the help and settings entries of the login screen and the
// own profile. Main thread.
class ORVSettingsScreenFactory {
 public:
  // The settings overview (an ORVSettingsViewController). `delegate` is the
  // map screen on a tablet (it closes the popover or sheet holding the
  // overview and presents the help browser full screen), the presenter's
  // own delegate when the overview is pushed; it may be empty, and then Done
  // and Help on a tablet do nothing beyond a logged line.
  static std::shared_ptr<ui::ViewController> settingsOverview(
      std::weak_ptr<ORVMapViewPresentationDelegate> delegate);

  // The login screen's help screens and the own profile's settings entry.
  static std::shared_ptr<ORVHelpScreenFactory> helpScreens();
  static std::shared_ptr<ORVOwnProfileSettingsRow> ownProfileRow();
};
