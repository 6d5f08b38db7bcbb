#pragma once

#include <functional>
#include <memory>

#include "platform/ui/ViewController.h"

namespace ui {

enum class DrawerSide { None = 0, Left = 1, Right = 2 };

// A container with a centre screen and drawers that slide in from the left
// (and right). The centre is always on screen; an open drawer appears and a
// closed one disappears (appearance callbacks). While a drawer is open, a
// touch on the uncovered part of the centre (a tap or a swipe) closes it
// and reaches nothing in the centre. Screens inside reach the
// container with ViewController::drawerController(). Animations and their
// completions run at once. Main thread only.
class DrawerController : public ViewController {
 public:
  using Completion = std::function<void(bool finished)>;

  DrawerController(std::shared_ptr<ViewController> center, std::shared_ptr<ViewController> left,
                   std::shared_ptr<ViewController> right = nullptr);
  ~DrawerController() override;

  std::shared_ptr<ViewController> centerViewController() const { return center_; }
  // Replaces the centre at once; an open drawer stays open.
  void setCenterViewController(std::shared_ptr<ViewController> center);
  // Replaces the centre and closes the drawer.
  void setCenterViewControllerWithCloseAnimationCompletion(std::shared_ptr<ViewController> center,
                                                           bool animated,
                                                           Completion completion = nullptr);
  std::shared_ptr<ViewController> leftDrawerViewController() const { return left_; }
  std::shared_ptr<ViewController> rightDrawerViewController() const { return right_; }

  DrawerSide openSide() const { return openSide_; }
  void openDrawerSideAnimatedCompletion(DrawerSide side, bool animated,
                                        Completion completion = nullptr);
  void closeDrawerAnimatedCompletion(bool animated, Completion completion = nullptr);
  void toggleDrawerSideAnimatedCompletion(DrawerSide side, bool animated,
                                          Completion completion = nullptr);
  double maximumLeftDrawerWidth() const { return leftWidth_; }
  void setMaximumLeftDrawerWidth(double width);
  double maximumRightDrawerWidth() const { return rightWidth_; }
  void setMaximumRightDrawerWidth(double width);

  void loadView() override;
  std::vector<std::shared_ptr<ViewController>> childViewControllersForAppearance() const override;
  // Places the centre and the open drawer; the container view calls it.
  void layoutContainer();

 private:
  std::shared_ptr<ViewController> drawerFor(DrawerSide side) const;
  void install(const std::shared_ptr<ViewController>& child);

  std::shared_ptr<ViewController> center_;
  std::shared_ptr<ViewController> left_;
  std::shared_ptr<ViewController> right_;
  DrawerSide openSide_ = DrawerSide::None;
  // Over the centre while a drawer is open (see the class comment).
  std::shared_ptr<View> closeShield_;
  double leftWidth_ = 280;
  double rightWidth_ = 280;
};

}  // namespace ui
