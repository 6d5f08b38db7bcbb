/*
 * Decides at start-up whether the tutorial runs, shows it as the window's root with a fade and
 * tidies up after it closes. A run stores two callbacks, loads the storyboard for the device and
 * puts its controller into the window; hide() fades out and then runs the callbacks. isShown_
 * stays true from showing to the end of the fade-out and keeps a second controller from being
 * shown meanwhile. The window has to be set before a controller is shown, which the general run
 * does itself.
 */
#include "menu/tutorial/ORVTutorialManager.h"

#include <mutex>
#include <utility>

#include "menu/tutorial/ORVTutorialStoryboards.h"
#include "menu/tutorial/ORVTutorialViewController.h"
#include "platform/base/Log.h"
#include "platform/base/UserDefaults.h"
#include "platform/ui/Application.h"
#include "platform/ui/Device.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

const char* const kORVTutorialManagerGeneralTutorialBaseName = "ORVGeneralTutorial";

namespace {

std::mutex sharedMutex;
// Callers hold sharedMutex while they use the returned reference, as it gives direct access to the
// slot. The local static is made at the first call, so nothing depends on the order of static
// initialisation.
std::shared_ptr<ORVTutorialManager>& sharedManager() {
  static std::shared_ptr<ORVTutorialManager> manager;
  return manager;
}

}  // namespace

std::shared_ptr<ORVTutorialManager> ORVTutorialManager::sharedInstance() {
  std::lock_guard lock(sharedMutex);
  auto& manager = sharedManager();
  if (!manager) manager = std::make_shared<ORVTutorialManager>();
  return manager;
}

void ORVTutorialManager::resetSharedInstanceForTesting() {
  std::lock_guard lock(sharedMutex);
  // Drops just this reference, so code that still holds the old manager keeps it alive.
  sharedManager().reset();
}

std::string ORVTutorialManager::deviceSuffix() {
  return ui::isPad() ? "_iPad" : "_iPhone";
}

bool ORVTutorialManager::runGeneralTutorialInWindowWithCompletionReplayAgain(
    std::shared_ptr<ui::Window> window, std::function<void()> completion, bool replayAgain) {
  window_ = std::move(window);
  // For the general tutorial the stored flag alone decides.
  if (base::UserDefaults::standard().boolForKey(kGeneralTutorialDidRunKey)) {
    markTutorialAsShown();
    return false;
  }
  return runTutorialWithStoryboardBaseNameBaseNameUserDefaultsKeyCompletionReplayAgain(
      kORVTutorialManagerGeneralTutorialBaseName, kORVTutorialManagerGeneralTutorialBaseName,
      kGeneralTutorialDidRunKey, std::move(completion), replayAgain);
}

bool ORVTutorialManager::
    runTutorialWithStoryboardBaseNameBaseNameUserDefaultsKeyCompletionReplayAgain(
        const std::string& storyboardBaseName, const std::string& baseName,
        const std::string& userDefaultsKey, std::function<void()> completion, bool replayAgain) {
  if (base::UserDefaults::standard().boolForKey(userDefaultsKey) && !replayAgain) return false;
  // The key is captured by value, since the caller's string may be gone when the tutorial closes.
  internalCompletion_ = [userDefaultsKey] {
    auto& defaults = base::UserDefaults::standard();
    defaults.setBool(userDefaultsKey, true);
    defaults.synchronize();
  };
  completion_ = std::move(completion);
  baseName_ = baseName;
  showWithStoryboardBaseNameBaseName(storyboardBaseName, baseName);
  return true;
}

void ORVTutorialManager::showWithStoryboardBaseNameBaseName(const std::string& storyboardBaseName,
                                                            const std::string& baseName) {
  ORVTutorialStoryboards::registerStoryboards();
  const std::string suffix = deviceSuffix();
  const auto storyboard = ui::Storyboard::storyboardWithName(storyboardBaseName + suffix);
  const auto controller = storyboard ? storyboard->instantiateInitialViewController() : nullptr;
  if (!controller) {
    base::logError("tutorial") << "no tutorial storyboard " << storyboardBaseName << suffix;
    return;
  }
  // The name must be set before the controller goes into the window, because its viewWillAppear()
  // loads the content by it. On a phone the general tutorial gets "ORVGeneralTutorial_iPhone".
  if (auto tutorial = std::dynamic_pointer_cast<ORVTutorialViewController>(controller)) {
    tutorial->setContentName(baseName + suffix);
  }
  base::logInfo("tutorial") << "showing the tutorial " << storyboardBaseName << suffix;
  showWithViewController(controller);
}

void ORVTutorialManager::showWithViewController(
    const std::shared_ptr<ui::ViewController>& controller) {
  if (isShown_ || !controller) return;
  ui::Device::currentDevice().beginGeneratingDeviceOrientationNotifications();
  isShown_ = true;
  activeViewController_ = controller;
  auto view = controller->view();
  // Transparent before it becomes the root, so that the fade-in does not start with a flash of the
  // full view.
  view->setAlpha(0);
  if (window_) {
    window_->setRootViewController(controller);
    window_->makeKeyAndVisible();
  }
  ui::View::animateWithDurationAnimations(kFadeDuration, [view] { view->setAlpha(1); });
}

void ORVTutorialManager::hide() {
  if (!isShown_) return;
  ui::Device::currentDevice().endGeneratingDeviceOrientationNotifications();
  std::shared_ptr<ui::View> view = activeViewController_ ? activeViewController_->view() : nullptr;
  // The captured shared pointer keeps the manager alive until the fade ends. The run's key is
  // stored before the caller's completion runs, and isShown_ is still true during both.
  auto finished = [self = shared_from_this()](bool) {
    // std::exchange empties the member before the call, so a second hide() during the fade finds
    // no callback left to run.
    if (auto internal = std::exchange(self->internalCompletion_, nullptr)) internal();
    base::logInfo("tutorial") << "the tutorial closed";
    if (auto completion = std::exchange(self->completion_, nullptr)) completion();
    self->isShown_ = false;
    self->baseName_.reset();
  };
  ui::View::animateWithDurationAnimationsCompletion(
      kFadeDuration,
      [view] {
        if (view) view->setAlpha(0);
      },
      finished);
}

void ORVTutorialManager::markTutorialAsShown() {
  auto& defaults = base::UserDefaults::standard();
  defaults.setBool(kGeneralTutorialDidRunKey, true);
  defaults.synchronize();
}
