#pragma once

#include <functional>
#include <memory>
#include <string>

class ORVLeftSideDrawerViewController;
class ORVMap;
class ORVMapViewController;
class ORVSearchThread;
namespace ui {
class ViewController;
class Window;
}  // namespace ui

// What the application delegates build the root interface from: the
// appearance, the first-run tutorial's gate, the phone's side menu and
// drawer centre, and the tablet's root. The program's forms: the style
// controller's looks for the phone or the tablet; the first-run tutorial
// (ORVTutorialManager) until it has run once; the side menu
// (ORVLeftSideDrawerViewController, one per root, made on first use) on the
// phone's left, which also gives the drawer's first centre: the map screen
// of the active map in its navigation stack, or without one the catalogue of
// downloadable maps; on a tablet the map screen with its map chooser.
// install() puts another root in place. Main thread.
class ORVProgramRoot {
 public:
  virtual ~ORVProgramRoot() = default;

  // The installed root (the program's own until another is installed).
  static std::shared_ptr<ORVProgramRoot> installed();
  // Installs `root`; nothing: the program's own again.
  static void install(std::shared_ptr<ORVProgramRoot> root);

  // The application's look.
  virtual void applyAppearance();
  // Shows the first-run tutorial in `window` and answers true, calling
  // `completion` when it closes; false when it is not shown (the caller then
  // goes on at once).
  virtual bool runGeneralTutorialInWindowWithCompletionReplayAgain(
      const std::shared_ptr<ui::Window>& window, std::function<void()> completion,
      bool replayAgain);
  // The phone's side menu (made on the first call, the same one after).
  virtual std::shared_ptr<ui::ViewController> leftDrawerViewController();
  // The phone's drawer centre, as the side menu gives it; the map screens
  // the side menu makes from now on search on `searchThread`.
  virtual std::shared_ptr<ui::ViewController> initialCenterViewController(
      const std::shared_ptr<ORVSearchThread>& searchThread);
  // A map screen the side menu opens: on the search thread
  // initialCenterViewController was given (none before).
  std::shared_ptr<ORVMapViewController> sideMenuMapScreen() const;
  // The side menu made by leftDrawerViewController or
  // initialCenterViewController (null before).
  std::shared_ptr<ORVLeftSideDrawerViewController> sideMenu() const { return sideMenu_; }
  // The tablet's root.
  virtual std::shared_ptr<ui::ViewController> tabletRootViewController(
      const std::shared_ptr<ORVSearchThread>& searchThread);

  // The map the root opens: in a guide edition the pool's active map, else
  // the last active map of the local maps list among the installed maps; it
  // becomes the pool's active map. Nothing without one.
  static std::shared_ptr<ORVMap> activateMapForRoot();
  // Moves the window's map screen to the pool's active map, as opening a map
  // from the list of installed maps does: its last position and zoom (12 to
  // 18, else 13), or its centre at zoom 13 when it has none. Called when a
  // map installed while the program runs becomes the active map, so that the
  // screen no longer shows (and, as the program ends, saves the position of)
  // the map it opened with; when the catalogue shows instead, the side menu
  // launches the map. Nothing without an active map.
  static void showActiveMap(const ui::Window& window);
  // The window's root as one line: the controllers from the root inward
  // (containers name their centre, navigation stacks their top screen), and
  // the active map ("DrawerController > ORVNavigationControllerWithSpecialToolbar
  // > ORVMapViewController (map 1, Porto)"; an open drawer names its side
  // "DrawerController (left open)").
  static std::string describe(const ui::Window& window);

 private:
  // The side menu, made on the first call.
  const std::shared_ptr<ORVLeftSideDrawerViewController>& phoneSideMenu();

  std::shared_ptr<ORVLeftSideDrawerViewController> sideMenu_;
  std::shared_ptr<ORVSearchThread> sideMenuSearchThread_;
};
