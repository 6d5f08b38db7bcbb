#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Responder.h"
#include "platform/ui/Types.h"

namespace ui {

class BarButtonItem;
class DrawerController;
class NavigationController;
class NavigationItem;
class PopoverPresentationController;
class Storyboard;
class StoryboardSegue;
class View;

// Manages one screen: its view (loaded on first use), its navigation item and
// toolbar items, child controllers and the controllers it presents.
//
// View loading: view() runs loadView() and then viewDidLoad() the first time.
// loadView() builds the view from the controller's layout file (nib) when it
// has a nib name (Nib registry), else makes a plain view of the screen's
// size. When memory runs low, didReceiveMemoryWarning() releases a view that
// is not in a window and calls viewDidUnload(); the next view() loads it again.
//
// Appearance: viewWillAppear, viewDidAppear, viewWillDisappear and
// viewDidDisappear are called once per transition, in the platform's order
// (the disappearing controller's "will" first, then the appearing one's;
// then the "did"s in the same order), for window roots, pushes and pops,
// presentations and dismissals, popovers and drawers. Containers forward them
// to the children on screen. Animations complete at once, so every completion
// runs before the presenting call returns.
//
// Controllers are owned by std::shared_ptr: the window owns its root, a
// container its children, a presenter what it presents. Main thread only.
class ViewController : public Responder {
 public:
  // The nib name names a registered layout function; empty for none.
  explicit ViewController(std::string nibName = {});
  ~ViewController() override;

  // View loading.
  std::shared_ptr<View> view();
  bool isViewLoaded() const { return view_ != nullptr; }
  void setView(std::shared_ptr<View> view);
  const std::string& nibName() const { return nibName_; }
  virtual void loadView();
  virtual void viewDidLoad() {}
  virtual void viewDidUnload() {}
  virtual void didReceiveMemoryWarning();

  // Appearance callbacks; overrides call the base.
  virtual void viewWillAppear(bool animated) { (void)animated; }
  virtual void viewDidAppear(bool animated) { (void)animated; }
  virtual void viewWillDisappear(bool animated) { (void)animated; }
  virtual void viewDidDisappear(bool animated) { (void)animated; }
  virtual void viewWillLayoutSubviews() {}
  virtual void viewDidLayoutSubviews() {}
  // True between viewWillAppear and viewDidDisappear's start: on screen.
  bool isVisible() const;

  // Title and bars.
  const std::string& title() const { return title_; }
  // Also the navigation item's title.
  virtual void setTitle(const std::string& title);
  std::shared_ptr<NavigationItem> navigationItem();
  const std::vector<std::shared_ptr<BarButtonItem>>& toolbarItems() const { return toolbarItems_; }
  void setToolbarItems(std::vector<std::shared_ptr<BarButtonItem>> items) {
    setToolbarItemsAnimated(std::move(items), false);
  }
  void setToolbarItemsAnimated(std::vector<std::shared_ptr<BarButtonItem>> items, bool animated);
  virtual bool hidesBottomBarWhenPushed() const { return hidesBottomBarWhenPushed_; }
  void setHidesBottomBarWhenPushed(bool hides) { hidesBottomBarWhenPushed_ = hides; }
  // An item that toggles editing ("Edit" / "Done").
  std::shared_ptr<BarButtonItem> editButtonItem();

  // Containment.
  ViewController* parentViewController() const { return parent_; }
  const std::vector<std::shared_ptr<ViewController>>& childViewControllers() const {
    return children_;
  }
  void addChildViewController(const std::shared_ptr<ViewController>& child);
  void removeFromParentViewController();
  virtual void willMoveToParentViewController(ViewController* parent) { (void)parent; }
  virtual void didMoveToParentViewController(ViewController* parent) { (void)parent; }
  // The nearest navigation controller above this controller, or null.
  NavigationController* navigationController() const;
  // The drawer container this controller sits in, or null.
  DrawerController* drawerController() const;

  // Modal presentation. On a phone every style covers the screen; on a tablet
  // page and form sheets and popovers leave the presenter on screen.
  void presentViewControllerAnimatedCompletion(const std::shared_ptr<ViewController>& controller,
                                               bool animated,
                                               std::function<void()> completion = nullptr);
  // Dismisses what this controller presents; a presented controller without
  // a presentation of its own asks its presenter to dismiss it.
  void dismissViewControllerAnimatedCompletion(bool animated,
                                               std::function<void()> completion = nullptr);
  std::shared_ptr<ViewController> presentedViewController() const { return presented_; }
  ViewController* presentingViewController() const { return presenting_; }
  bool isBeingPresented() const { return beingPresented_; }
  bool isBeingDismissed() const { return beingDismissed_; }
  bool isMovingToParentViewController() const { return movingToParent_; }
  bool isMovingFromParentViewController() const { return movingFromParent_; }
  ModalPresentationStyle modalPresentationStyle() const { return modalPresentationStyle_; }
  // Escape: a controller presented modally (or the top of a navigation
  // stack presented so) taps the enabled Cancel, Done or Stop system item of
  // its navigation bar; otherwise nothing (Escape never goes back in a
  // navigation stack).
  bool accessibilityPerformEscape() override;
  void setModalPresentationStyle(ModalPresentationStyle style);
  ModalTransitionStyle modalTransitionStyle() const { return modalTransitionStyle_; }
  void setModalTransitionStyle(ModalTransitionStyle style) { modalTransitionStyle_ = style; }
  Size preferredContentSize() const { return preferredContentSize_; }
  void setPreferredContentSize(const Size& size) { preferredContentSize_ = size; }
  bool definesPresentationContext() const { return definesPresentationContext_; }
  void setDefinesPresentationContext(bool on) { definesPresentationContext_ = on; }
  // The popover presentation of this controller while its style is popover;
  // null otherwise.
  std::shared_ptr<PopoverPresentationController> popoverPresentationController();

  // Editing.
  bool isEditing() const { return editing_; }
  void setEditing(bool editing) { setEditingAnimated(editing, false); }
  virtual void setEditingAnimated(bool editing, bool animated);

  // Layout under bars.
  bool automaticallyAdjustsScrollViewInsets() const { return automaticallyAdjustsInsets_; }
  void setAutomaticallyAdjustsScrollViewInsets(bool on) { automaticallyAdjustsInsets_ = on; }
  unsigned edgesForExtendedLayout() const { return edgesForExtendedLayout_; }
  void setEdgesForExtendedLayout(unsigned edges) { edgesForExtendedLayout_ = edges; }

  // Interface orientation. The kit decides rotation with shouldAutorotate()
  // and supportedInterfaceOrientations() of the controller that fills the
  // screen; shouldAutorotateToInterfaceOrientation() is the older question,
  // answered for code that asks it.
  virtual bool shouldAutorotate() const { return true; }
  virtual unsigned supportedInterfaceOrientations() const;
  virtual bool shouldAutorotateToInterfaceOrientation(InterfaceOrientation orientation) const;
  virtual void willRotateToInterfaceOrientationDuration(InterfaceOrientation orientation,
                                                        double duration) {
    (void)orientation, (void)duration;
  }
  virtual void willAnimateRotationToInterfaceOrientationDuration(InterfaceOrientation orientation,
                                                                 double duration) {
    (void)orientation, (void)duration;
  }
  virtual void didRotateFromInterfaceOrientation(InterfaceOrientation from) { (void)from; }
  InterfaceOrientation interfaceOrientation() const;

  // Storyboards: the storyboard that made this controller, and segues
  // registered for it by that storyboard.
  std::shared_ptr<Storyboard> storyboard() const { return storyboard_.lock(); }
  void setStoryboard(const std::shared_ptr<Storyboard>& storyboard) { storyboard_ = storyboard; }
  using SegueFactory = std::function<std::shared_ptr<StoryboardSegue>(ViewController& source)>;
  void registerSegue(const std::string& identifier, SegueFactory factory);
  // Runs prepareForSegueSender and the segue; false (logged) for an unknown identifier.
  bool performSegueWithIdentifierSender(const std::string& identifier, Object* sender);
  virtual void prepareForSegueSender(StoryboardSegue& segue, Object* sender) {
    (void)segue, (void)sender;
  }

  Responder* nextResponder() const override;

  // Appearance transitions, as containers drive them. Each call is ignored
  // when the controller is already in (or going to) that state.
  void beginAppearanceTransitionAnimated(bool appearing, bool animated);
  void endAppearanceTransition();
  // The children that appear and disappear with this controller: by default
  // those whose views are inside this controller's view.
  virtual std::vector<std::shared_ptr<ViewController>> childViewControllersForAppearance() const;

  // Used by containers: the child list without callbacks (the parent link
  // is the caller's business).
  void insertChildInternal(const std::shared_ptr<ViewController>& child, std::size_t index);
  void eraseChildInternal(const ViewController* child);

  // Used by the kit.
  void setPresentingViewController(ViewController* presenter) { presenting_ = presenter; }
  void setPresentedViewController(std::shared_ptr<ViewController> presented) {
    presented_ = std::move(presented);
  }
  void setBeingPresented(bool on) { beingPresented_ = on; }
  void setBeingDismissed(bool on) { beingDismissed_ = on; }
  void setMovingToParent(bool on) { movingToParent_ = on; }
  void setMovingFromParent(bool on) { movingFromParent_ = on; }
  void setParentInternal(ViewController* parent) { parent_ = parent; }
  // The controller at the root of this one's containment chain.
  ViewController* rootAncestor();

 private:
  enum class Appearance { Disappeared, Appearing, Appeared, Disappearing };

  void loadViewIfNeeded();
  void toggleEditing();

  std::shared_ptr<View> view_;
  std::string nibName_;
  std::string title_;
  std::shared_ptr<NavigationItem> navigationItem_;
  std::vector<std::shared_ptr<BarButtonItem>> toolbarItems_;
  std::shared_ptr<BarButtonItem> editButtonItem_;
  bool hidesBottomBarWhenPushed_ = false;
  ViewController* parent_ = nullptr;
  std::vector<std::shared_ptr<ViewController>> children_;
  std::shared_ptr<ViewController> presented_;
  ViewController* presenting_ = nullptr;
  bool beingPresented_ = false;
  bool beingDismissed_ = false;
  bool movingToParent_ = false;
  bool movingFromParent_ = false;
  ModalPresentationStyle modalPresentationStyle_ = ModalPresentationStyle::FullScreen;
  ModalTransitionStyle modalTransitionStyle_ = ModalTransitionStyle::CoverVertical;
  Size preferredContentSize_;
  bool definesPresentationContext_ = false;
  std::shared_ptr<PopoverPresentationController> popoverPresentation_;
  bool editing_ = false;
  bool automaticallyAdjustsInsets_ = true;
  unsigned edgesForExtendedLayout_ = kRectEdgeAll;
  bool loadingView_ = false;
  Appearance appearance_ = Appearance::Disappeared;
  bool appearanceAnimated_ = false;
  std::weak_ptr<Storyboard> storyboard_;
  std::map<std::string, SegueFactory> segues_;
  // Expires with the controller; callbacks made by it check it.
  std::shared_ptr<int> lifetime_ = std::make_shared<int>(0);
};

}  // namespace ui
