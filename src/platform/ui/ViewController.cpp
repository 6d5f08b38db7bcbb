/*
 * Runs the life of a screen controller: lazy view loading, bar items, containment, paired
 * appearance callbacks, modal presentation and segues. Containment and presentation both start
 * from the root of the parent chain, so a nested child presents and dismisses for its whole
 * container. An appearance change comes in two halves, begin and end, and the view hierarchy is
 * rearranged between them. Each presentation leaves a record keyed by the presented controller,
 * which dismissal uses to put the presenter's view back. Upward links (parent, presenter, a view's
 * controller) are raw pointers, so teardown has to clear them by hand.
 */
#include "platform/ui/ViewController.h"

#include <algorithm>

#include "platform/base/Log.h"
#include "platform/ui/Application.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/DrawerController.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Nib.h"
#include "platform/ui/PopoverPresentationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/StoryboardSegue.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

namespace ui {

namespace {

// The view that holds a modal presentation: the presented view fills it (full
// screen) or sits in its middle as a sheet over a dimmed screen.
class PresentationContainerView : public View {
 public:
  PresentationContainerView(const Rect& frame, ModalPresentationStyle style)
      : View(frame), style_(style) {
    setAutoresizingMask(kAutoresizingFlexibleWidth | kAutoresizingFlexibleHeight);
    if (sheet()) setBackgroundColor(Color::black().withAlpha(0.4));
  }
  void setPresented(const std::shared_ptr<View>& v, Size preferred) {
    presented_ = v;
    preferred_ = preferred;
    addSubview(v);
    // Lays out at once, so the presented view already has its final frame when the appearance
    // callbacks run.
    layoutSubviews();
  }
  void layoutSubviews() override {
    auto v = presented_.lock();
    if (!v) return;
    const Rect b = bounds();
    if (style_ == ModalPresentationStyle::FormSheet) {
      // Both dimensions must be positive, or the fallback size is used. In 1024 by 768 bounds the
      // 540 by 620 sheet gets its origin at (242, 74).
      const Size s = preferred_.width > 0 && preferred_.height > 0 ? preferred_ : Size{540, 620};
      v->setFrame(Rect(b.midX() - s.width / 2, b.midY() - s.height / 2, s.width, s.height));
    } else if (style_ == ModalPresentationStyle::PageSheet && b.width > 768) {
      // A 1024 wide container puts the page at x = 128. At 768 or less the page fills the
      // container instead.
      v->setFrame(Rect(b.midX() - 384, 0, 768, b.height));
    } else {
      v->setFrame(b);
    }
  }

 private:
  bool sheet() const {
    return style_ == ModalPresentationStyle::FormSheet ||
           style_ == ModalPresentationStyle::PageSheet;
  }
  ModalPresentationStyle style_;
  // Weak, so this link does not keep the view alive; layout does nothing once the view is gone.
  std::weak_ptr<View> presented_;
  Size preferred_;
};

// Whether a presentation in this style leaves the presenter on screen.
bool keepsPresenter(ModalPresentationStyle style) {
  // On a phone every style covers the presenter, which matches the full screen container that
  // presenting picks there.
  if (!isPad()) return false;
  switch (style) {
    case ModalPresentationStyle::PageSheet:
    case ModalPresentationStyle::FormSheet:
    case ModalPresentationStyle::Popover:
    case ModalPresentationStyle::OverFullScreen:
    case ModalPresentationStyle::OverCurrentContext:
      return true;
    default:
      return false;
  }
}

// What a presentation remembers to undo it.
struct PresentationRecord {
  std::shared_ptr<View> container;         // null for popovers
  std::weak_ptr<View> presenterSuperview;  // where the covered presenter's view was
  // Position among the superview's subviews, taken before removal so that dismissal restores the
  // same stacking order.
  std::size_t presenterIndex = 0;
  bool coversPresenter = false;
};

// Never destroyed: controllers that other statics hold (a popover still
// shown when the program exits) are freed after this file's statics and
// look themselves up here.
std::map<const ViewController*, PresentationRecord>& records() {
  static auto* map = new std::map<const ViewController*, PresentationRecord>();
  return *map;
}

}  // namespace

ViewController::ViewController(std::string nibName) : nibName_(std::move(nibName)) {}

ViewController::~ViewController() {
  // Raw back pointers to this controller are cleared only where they still point here; a view or
  // child that has since moved to another owner keeps its new link.
  if (view_ && view_->viewController_ == this) view_->viewController_ = nullptr;
  for (auto& child : children_) {
    if (child->parent_ == this) child->parent_ = nullptr;
  }
  if (presented_ && presented_->presenting_ == this) presented_->presenting_ = nullptr;
  if (auto it = records().find(this); it != records().end()) {
    // A controller freed while still presented takes its container off the window too, and its
    // record must go because the key is this address.
    if (it->second.container) it->second.container->removeFromSuperview();
    records().erase(it);
  }
}

// View loading ---------------------------------------------------------------

std::shared_ptr<View> ViewController::view() {
  loadViewIfNeeded();
  return view_;
}

void ViewController::setView(std::shared_ptr<View> view) {
  if (view_ == view) return;
  // The old view may already belong to another controller, in which case its link is left alone.
  if (view_ && view_->viewController_ == this) view_->viewController_ = nullptr;
  view_ = std::move(view);
  if (view_) view_->viewController_ = this;
}

void ViewController::loadViewIfNeeded() {
  // The flag stops recursion: a loadView() that calls view() gets null back until it has set a
  // view, instead of starting a second load.
  if (view_ || loadingView_) return;
  loadingView_ = true;
  loadView();
  if (!view_) {
    base::logError("ui") << "loadView made no view; using a plain one";
    setView(std::make_shared<View>(Screen::mainScreen().bounds()));
  }
  // Cleared before viewDidLoad(), which can call view() freely because the view is now set. After
  // a memory release the whole sequence runs again, so viewDidLoad() can run more than once.
  loadingView_ = false;
  viewDidLoad();
}

void ViewController::loadView() {
  if (!nibName_.empty()) {
    if (Nib::exists(nibName_)) {
      auto objects = Nib::load(nibName_, this);
      // A view set on this controller during the load wins; otherwise the first view among the
      // loaded objects is taken.
      if (!view_) {
        for (auto& o : objects) {
          if (auto v = std::dynamic_pointer_cast<View>(o)) {
            setView(v);
            break;
          }
        }
      }
      if (view_) return;
    } else {
      base::logError("ui") << "no layout file named " << nibName_ << "; using a plain view";
    }
  }
  auto v = std::make_shared<View>(Screen::mainScreen().bounds());
  v->setAutoresizingMask(kAutoresizingFlexibleWidth | kAutoresizingFlexibleHeight);
  setView(v);
}

void ViewController::didReceiveMemoryWarning() {
  // A view that is off screen is released; the next view() loads it again.
  if (!view_ || view_->window() || view_->superview() || appearance_ != Appearance::Disappeared) {
    return;
  }
  // The view is dropped first, so viewDidUnload() sees isViewLoaded() as false, and calling view()
  // there would load a new one.
  setView(nullptr);
  viewDidUnload();
}

bool ViewController::isVisible() const {
  return appearance_ == Appearance::Appearing || appearance_ == Appearance::Appeared;
}

// Bars -------------------------------------------------------------------------

void ViewController::setTitle(const std::string& title) {
  title_ = title;
  navigationItem()->setTitle(title);
}

std::shared_ptr<NavigationItem> ViewController::navigationItem() {
  // Created on demand from the current title; later title changes reach it through setTitle().
  if (!navigationItem_) navigationItem_ = std::make_shared<NavigationItem>(title_);
  return navigationItem_;
}

bool ViewController::accessibilityPerformEscape() {
  // Only the controller that was itself presented answers. A child inside a presented navigation
  // controller has no presenter of its own, so the navigation controller answers and looks at its
  // top controller.
  if (!presenting_) return false;
  ViewController* shown = this;
  if (auto* nav = dynamic_cast<NavigationController*>(this)) {
    shown = nav->topViewController().get();
    if (!shown) return false;
  }
  const auto item = shown->navigationItem();
  std::vector<std::shared_ptr<BarButtonItem>> items = item->leftBarButtonItems();
  items.insert(items.end(), item->rightBarButtonItems().begin(), item->rightBarButtonItems().end());
  // Cancel and Stop leave without a change; Done is taken only where neither is.
  for (const auto wanted :
       {BarButtonSystemItem::Cancel, BarButtonSystemItem::Stop, BarButtonSystemItem::Done}) {
    for (const auto& b : items) {
      // Disabled items and items without an action are passed over, so the search goes on to the
      // next candidate.
      if (b->systemItem() != wanted || !b->isEnabled() || !b->action()) continue;
      const auto keep = b;
      b->action().send(b.get());
      return true;
    }
  }
  return false;
}

void ViewController::setToolbarItemsAnimated(std::vector<std::shared_ptr<BarButtonItem>> items,
                                             bool animated) {
  (void)animated;
  std::erase(items, nullptr);
  toolbarItems_ = std::move(items);
  // Bars are refreshed only when this controller is on top, since a covered controller's items are
  // not the ones showing.
  if (auto* nav = navigationController(); nav && nav->topViewController().get() == this) {
    nav->updateBars();
  }
}

std::shared_ptr<BarButtonItem> ViewController::editButtonItem() {
  if (!editButtonItem_) {
    // The button is shared and can outlive this controller, so its action tests this token before
    // touching the captured pointer.
    std::weak_ptr<int> alive = lifetime_;
    editButtonItem_ = BarButtonItem::withSystemItem(
        BarButtonSystemItem::Edit, makeAction("editButtonTapped:", [this, alive](Object*) {
          if (alive.expired()) return;
          // Holds the controller while editing toggles, in case an override releases its last
          // owner.
          auto keep = self<ViewController>();
          toggleEditing();
        }));
    editButtonItem_->setStyle(BarButtonItemStyle::Bordered);
  }
  return editButtonItem_;
}

void ViewController::toggleEditing() {
  // Goes through the virtual method, so subclass overrides also run for taps on the edit button.
  setEditingAnimated(!editing_, true);
}

void ViewController::setEditingAnimated(bool editing, bool animated) {
  (void)animated;
  editing_ = editing;
  if (editButtonItem_) {
    editButtonItem_->setTitle(editing ? "Done" : "Edit");
    editButtonItem_->setStyle(editing ? BarButtonItemStyle::Done : BarButtonItemStyle::Bordered);
  }
}

// Containment --------------------------------------------------------------------

void ViewController::insertChildInternal(const std::shared_ptr<ViewController>& child,
                                         std::size_t index) {
  if (!child) return;
  // Erasing first makes this a move for an existing child, and the index counts the list without
  // it: inserting A at 2 in A, B, C gives B, C, A. An index past the end appends.
  eraseChildInternal(child.get());
  children_.insert(
      children_.begin() + static_cast<std::ptrdiff_t>(std::min(index, children_.size())), child);
}

void ViewController::eraseChildInternal(const ViewController* child) {
  std::erase_if(children_, [child](const auto& c) { return c.get() == child; });
}

void ViewController::addChildViewController(const std::shared_ptr<ViewController>& child) {
  if (!child || child.get() == this) return;
  if (child->parent_ == this) return;
  // The child leaves its old parent first, so it is never in two child lists.
  // willMoveToParentViewController() then runs before the new link is set, and
  // didMoveToParentViewController() is not called here with the new parent.
  if (child->parent_) child->removeFromParentViewController();
  child->willMoveToParentViewController(this);
  children_.push_back(child);
  child->parent_ = this;
}

void ViewController::removeFromParentViewController() {
  ViewController* parent = parent_;
  if (!parent) return;
  // The parent's list may hold the last reference; without this the erase below could free the
  // controller in mid-call.
  auto keep = self<ViewController>();
  parent->eraseChildInternal(this);
  parent_ = nullptr;
  didMoveToParentViewController(nullptr);
  if (auto* nav = dynamic_cast<NavigationController*>(parent)) nav->updateBars();
}

NavigationController* ViewController::navigationController() const {
  // Starts at the parent, so a navigation controller asking for itself gets an enclosing one or
  // null.
  for (ViewController* p = parent_; p; p = p->parent_) {
    if (auto* nav = dynamic_cast<NavigationController*>(p)) return nav;
  }
  return nullptr;
}

DrawerController* ViewController::drawerController() const {
  for (ViewController* p = parent_; p; p = p->parent_) {
    if (auto* drawer = dynamic_cast<DrawerController*>(p)) return drawer;
  }
  return nullptr;
}

ViewController* ViewController::rootAncestor() {
  ViewController* vc = this;
  while (vc->parent_) vc = vc->parent_;
  return vc;
}

Responder* ViewController::nextResponder() const {
  // Reads the view without loading it. Events climb through the view hierarchy first, then the
  // container, then the presenter.
  if (view_ && view_->superview()) return view_->superview();
  if (parent_) return parent_;
  return presenting_;
}

// Appearance ---------------------------------------------------------------------

std::vector<std::shared_ptr<ViewController>> ViewController::childViewControllersForAppearance()
    const {
  std::vector<std::shared_ptr<ViewController>> shown;
  if (!view_) return shown;
  for (const auto& child : children_) {
    // Children whose view is not loaded, or not inside this view, are left out, so they get no
    // callbacks for something not on screen.
    if (child->view_ && child->view_->isDescendantOfView(view_.get())) shown.push_back(child);
  }
  return shown;
}

void ViewController::beginAppearanceTransitionAnimated(bool appearing, bool animated) {
  auto keep = self<ViewController>();
  if (appearing) {
    // Repeated calls are ignored, but a transition can be reversed: an appearing controller told
    // to disappear goes straight to Disappearing without viewDidAppear().
    if (appearance_ == Appearance::Appearing || appearance_ == Appearance::Appeared) return;
    // The view must exist before viewWillAppear(), so viewDidLoad() comes first on the first
    // showing.
    loadViewIfNeeded();
    appearance_ = Appearance::Appearing;
    appearanceAnimated_ = animated;
    viewWillAppear(animated);
  } else {
    if (appearance_ == Appearance::Disappearing || appearance_ == Appearance::Disappeared) return;
    appearance_ = Appearance::Disappearing;
    appearanceAnimated_ = animated;
    viewWillDisappear(animated);
  }
  for (auto& child : childViewControllersForAppearance()) {
    child->beginAppearanceTransitionAnimated(appearing, animated);
  }
}

void ViewController::endAppearanceTransition() {
  auto keep = self<ViewController>();
  if (appearance_ == Appearance::Appearing) {
    appearance_ = Appearance::Appeared;
    viewDidAppear(appearanceAnimated_);
  } else if (appearance_ == Appearance::Disappearing) {
    appearance_ = Appearance::Disappeared;
    viewDidDisappear(appearanceAnimated_);
  } else {
    return;
  }
  // Goes over all children, because a view may have left the hierarchy since the transition began;
  // those not in transition return at once. The copy lets callbacks change the child list.
  for (auto& child : std::vector<std::shared_ptr<ViewController>>(children_)) {
    child->endAppearanceTransition();
  }
}

// Presentation -------------------------------------------------------------------

void ViewController::setModalPresentationStyle(ModalPresentationStyle style) {
  modalPresentationStyle_ = style;
  // Leaving the popover style discards its settings; returning to it starts with a new
  // presentation controller.
  if (style != ModalPresentationStyle::Popover) popoverPresentation_.reset();
}

std::shared_ptr<PopoverPresentationController> ViewController::popoverPresentationController() {
  if (modalPresentationStyle_ != ModalPresentationStyle::Popover) return nullptr;
  if (!popoverPresentation_) {
    popoverPresentation_ = std::make_shared<PopoverPresentationController>(*this);
  }
  return popoverPresentation_;
}

void ViewController::presentViewControllerAnimatedCompletion(
    const std::shared_ptr<ViewController>& vc, bool animated, std::function<void()> completion) {
  if (!vc) return;
  auto keep = self<ViewController>();
  // The root presents, so a controller inside a navigation stack covers the whole stack. The root
  // can hold one presentation at a time.
  ViewController* presenter = rootAncestor();
  if (presenter->presented_) {
    base::logWarning("ui") << "cannot present: the presenting controller already presents one";
    return;
  }
  if (vc->presenting_ || vc->parent_ || vc.get() == presenter) {
    base::logError("ui") << "cannot present a controller that is already shown";
    return;
  }
  Window* window = presenter->view_ ? presenter->view_->window() : nullptr;
  if (!window) {
    base::logWarning("ui") << "cannot present: the presenting controller is not in a window";
    return;
  }
  const ModalPresentationStyle style = vc->modalPresentationStyle_;
  const bool covers = !keepsPresenter(style);
  PresentationRecord record;
  record.coversPresenter = covers;
  presenter->presented_ = vc;
  vc->presenting_ = presenter;
  vc->beingPresented_ = true;
  // Loaded after the links and flag are set, so viewDidLoad() can already ask who presents it.
  vc->loadViewIfNeeded();

  bool shown = false;
  if (style == ModalPresentationStyle::Popover && isPad()) {
    shown = vc->popoverPresentationController()->show();
  }
  // Reached for every phone presentation and for a popover that could not show; on a tablet that
  // popover becomes a form sheet and the presenter still stays on screen.
  if (!shown) {
    auto container = std::make_shared<PresentationContainerView>(
        window->bounds(),
        isPad()
            ? (style == ModalPresentationStyle::Popover ? ModalPresentationStyle::FormSheet : style)
            : ModalPresentationStyle::FullScreen);
    window->addSubview(container);
    container->setPresented(vc->view_, vc->preferredContentSize_);
    record.container = container;
  }
  // The presenter's "will" comes before the new controller's, and both run while the presenter's
  // view is still in place.
  if (covers) presenter->beginAppearanceTransitionAnimated(false, animated);
  vc->beginAppearanceTransitionAnimated(true, animated);
  if (covers && presenter->view_ && presenter->view_->superview()) {
    View* parent = presenter->view_->superview();
    const auto& siblings = parent->subviews();
    record.presenterSuperview = parent->self<View>();
    // The index must be read before the removal below, which changes the sibling list.
    record.presenterIndex = static_cast<std::size_t>(
        std::find(siblings.begin(), siblings.end(), presenter->view_) - siblings.begin());
    presenter->view_->removeFromSuperview();
  }
  records()[vc.get()] = record;
  // Layout finishes before the "did" callbacks, so viewDidAppear() sees settled frames.
  window->layoutIfNeeded();
  if (covers) presenter->endAppearanceTransition();
  vc->endAppearanceTransition();
  vc->beingPresented_ = false;
  if (completion) completion();
}

void ViewController::dismissViewControllerAnimatedCompletion(bool animated,
                                                             std::function<void()> completion) {
  auto keep = self<ViewController>();
  ViewController* root = rootAncestor();
  ViewController* presenter = nullptr;
  std::shared_ptr<ViewController> target;
  // With A presenting B and B presenting C, a call on A dismisses B and C, while a call on B or C
  // dismisses only C.
  if (root->presented_) {
    presenter = root;
    target = root->presented_;
  } else if (root->presenting_) {
    presenter = root->presenting_;
    target = root->self<ViewController>();
  }
  if (!presenter || !target) {
    // With nothing to dismiss the completion still runs, so callers can rely on it.
    if (completion) completion();
    return;
  }
  auto keepPresenter = presenter->self<ViewController>();
  // The presentations above the target go with it; only the ones on screen
  // see themselves disappear.
  std::vector<std::shared_ptr<ViewController>> chain{target};
  while (chain.back()->presented_) chain.push_back(chain.back()->presented_);
  // A copy, because the teardown loop erases the entry while the presenter's restore data is still
  // needed.
  const PresentationRecord record = records()[target.get()];
  for (auto& vc : chain) vc->beingDismissed_ = true;
  // Runs from the topmost presentation down. Controllers that were already covered have had their
  // callbacks and are skipped.
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    if ((*it)->isVisible()) (*it)->beginAppearanceTransitionAnimated(false, animated);
  }
  if (record.coversPresenter) {
    if (auto parent = record.presenterSuperview.lock(); parent && presenter->view_) {
      // The presenter's view returns before its viewWillAppear(), and takes the parent's current
      // bounds since those may have changed while it was detached.
      parent->insertSubviewAtIndex(presenter->view_, record.presenterIndex);
      presenter->view_->setFrame(parent->bounds());
    }
    presenter->beginAppearanceTransitionAnimated(true, animated);
  }
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    auto& vc = *it;
    // Popovers have no container in their record, so they are taken down by their own presentation
    // controller.
    if (vc->popoverPresentation_) vc->popoverPresentation_->hide();
    auto rec = records().find(vc.get());
    if (rec != records().end()) {
      if (rec->second.container) rec->second.container->removeFromSuperview();
      records().erase(rec);
    }
    if (vc->view_ && vc->view_->superview()) vc->view_->removeFromSuperview();
  }
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) (*it)->endAppearanceTransition();
  if (record.coversPresenter) presenter->endAppearanceTransition();
  // Links and flags last until the "did" callbacks are over, so viewDidDisappear() can still read
  // isBeingDismissed() and its presenter. The chain keeps each controller alive while the links
  // are cut.
  for (std::size_t i = 0; i < chain.size(); ++i) {
    chain[i]->presenting_ = nullptr;
    chain[i]->presented_.reset();
    chain[i]->beingDismissed_ = false;
  }
  // Cleared before the completion, which may therefore present another controller straight away.
  presenter->presented_.reset();
  if (completion) completion();
}

// Orientation --------------------------------------------------------------------

unsigned ViewController::supportedInterfaceOrientations() const {
  return isPad() ? kInterfaceOrientationMaskAll : kInterfaceOrientationMaskAllButUpsideDown;
}

bool ViewController::shouldAutorotateToInterfaceOrientation(InterfaceOrientation o) const {
  return isPad() || o == InterfaceOrientation::Portrait;
}

InterfaceOrientation ViewController::interfaceOrientation() const {
  return Application::sharedApplication().statusBarOrientation();
}

// Segues -------------------------------------------------------------------------

void ViewController::registerSegue(const std::string& identifier, SegueFactory factory) {
  // Registering an identifier again replaces its earlier factory.
  segues_[identifier] = std::move(factory);
}

bool ViewController::performSegueWithIdentifierSender(const std::string& identifier,
                                                      Object* sender) {
  auto it = segues_.find(identifier);
  if (it == segues_.end() || !it->second) {
    base::logError("ui") << "no segue named " << identifier;
    return false;
  }
  auto keep = self<ViewController>();
  // A copy, so the factory stays valid if running it registers or replaces segues on this
  // controller.
  const SegueFactory factory = it->second;
  auto segue = factory(*this);
  if (!segue) return false;
  // Preparation comes before the segue runs, so the source can hand data over before anything is
  // shown.
  prepareForSegueSender(*segue, sender);
  segue->perform();
  return true;
}

}  // namespace ui
