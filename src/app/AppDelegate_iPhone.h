#pragma once

#include <memory>

#include "app/GenericAppDelegate.h"

class ORVProgramRoot;
class ORVSearchThread;
namespace ui {
class DrawerController;
}

// The phone's application delegate: after the common launch and the first-run
// tutorial (at once when it is not shown) it builds the root interface once:
// a drawer container with the side menu on the left (when there is one) and
// the initial centre screen, kept for the life of the process; then a
// notification that launched the program is handled and the window is shown.
class AppDelegate_iPhone : public GenericAppDelegate {
 public:
  using GenericAppDelegate::GenericAppDelegate;

  bool applicationDidFinishLaunchingWithOptions(ui::Application& app,
                                                const nlohmann::json& options) override;

  std::shared_ptr<ui::DrawerController> drawerController() const { return drawerController_; }

  // The phone's root as the delegate builds it from `root`: a drawer around
  // the initial centre screen with the side menu on the left (when there is
  // one) in a navigation controller with the menu's bar tint and the logo as
  // its title view.
  static std::shared_ptr<ui::DrawerController> makeDrawer(
      ORVProgramRoot& root, const std::shared_ptr<ORVSearchThread>& searchThread);

 private:
  void buildRootInterface(ui::Application& app, const nlohmann::json& options);

  std::shared_ptr<ui::DrawerController> drawerController_;
};
