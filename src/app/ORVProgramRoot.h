#pragma once

#include <functional>
#include <memory>
#include <string>

class ORVMap;
class ORVMapViewController;
class ORVProgramSideMenu;
class ORVSearchThread;
namespace ui {
class NavigationController;
class ViewController;
class Window;
}  // namespace ui

// What the application delegates build the root interface from: the
// appearance, the first-run tutorial's gate, the phone's side menu and
// drawer centre, and the tablet's root. The program's least forms: the style
// controller's looks for the phone or the tablet; no tutorial; no side menu;
// in the centre the map screen of the active map in its navigation stack, or
// without an active map the catalogue of downloadable maps in its navigation
// controller (a guide edition shows the map screen without a map), with the
// least side menu (ORVProgramSideMenu) as the catalogue's presentation
// delegate; on a tablet the map screen with its map chooser. Features built
// later install their own through install(). Main thread.
class ORVProgramRoot {
 public:
  virtual ~ORVProgramRoot() = default;

  // The installed root (the least forms until another is installed).
  static std::shared_ptr<ORVProgramRoot> installed();
  // Installs `root`; nothing: the least forms again.
  static void install(std::shared_ptr<ORVProgramRoot> root);

  // The application's look.
  virtual void applyAppearance();
  // Shows the first-run tutorial in `window` and answers true, calling
  // `completion` when it closes; false when it is not shown (the caller then
  // goes on at once).
  virtual bool runGeneralTutorialInWindowWithCompletionReplayAgain(
      const std::shared_ptr<ui::Window>& window, std::function<void()> completion,
      bool replayAgain);
  // The phone's side menu, or nothing.
  virtual std::shared_ptr<ui::ViewController> leftDrawerViewController();
  // The phone's drawer centre.
  virtual std::shared_ptr<ui::ViewController> initialCenterViewController(
      const std::shared_ptr<ORVSearchThread>& searchThread);
  // The least side menu the phone's centre was made with (null before, and
  // when the centre is a map screen).
  std::shared_ptr<ORVProgramSideMenu> sideMenu() const { return sideMenu_; }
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
  // The phone's map screen of the pool's active map as the root of its
  // navigation stack; the hotel search is reset.
  static std::shared_ptr<ui::NavigationController> mapStackForActiveMap(
      const std::shared_ptr<ORVSearchThread>& searchThread);
  // Moves `screen` (loading its view) to the active map's last position and
  // zoom (12 to 18, else 13), or its centre at zoom 13 when it has none.
  static void placeOnActiveMap(ORVMapViewController& screen);
  // The window's root as one line: the controllers from the root inward
  // (containers name their centre, navigation stacks their top screen), and
  // the active map ("DrawerController > ORVNavigationControllerWithSpecialToolbar
  // > ORVMapViewController (map 1, Porto)").
  static std::string describe(const ui::Window& window);

 private:
  std::shared_ptr<ORVProgramSideMenu> sideMenu_;
};
