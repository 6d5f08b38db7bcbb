#pragma once

#include <memory>
#include <vector>

#include "platform/ui/ViewController.h"

namespace ui {

class GestureRecognizer;
class NavigationBar;
class NavigationController;
class Toolbar;

class NavigationControllerDelegate {
 public:
  virtual ~NavigationControllerDelegate() = default;
  virtual void navigationControllerWillShowViewControllerAnimated(NavigationController& nav,
                                                                  ViewController& vc,
                                                                  bool animated) {
    (void)nav, (void)vc, (void)animated;
  }
  virtual void navigationControllerDidShowViewControllerAnimated(NavigationController& nav,
                                                                 ViewController& vc,
                                                                 bool animated) {
    (void)nav, (void)vc, (void)animated;
  }
};

// A stack of screens with a navigation bar on top and an optional toolbar
// at the bottom. The top screen's view fills the area between the bars (or
// lies under translucent bars, its scroll view inset to match); its
// navigation item and toolbar items show on the bars. The stack is the
// controller's children, bottom first.
//
// Push and pop send the appearance callbacks of the screens concerned in
// the platform's order (the leaving screen's viewWillDisappear, the coming
// screen's viewWillAppear, then the did-callbacks in the same order) when the
// navigation controller is on screen. During a pop the leaving screen is no
// longer in viewControllers() while its disappearance callbacks run, and
// isMovingFromParentViewController() answers true.
//
// The back button pops the top screen (popViewControllerAnimated, which
// subclasses may override). Main thread only.
class NavigationController : public ViewController {
 public:
  explicit NavigationController(std::shared_ptr<ViewController> root = nullptr,
                                std::string nibName = {});
  ~NavigationController() override;

  std::vector<std::shared_ptr<ViewController>> viewControllers() const {
    return childViewControllers();
  }
  void setViewControllers(std::vector<std::shared_ptr<ViewController>> controllers) {
    setViewControllersAnimated(std::move(controllers), false);
  }
  void setViewControllersAnimated(std::vector<std::shared_ptr<ViewController>> controllers,
                                  bool animated);
  virtual void pushViewControllerAnimated(const std::shared_ptr<ViewController>& controller,
                                          bool animated);
  // The popped screen, or null when only the root is left.
  virtual std::shared_ptr<ViewController> popViewControllerAnimated(bool animated);
  // The screens popped, bottom first; empty when the target is not in the stack.
  virtual std::vector<std::shared_ptr<ViewController>> popToViewControllerAnimated(
      const ViewController* controller, bool animated);
  virtual std::vector<std::shared_ptr<ViewController>> popToRootViewControllerAnimated(
      bool animated);

  std::shared_ptr<ViewController> topViewController() const;
  // What the user sees: the top screen, or what it presents.
  std::shared_ptr<ViewController> visibleViewController() const;

  std::shared_ptr<NavigationBar> navigationBar();
  std::shared_ptr<Toolbar> toolbar();
  bool isNavigationBarHidden() const { return navigationBarHidden_; }
  void setNavigationBarHidden(bool hidden) { setNavigationBarHiddenAnimated(hidden, false); }
  void setNavigationBarHiddenAnimated(bool hidden, bool animated);
  bool isToolbarHidden() const { return toolbarHidden_; }
  void setToolbarHidden(bool hidden) { setToolbarHiddenAnimated(hidden, false); }
  void setToolbarHiddenAnimated(bool hidden, bool animated);
  // The edge swipe that pops; headless, only its enabled flag counts.
  std::shared_ptr<GestureRecognizer> interactivePopGestureRecognizer() const {
    return interactivePop_;
  }

  std::weak_ptr<NavigationControllerDelegate> delegate() const { return delegate_; }
  void setDelegate(std::weak_ptr<NavigationControllerDelegate> delegate) {
    delegate_ = std::move(delegate);
  }

  void loadView() override;
  std::vector<std::shared_ptr<ViewController>> childViewControllersForAppearance() const override;

  // Places the bars and the top screen's view; the container view calls it.
  void layoutContainer();
  // Shows the top screen's toolbar items and navigation items again.
  void updateBars();

 private:
  class BarDelegate;

  // The pops share this, so that an override of one pop is not run by another.
  std::vector<std::shared_ptr<ViewController>> popTo(const ViewController* controller,
                                                     bool animated);
  void showTop(const std::shared_ptr<ViewController>& leaving,
               const std::shared_ptr<ViewController>& coming, bool animated);
  bool toolbarShown() const;

  std::shared_ptr<NavigationBar> navigationBar_;
  std::shared_ptr<Toolbar> toolbar_;
  std::shared_ptr<BarDelegate> barDelegate_;
  std::shared_ptr<GestureRecognizer> interactivePop_;
  bool navigationBarHidden_ = false;
  bool toolbarHidden_ = true;
  std::weak_ptr<NavigationControllerDelegate> delegate_;
};

}  // namespace ui
