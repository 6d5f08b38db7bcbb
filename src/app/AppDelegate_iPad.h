#pragma once

#include "app/GenericAppDelegate.h"

// The tablet's application delegate: after the common launch and the
// first-run tutorial (at once when it is not shown) the map screen with its
// map chooser becomes the window's root; then a notification that launched
// the program is handled and the window is shown.
class AppDelegate_iPad : public GenericAppDelegate {
 public:
  using GenericAppDelegate::GenericAppDelegate;

  bool applicationDidFinishLaunchingWithOptions(ui::Application& app,
                                                const nlohmann::json& options) override;

 private:
  void buildRootInterface(ui::Application& app, const nlohmann::json& options);
};
