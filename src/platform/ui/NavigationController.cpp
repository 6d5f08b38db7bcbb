/*
 * Keeps the child stack, the two bars and the container view in step. Push and pop change the
 * child list first and then call showTop, which refills the bars, lays out the container and runs
 * the appearance callbacks. Replacing the whole stack does the same unless the top screen stays,
 * when refreshing the bars is enough. A tap on the back button arrives through the bar's delegate
 * and joins the same pop path. Whether the bars show is worked out again at each layout from the
 * two hidden flags and the top screen.
 */
#include "platform/ui/NavigationController.h"

#include <algorithm>

#include "platform/base/Log.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/PanGestureRecognizer.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Toolbar.h"
#include "platform/ui/View.h"

namespace ui {

namespace {

constexpr double kNavigationBarHeight = 44;

// The navigation controller's own view: it lays out the bars and the top
// screen whenever its size changes.
class NavigationContainerView : public View {
 public:
  using View::View;
  void layoutSubviews() override {
    // The cast yields null when the view's controller is not a NavigationController, and the
    // layout pass then places nothing.
    if (auto* nav = dynamic_cast<NavigationController*>(viewController())) nav->layoutContainer();
  }
};

}  // namespace

// The navigation bar's back button pops through the controller.
class NavigationController::BarDelegate : public NavigationBarDelegate {
 public:
  explicit BarDelegate(NavigationController& nav) : nav_(nav) {}
  // Runs the pop through the controller's virtual method, so a subclass override sees back button
  // taps too. That path ends in updateBars, which hands the bar its shortened item list.
  bool navigationBarShouldPopItem(NavigationBar& bar, NavigationItem& item) override {
    (void)bar, (void)item;
    // Callbacks during the pop may drop the last outside reference to the controller; this one
    // keeps nav_ valid until the call returns.
    auto keep = nav_.self<NavigationController>();
    nav_.popViewControllerAnimated(true);
    return false;  // the controller updated the bar's items itself
  }
  BarPosition positionForBar(View& bar) override {
    // layoutContainer gives the bar a y above 0 only when it has moved it below the status bar, so
    // the frame alone tells the two cases apart.
    return bar.frame().y > 0 ? BarPosition::TopAttached : BarPosition::Top;
  }

 private:
  // A plain reference is enough because the controller owns this object through barDelegate_.
  NavigationController& nav_;
};

NavigationController::NavigationController(std::shared_ptr<ViewController> root,
                                           std::string nibName)
    : ViewController(std::move(nibName)) {
  navigationBar_ = std::make_shared<NavigationBar>();
  toolbar_ = std::make_shared<Toolbar>();
  toolbar_->setHidden(true);
  // The bar holds its delegate weakly, so barDelegate_ must keep the object alive or back button
  // taps would find no delegate.
  barDelegate_ = std::make_shared<BarDelegate>(*this);
  navigationBar_->setDelegate(barDelegate_);
  interactivePop_ = std::make_shared<PanGestureRecognizer>();
  // The root joins without showTop: there is no container view yet, so loadView inserts its view
  // later, and updateBars only fills the bars.
  if (root) {
    root->willMoveToParentViewController(this);
    insertChildInternal(root, 0);
    root->setParentInternal(this);
    root->didMoveToParentViewController(this);
    updateBars();
  }
}

NavigationController::~NavigationController() = default;

std::shared_ptr<NavigationBar> NavigationController::navigationBar() {
  return navigationBar_;
}

std::shared_ptr<Toolbar> NavigationController::toolbar() {
  return toolbar_;
}

std::shared_ptr<ViewController> NavigationController::topViewController() const {
  const auto& stack = childViewControllers();
  return stack.empty() ? nullptr : stack.back();
}

// Follows the chain of presented controllers to its end: if the top screen A presents B and B
// presents C, the result is C. An empty stack gives null.
std::shared_ptr<ViewController> NavigationController::visibleViewController() const {
  auto top = topViewController();
  if (!top) return nullptr;
  std::shared_ptr<ViewController> v = top;
  while (v->presentedViewController()) v = v->presentedViewController();
  return v;
}

void NavigationController::loadView() {
  auto v = std::make_shared<NavigationContainerView>(Screen::mainScreen().bounds());
  v->setAutoresizingMask(kAutoresizingFlexibleWidth | kAutoresizingFlexibleHeight);
  v->setBackgroundColor(Color::white(1));
  // Must come before updateBars below, which asks for a layout only once the view counts as
  // loaded.
  setView(v);
  v->addSubview(navigationBar_);
  v->addSubview(toolbar_);
  // Index 0 puts the screen's view behind both bars, which translucent bars rely on.
  if (auto top = topViewController()) v->insertSubviewAtIndex(top->view(), 0);
  updateBars();
}

std::vector<std::shared_ptr<ViewController>>
NavigationController::childViewControllersForAppearance() const {
  // Names the top screen alone; the screens below it are covered and take no part.
  if (auto top = topViewController()) return {top};
  return {};
}

bool NavigationController::toolbarShown() const {
  if (toolbarHidden_) return false;
  // The size test exempts the root: with one screen its hidesBottomBarWhenPushed is ignored, with
  // two or more the top screen's flag decides.
  const auto& stack = childViewControllers();
  // A pushed screen may hide the bottom bar while it is on top.
  if (stack.size() > 1 && stack.back()->hidesBottomBarWhenPushed()) return false;
  return true;
}

void NavigationController::setNavigationBarHiddenAnimated(bool hidden, bool animated) {
  (void)animated;
  navigationBarHidden_ = hidden;
  navigationBar_->setHidden(hidden);
  if (isViewLoaded()) view()->setNeedsLayout();
}

void NavigationController::setToolbarHiddenAnimated(bool hidden, bool animated) {
  (void)animated;
  toolbarHidden_ = hidden;
  // Clearing the flag may still leave the toolbar hidden, because the top screen can ask for that;
  // hence toolbarShown and not the argument.
  toolbar_->setHidden(!toolbarShown());
  if (isViewLoaded()) view()->setNeedsLayout();
}

void NavigationController::updateBars() {
  std::vector<std::shared_ptr<NavigationItem>> items;
  // The bar gets the items of the whole stack, bottom first, because its back button takes its
  // title from the item below the top one.
  for (const auto& vc : childViewControllers()) items.push_back(vc->navigationItem());
  navigationBar_->setItems(std::move(items));
  auto top = topViewController();
  toolbar_->setItems(top ? top->toolbarItems() : std::vector<std::shared_ptr<BarButtonItem>>{});
  toolbar_->setHidden(!toolbarShown());
  if (isViewLoaded()) view()->setNeedsLayout();
}

// Works out both bar frames, then the content frame, then the scroll insets, each from the one
// before. With a status bar 20 high and the container at the screen's top, the bar starts at 20
// and barBottom is 64, or 20 when the bar is hidden.
void NavigationController::layoutContainer() {
  if (!isViewLoaded()) return;
  auto container = view();
  const Rect b = container->bounds();
  // The bar sits under the status bar when the view starts at the screen's top.
  double statusInset = 0;
  const Rect statusBar = Application::sharedApplication().statusBarFrame();
  if (!statusBar.isEmpty() && container->window() &&
      container->convertPointToView({0, 0}, nullptr).y < statusBar.height) {
    statusInset = statusBar.height;
  }
  const bool barShown = !navigationBarHidden_;
  navigationBar_->setHidden(!barShown);
  navigationBar_->setFrame(Rect(0, statusInset, b.width, kNavigationBarHeight));
  const double barBottom = barShown ? statusInset + kNavigationBarHeight : statusInset;
  const bool toolShown = toolbarShown();
  toolbar_->setHidden(!toolShown);
  toolbar_->setFrame(Rect(0, b.height - kNavigationBarHeight, b.width, kNavigationBarHeight));
  container->bringSubviewToFront(navigationBar_.get());
  container->bringSubviewToFront(toolbar_.get());

  auto top = topViewController();
  if (!top || !top->isViewLoaded()) return;
  auto content = top->view();
  // A view that has been moved to another parent is not this container's to place.
  if (content->superview() != container.get()) return;
  const unsigned edges = top->edgesForExtendedLayout();
  // A hidden bar lets the content reach the container's edge whatever the screen's extended edges
  // say; a visible one must be translucent and the edge requested.
  const bool underTop = !barShown || (navigationBar_->isTranslucent() && (edges & kRectEdgeTop));
  const bool underBottom = !toolShown || (toolbar_->isTranslucent() && (edges & kRectEdgeBottom));
  const double y = underTop ? 0 : barBottom;
  const double bottom = underBottom ? b.height : b.height - kNavigationBarHeight;
  content->setFrame(Rect(0, y, b.width, bottom - y));
  if (top->automaticallyAdjustsScrollViewInsets()) {
    if (auto* scroll = dynamic_cast<ScrollView*>(content.get())) {
      EdgeInsets in = scroll->contentInset();
      // The inset makes up for what the frame does not: content starting at y 0 is inset by
      // barBottom, content already starting at barBottom by 0. Left and right insets keep their
      // values.
      in.top = underTop ? barBottom : 0;
      in.bottom = underBottom && toolShown ? kNavigationBarHeight : 0;
      // Read before the inset is replaced, since the test for content resting at its top needs the
      // former value.
      const EdgeInsets old = scroll->contentInset();
      if (in != old) {
        scroll->setContentInset(in);
        scroll->setScrollIndicatorInsets(in);
        // Content resting at its top stays at the (new) top, below the bar.
        if (scroll->contentOffset().y == -old.top) {
          // With the top inset going from 0 to 64, an offset of 0 becomes -64; a list scrolled to
          // 100 stays at 100.
          scroll->setContentOffset({scroll->contentOffset().x, -in.top});
        }
      }
    }
  }
}

// Swaps the visible screen after the stack has changed. Either screen may be null: leaving on a
// first push, coming when the stack was emptied.
void NavigationController::showTop(const std::shared_ptr<ViewController>& leaving,
                                   const std::shared_ptr<ViewController>& coming, bool animated) {
  // Taken once up front, so that the begin and end calls below stay paired even if a callback
  // changes the visibility.
  const bool onScreen = isViewLoaded() && isVisible();
  if (isViewLoaded() && coming) {
    auto v = coming->view();
    if (v->superview() != view().get()) view()->insertSubviewAtIndex(v, 0);
  }
  updateBars();
  if (isViewLoaded()) layoutContainer();
  if (onScreen) {
    if (leaving) leaving->beginAppearanceTransitionAnimated(false, animated);
    if (coming) coming->beginAppearanceTransitionAnimated(true, animated);
  }
  // Removal sits between the begin and end calls, so the view is still in place when the
  // disappearance begins. The superview test spares a view that a callback has moved elsewhere.
  if (leaving && leaving != coming && leaving->isViewLoaded() && isViewLoaded() &&
      leaving->view()->superview() == view().get()) {
    leaving->view()->removeFromSuperview();
  }
  if (onScreen) {
    if (leaving) leaving->endAppearanceTransition();
    if (coming) coming->endAppearanceTransition();
  }
  if (isViewLoaded()) view()->layoutIfNeeded();
}

void NavigationController::pushViewControllerAnimated(const std::shared_ptr<ViewController>& vc,
                                                      bool animated) {
  if (!vc) return;
  // Refused before any callback runs, so the stack and the controller stay as they were.
  if (vc->parentViewController() || vc->presentingViewController()) {
    base::logError("ui") << "cannot push a controller that already has a parent or presenter";
    return;
  }
  auto keep = self<NavigationController>();
  auto leaving = topViewController();
  if (auto d = delegate_.lock())
    d->navigationControllerWillShowViewControllerAnimated(*this, *vc, animated);
  vc->willMoveToParentViewController(this);
  insertChildInternal(vc, childViewControllers().size());
  vc->setParentInternal(this);
  // Set just around showTop, so the appearance callbacks can tell a push from a return to a screen
  // already in the stack.
  vc->setMovingToParent(true);
  showTop(leaving, vc, animated);
  vc->setMovingToParent(false);
  vc->didMoveToParentViewController(this);
  if (auto d = delegate_.lock())
    d->navigationControllerDidShowViewControllerAnimated(*this, *vc, animated);
}

std::shared_ptr<ViewController> NavigationController::popViewControllerAnimated(bool animated) {
  // A copy, since popTo edits the child list. For the stack A, B, C the target is B and the popped
  // list holds just C.
  const auto stack = childViewControllers();
  if (stack.size() < 2) return nullptr;
  auto popped = popTo(stack[stack.size() - 2].get(), animated);
  return popped.empty() ? nullptr : popped.back();
}

std::vector<std::shared_ptr<ViewController>> NavigationController::popToViewControllerAnimated(
    const ViewController* target, bool animated) {
  return popTo(target, animated);
}

// Pops what lies above the target. A target already on top gives an empty list with no callbacks
// and no log line; for A, B, C, D and target B the result is C, D, with D leaving.
std::vector<std::shared_ptr<ViewController>> NavigationController::popTo(
    const ViewController* target, bool animated) {
  const auto stack = childViewControllers();
  auto it = std::find_if(stack.begin(), stack.end(),
                         [target](const auto& vc) { return vc.get() == target; });
  if (it == stack.end()) {
    base::logError("ui") << "pop to a controller that is not in the stack";
    return {};
  }
  std::vector<std::shared_ptr<ViewController>> popped(it + 1, stack.end());
  if (popped.empty()) return {};
  auto keep = self<NavigationController>();
  auto leaving = popped.back();
  auto coming = *it;
  for (auto& vc : popped) {
    vc->willMoveToParentViewController(nullptr);
    vc->setMovingFromParent(true);
  }
  if (auto d = delegate_.lock())
    d->navigationControllerWillShowViewControllerAnimated(*this, *coming, animated);
  // Out of the stack before the callbacks, so that the leaving screen sees
  // itself gone; the parent link stays until they have run.
  for (auto& vc : popped) eraseChildInternal(vc.get());
  for (auto& vc : popped) {
    // showTop takes out the leaving screen's view only, so the screens between it and the target
    // are handled here, without appearance callbacks.
    if (vc != leaving && vc->isViewLoaded()) vc->view()->removeFromSuperview();
  }
  showTop(leaving, coming, animated);
  for (auto& vc : popped) {
    vc->setParentInternal(nullptr);
    vc->setMovingFromParent(false);
    vc->didMoveToParentViewController(nullptr);
  }
  if (auto d = delegate_.lock())
    d->navigationControllerDidShowViewControllerAnimated(*this, *coming, animated);
  return popped;
}

std::vector<std::shared_ptr<ViewController>> NavigationController::popToRootViewControllerAnimated(
    bool animated) {
  const auto stack = childViewControllers();
  if (stack.empty()) return {};
  return popTo(stack.front().get(), animated);
}

// Screens in both lists keep their parent and get no move callbacks; the others are told before
// and after the change. Going from A, B, C to A, C removes B and leaves C on top, so showTop is
// skipped.
void NavigationController::setViewControllersAnimated(
    std::vector<std::shared_ptr<ViewController>> list, bool animated) {
  std::erase(list, nullptr);
  auto keep = self<NavigationController>();
  const auto old = childViewControllers();
  auto leaving = topViewController();
  auto coming = list.empty() ? nullptr : list.back();
  auto contains = [](const auto& v, const auto& x) {
    return std::find(v.begin(), v.end(), x) != v.end();
  };
  for (auto& vc : old) {
    if (!contains(list, vc)) {
      vc->willMoveToParentViewController(nullptr);
      vc->setMovingFromParent(true);
    }
  }
  for (auto& vc : list) {
    if (!contains(old, vc)) {
      // Unlike a push, which refuses a controller that has a parent, this takes it away from that
      // parent first.
      if (vc->parentViewController()) vc->removeFromParentViewController();
      vc->willMoveToParentViewController(this);
    }
  }
  // Emptying the stack and inserting again gives the new order even when kept screens change
  // places.
  for (auto& vc : old) eraseChildInternal(vc.get());
  for (std::size_t i = 0; i < list.size(); ++i) {
    insertChildInternal(list[i], i);
    list[i]->setParentInternal(this);
  }
  // The delegate takes a controller by reference, so an empty list sends it nothing. Here it
  // already sees the new stack, while in push and pop it is asked before the change.
  if (auto d = delegate_.lock(); d && coming) {
    d->navigationControllerWillShowViewControllerAnimated(*this, *coming, animated);
  }
  if (leaving != coming) {
    showTop(leaving, coming, animated);
  } else {
    updateBars();
  }
  for (auto& vc : old) {
    if (!contains(list, vc)) {
      // showTop may have removed this view already if it belonged to the leaving screen.
      if (vc->isViewLoaded() && isViewLoaded() && vc->view()->superview() == view().get()) {
        vc->view()->removeFromSuperview();
      }
      vc->setParentInternal(nullptr);
      vc->setMovingFromParent(false);
      vc->didMoveToParentViewController(nullptr);
    }
  }
  for (auto& vc : list) {
    if (!contains(old, vc)) vc->didMoveToParentViewController(this);
  }
  if (auto d = delegate_.lock(); d && coming) {
    d->navigationControllerDidShowViewControllerAnimated(*this, *coming, animated);
  }
}

}  // namespace ui
