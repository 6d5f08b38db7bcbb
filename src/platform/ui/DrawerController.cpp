/*
 * Shows a centre child and at most one of two side drawers by adding their views to one container
 * view and taking them out again. openSide_ is the state the rest hangs on: layoutContainer reads
 * it to shift the centre, and the list of children for appearance follows it. Opening puts the
 * drawer's view beneath the centre, lays a touch shield over the centre and moves both aside;
 * closing undoes these steps. While the container is on screen, each change runs between a begin
 * and an end appearance call on the child concerned.
 */
#include "platform/ui/DrawerController.h"

#include <memory>
#include <utility>

#include "platform/ui/Screen.h"
#include "platform/ui/Touch.h"
#include "platform/ui/View.h"

namespace ui {

namespace {

// Passes the view's own layout pass to the controller, so the children are placed again for the
// container's current bounds. The cast gives null when the owner is not a drawer controller, and
// then nothing is placed.
class DrawerContainerView : public View {
 public:
  using View::View;
  void layoutSubviews() override {
    if (auto* drawer = dynamic_cast<DrawerController*>(viewController())) drawer->layoutContainer();
  }
};

// Lies over the centre while a drawer is open: a touch there (a tap or a
// swipe) closes the drawer when it ends and reaches nothing below.
class DrawerCloseShield : public View {
 public:
  explicit DrawerCloseShield(std::weak_ptr<DrawerController> drawer) : drawer_(std::move(drawer)) {}
  void touchesBegan(const Touches&) override {}
  void touchesMoved(const Touches&) override {}
  void touchesEnded(const Touches&) override {
    if (auto drawer = drawer_.lock()) drawer->closeDrawerAnimatedCompletion(true);
  }
  void touchesCancelled(const Touches&) override {}

 private:
  // Weak because the controller owns the shield through closeShield_; a strong pointer back would
  // keep both alive for good.
  std::weak_ptr<DrawerController> drawer_;
};

}  // namespace

DrawerController::DrawerController(std::shared_ptr<ViewController> center,
                                   std::shared_ptr<ViewController> left,
                                   std::shared_ptr<ViewController> right)
    : center_(std::move(center)), left_(std::move(left)), right_(std::move(right)) {
  // Null children are skipped, so a side may be left without a drawer. No view is touched here;
  // that waits for loadView or for a drawer to open.
  for (auto* child : {&center_, &left_, &right_}) {
    if (!*child) continue;
    (*child)->willMoveToParentViewController(this);
    insertChildInternal(*child, childViewControllers().size());
    (*child)->setParentInternal(this);
    (*child)->didMoveToParentViewController(this);
  }
}

DrawerController::~DrawerController() = default;

// Null means either that no side was asked for or that the side has no controller, so callers need
// one test for both.
std::shared_ptr<ViewController> DrawerController::drawerFor(DrawerSide side) const {
  if (side == DrawerSide::Left) return left_;
  if (side == DrawerSide::Right) return right_;
  return nullptr;
}

void DrawerController::loadView() {
  auto v = std::make_shared<DrawerContainerView>(Screen::mainScreen().bounds());
  v->setAutoresizingMask(kAutoresizingFlexibleWidth | kAutoresizingFlexibleHeight);
  v->setBackgroundColor(Color::black());
  // The view must be set before install, which returns at once while the controller has no loaded
  // view.
  setView(v);
  if (center_) install(center_);
}

void DrawerController::install(const std::shared_ptr<ViewController>& child) {
  if (!isViewLoaded() || !child) return;
  auto v = child->view();
  if (child == center_) {
    view()->addSubview(v);
  } else {
    // At index 0 the drawer lies under the centre, which uncovers it by moving aside.
    view()->insertSubviewAtIndex(v, 0);
  }
  // A centre added just now would lie above an existing shield and take its touches, so the shield
  // goes back on top.
  if (closeShield_) view()->bringSubviewToFront(closeShield_.get());
  layoutContainer();
}

std::vector<std::shared_ptr<ViewController>> DrawerController::childViewControllersForAppearance()
    const {
  std::vector<std::shared_ptr<ViewController>> shown;
  if (center_) shown.push_back(center_);
  if (auto open = drawerFor(openSide_)) shown.push_back(open);
  return shown;
}

void DrawerController::layoutContainer() {
  if (!isViewLoaded()) return;
  const Rect b = view()->bounds();
  // With a container 320 wide and drawers of 280, an open left drawer moves the centre and shield
  // to x = 280, leaving 40 points of them in view. An open right drawer moves them to x = -280, so
  // they show from 0 to 40, and that drawer starts at 320 - 280 = 40.
  double shift = 0;
  if (openSide_ == DrawerSide::Left) shift = leftWidth_;
  if (openSide_ == DrawerSide::Right) shift = -rightWidth_;
  if (center_ && center_->isViewLoaded()) center_->view()->setFrame(b.offsetBy(shift, 0));
  if (closeShield_) closeShield_->setFrame(b.offsetBy(shift, 0));
  if (left_ && left_->isViewLoaded()) left_->view()->setFrame(Rect(0, 0, leftWidth_, b.height));
  if (right_ && right_->isViewLoaded()) {
    right_->view()->setFrame(Rect(b.width - rightWidth_, 0, rightWidth_, b.height));
  }
}

void DrawerController::setMaximumLeftDrawerWidth(double width) {
  leftWidth_ = width;
  layoutContainer();
}

void DrawerController::setMaximumRightDrawerWidth(double width) {
  rightWidth_ = width;
  layoutContainer();
}

void DrawerController::setCenterViewController(std::shared_ptr<ViewController> center) {
  if (center == center_) return;
  // The callbacks below may drop the last outside reference to this container, so one is held
  // until the method returns.
  auto keep = self<DrawerController>();
  auto old = center_;
  const bool onScreen = isViewLoaded() && isVisible();
  if (center) {
    // A controller has one parent at a time, so the new centre leaves its present one before it
    // joins this container.
    if (center->parentViewController()) center->removeFromParentViewController();
    center->willMoveToParentViewController(this);
    insertChildInternal(center, childViewControllers().size());
    center->setParentInternal(this);
  }
  if (old) old->willMoveToParentViewController(nullptr);
  // Must come before install, which tells a centre from a drawer by comparing the child with
  // center_.
  center_ = center;
  if (center) {
    if (isViewLoaded()) {
      center->view();
      install(center);
    }
  }
  if (onScreen) {
    if (old) old->beginAppearanceTransitionAnimated(false, false);
    if (center) center->beginAppearanceTransitionAnimated(true, false);
  }
  // The old view is taken out only if it still sits directly in this container; a callback may
  // have moved it elsewhere.
  if (old && old->isViewLoaded() && isViewLoaded() && old->view()->superview() == view().get()) {
    old->view()->removeFromSuperview();
  }
  if (onScreen) {
    if (old) old->endAppearanceTransition();
    if (center) center->endAppearanceTransition();
  }
  // The old centre stays a child until its disappearance has ended, and only then loses its
  // parent.
  if (old) {
    eraseChildInternal(old.get());
    old->setParentInternal(nullptr);
    old->didMoveToParentViewController(nullptr);
  }
  if (center) center->didMoveToParentViewController(this);
}

void DrawerController::setCenterViewControllerWithCloseAnimationCompletion(
    std::shared_ptr<ViewController> center, bool animated, Completion completion) {
  // The new centre first takes the shifted place of the old one if a drawer is open, and the close
  // then moves it back to x = 0.
  setCenterViewController(std::move(center));
  closeDrawerAnimatedCompletion(animated, std::move(completion));
}

void DrawerController::openDrawerSideAnimatedCompletion(DrawerSide side, bool animated,
                                                        Completion completion) {
  auto keep = self<DrawerController>();
  auto drawer = drawerFor(side);
  // None, or a side without a controller, completes with false; a drawer that is already open
  // completes with true. Neither changes anything.
  if (!drawer || openSide_ == side) {
    if (completion) completion(drawer != nullptr);
    return;
  }
  // At most one drawer is open, so the other side closes first, which also removes its shield
  // before a new one is made.
  if (openSide_ != DrawerSide::None) closeDrawerAnimatedCompletion(false);
  const bool onScreen = isViewLoaded() && isVisible();
  if (isViewLoaded()) {
    install(drawer);
    closeShield_ = std::make_shared<DrawerCloseShield>(self<DrawerController>());
    view()->addSubview(closeShield_);
  }
  // Set after install, which therefore still lays the centre out unshifted, and before
  // layoutContainer, which needs the new side to move it.
  openSide_ = side;
  if (onScreen) drawer->beginAppearanceTransitionAnimated(true, animated);
  layoutContainer();
  if (onScreen) drawer->endAppearanceTransition();
  if (completion) completion(true);
}

void DrawerController::closeDrawerAnimatedCompletion(bool animated, Completion completion) {
  auto keep = self<DrawerController>();
  auto drawer = drawerFor(openSide_);
  if (!drawer) {
    if (completion) completion(true);
    return;
  }
  const bool onScreen = isViewLoaded() && isVisible();
  if (onScreen) drawer->beginAppearanceTransitionAnimated(false, animated);
  // The drawer was looked up before this, since drawerFor(openSide_) gives null from here on.
  // Clearing the side also makes layoutContainer below return the centre to x = 0.
  openSide_ = DrawerSide::None;
  if (closeShield_) {
    closeShield_->removeFromSuperview();
    closeShield_.reset();
  }
  if (drawer->isViewLoaded() && drawer->view()->superview()) drawer->view()->removeFromSuperview();
  layoutContainer();
  if (onScreen) drawer->endAppearanceTransition();
  if (completion) completion(true);
}

void DrawerController::toggleDrawerSideAnimatedCompletion(DrawerSide side, bool animated,
                                                          Completion completion) {
  if (openSide_ == side)
    closeDrawerAnimatedCompletion(animated, std::move(completion));
  else
    openDrawerSideAnimatedCompletion(side, animated, std::move(completion));
}

}  // namespace ui
