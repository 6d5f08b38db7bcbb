/*
 * Backs the startup tests with the longer bodies of the recording doubles and with the fixture's
 * setup and cleanup. `start` resets the shared application, configures the shell over a new
 * storage and only then builds the controller on `steps_`, so the controller's calls end up in one
 * list of lines. `TearDown` drops the controller first and then clears the process-wide pieces,
 * leaving the base fixture's cleanup for last.
 */
#include "app/StartupTestSupport.h"

#include "app/ORVAppOutsideEvents.h"
#include "app/ORVCommonAppDelegate.h"
#include "platform/base/NotificationCenter.h"
#include "platform/ui/Application.h"
#include "platform/ui/ViewController.h"
#include "shell/ORVDeviceInformationSingleton.h"

namespace apptest {

std::vector<std::string> RecordingSteps::actions() const {
  std::vector<std::string> result;
  for (const auto& call : calls) {
    // `back()` is undefined on an empty string, so the empty check has to come first.
    if (call.empty() || call.back() != '?') result.push_back(call);
  }
  return result;
}

std::string RecordingSteps::fileName(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  // "/tmp/a/maps.db" gives "maps.db", which keeps temporary directories out of the expected lines.
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool RecordingRoot::runGeneralTutorialInWindowWithCompletionReplayAgain(
    const std::shared_ptr<ui::Window>&, std::function<void()> completion, bool replayAgain) {
  calls_.push_back(std::string("root: tutorial") + (replayAgain ? " again" : ""));
  // The request is recorded either way, but on this path the completion is dropped without being
  // called.
  if (!showTutorial) return false;
  tutorialCompletion = std::move(completion);
  return true;
}

std::shared_ptr<ui::ViewController> RecordingRoot::leftDrawerViewController() {
  calls_.push_back("root: side menu");
  return nullptr;
}

std::shared_ptr<ui::ViewController> RecordingRoot::initialCenterViewController(
    const std::shared_ptr<ORVSearchThread>&) {
  calls_.push_back("root: centre");
  center = std::make_shared<ui::ViewController>();
  return center;
}

std::shared_ptr<ui::ViewController> RecordingRoot::tabletRootViewController(
    const std::shared_ptr<ORVSearchThread>&) {
  calls_.push_back("root: tablet");
  center = std::make_shared<ui::ViewController>();
  return center;
}

void StartupTest::start(const std::string& bundleId) {
  ui::Application::sharedApplication().resetForTesting();
  // A storage of its own for each start, so that no defaults carry over.
  ORVLaunchOptions launch = options();
  // The counter rises before use, so the first start gets "storage-1" and a second one in the same
  // test "storage-2".
  launch.storage = temp_.file("storage-" + std::to_string(++starts_));
  launch.bundleIdentifier = bundleId;
  configure(launch);
  controller_ = std::make_shared<ORVCommonAppDelegate>(
      steps_, std::make_shared<ORVAppOutsideEvents>(std::make_shared<QuietOutsideEventHandlers>()));
}

void StartupTest::TearDown() {
  controller_.reset();
  ORVDeviceInformationSingleton::setWiFiReachabilitySource(nullptr);
  ORVProgramRoot::install(nullptr);
  ui::Application::sharedApplication().resetForTesting();
  shelltest::ShellTest::TearDown();
}

}  // namespace apptest
