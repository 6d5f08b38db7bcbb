/*
 * Runs the base launch, then builds the tablet's root either from the tutorial's completion or
 * directly when the tutorial call returns false.
 */
#include "app/AppDelegate_iPad.h"

#include <nlohmann/json.hpp>

#include "app/ORVCommonAppDelegate.h"
#include "app/ORVProgramRoot.h"
#include "platform/ui/Window.h"

bool AppDelegate_iPad::applicationDidFinishLaunchingWithOptions(ui::Application& app,
                                                                const nlohmann::json& options) {
  const bool result = GenericAppDelegate::applicationDidFinishLaunchingWithOptions(app, options);
  // Copies options, whose reference may no longer be valid when the tutorial ends; app and this
  // are not copied, so both must outlive the completion.
  if (!ORVProgramRoot::installed()->runGeneralTutorialInWindowWithCompletionReplayAgain(
          window_, [this, &app, options] { buildRootInterface(app, options); }, false)) {
    buildRootInterface(app, options);
  }
  return result;
}

void AppDelegate_iPad::buildRootInterface(ui::Application& app, const nlohmann::json& options) {
  const auto root =
      ORVProgramRoot::installed()->tabletRootViewController(controller_->inMapSearchThread());
  if (window_) window_->setRootViewController(root);
  checkLaunchOptionForRemoteNotification(app, options);
  if (window_) window_->makeKeyAndVisible();
}
