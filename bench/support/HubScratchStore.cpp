/*
 * Does all the set-up inside the initializer of a function-local static, so a failure is
 * remembered too: `fill` is then not run, and later calls return the same error without trying
 * again.
 */
#include "support/HubScratchStore.h"

#include "app/ORVProgramServices.h"
#include "hub/ORVHubPersistController.h"
#include "platform/base/Log.h"
#include "platform/base/RunLoop.h"
#include "shell/ORVLaunchOptions.h"
#include "support/PortoCity.h"

namespace hubscratch {

base::Status start(void (*fill)(base::Database&)) {
  // Static as well, so the directory lasts until the process ends.
  static portocity::Scratch scratch;
  static const base::Status started = [fill] {
    base::setMinimumLogLevel(base::LogLevel::Error);
    base::RunLoop::bindMainToCurrentThread();
    ORVLaunchOptions options;
    options.bundleIdentifier = "com.orvane.citymaps";
    options.networkInterface = "";
    base::Status configured = portocity::configureScratchShell(scratch.path(), options);
    if (!configured) return configured;
    ORVProgramServices::installHubStore();
    ORVHubPersistController::sharedInstance()->inDatabase(fill);
    return configured;
  }();
  return started;
}

}  // namespace hubscratch
