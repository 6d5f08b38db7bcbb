#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace ui {
class ViewController;
class Window;
}  // namespace ui

// Storyboard and content base name of the general tutorial.
extern const char* const kORVTutorialManagerGeneralTutorialBaseName;

// The first-run tutorial: puts a full-screen, swipeable introduction into
// the application window as its root view controller and hands control back
// to the start-up code when the user closes it. The storyboard ("<base
// name>_iPhone" or "_iPad", registered with ui::Storyboard) and the content
// list (the resource "<base name>_iPhone.json" or "_iPad.json") follow the
// device's idiom. Main thread.
class ORVTutorialManager : public std::enable_shared_from_this<ORVTutorialManager> {
 public:
  // The user default that records that the general tutorial has run.
  static constexpr const char* kGeneralTutorialDidRunKey = "generalTutorialDidRunKey";
  // The fade in and out of the tutorial, in seconds.
  static constexpr double kFadeDuration = 0.5;

  // The one manager, made on the first call (once, under a lock).
  static std::shared_ptr<ORVTutorialManager> sharedInstance();
  static std::shared_ptr<ORVTutorialManager> sharedTutorialManager() { return sharedInstance(); }
  // Drops the shared manager (tests); the next call makes a new one.
  static void resetSharedInstanceForTesting();

  // "_iPad" when the device is a tablet, else "_iPhone".
  static std::string deviceSuffix();

  // The start-up gate. false when "generalTutorialDidRunKey" is set (also
  // with `replayAgain`): nothing is shown, `completion` is neither kept nor
  // called and the caller goes on at once. true when the tutorial is now the
  // window's root: `completion` runs once, when it closes, after the fade-out
  // and after the key was stored; it then replaces the window's root.
  bool runGeneralTutorialInWindowWithCompletionReplayAgain(std::shared_ptr<ui::Window> window,
                                                           std::function<void()> completion,
                                                           bool replayAgain);
  // The generic run: true when the tutorial was started (the key unset, or
  // `replayAgain`).
  bool runTutorialWithStoryboardBaseNameBaseNameUserDefaultsKeyCompletionReplayAgain(
      const std::string& storyboardBaseName, const std::string& baseName,
      const std::string& userDefaultsKey, std::function<void()> completion, bool replayAgain);
  // Loads the storyboard of the device and shows its initial controller
  // with the content name set; nothing (logged) without the storyboard.
  void showWithStoryboardBaseNameBaseName(const std::string& storyboardBaseName,
                                          const std::string& baseName);
  // Shows `controller` as the tutorial (nothing while one is shown).
  void showWithViewController(const std::shared_ptr<ui::ViewController>& controller);
  // Fades the tutorial out, then runs the stored completions (the internal
  // one first). Nothing while none is shown. The tutorial stays the window's
  // root until the caller's completion replaces it.
  void hide();
  // Stores "generalTutorialDidRunKey" = true.
  static void markTutorialAsShown();

  // Content base name of the tutorial on screen; nothing when none.
  const std::optional<std::string>& baseName() const { return baseName_; }
  std::shared_ptr<ui::Window> window() const { return window_; }
  void setWindow(std::shared_ptr<ui::Window> window) { window_ = std::move(window); }
  std::shared_ptr<ui::ViewController> activeViewController() const { return activeViewController_; }
  bool isShown() const { return isShown_; }

 private:
  std::optional<std::string> baseName_;
  std::shared_ptr<ui::Window> window_;
  std::shared_ptr<ui::ViewController> activeViewController_;
  std::function<void()> internalCompletion_;
  std::function<void()> completion_;
  bool isShown_ = false;
};
