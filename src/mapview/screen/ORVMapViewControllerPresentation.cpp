// How the map screen shows the secondary screens (a popover at the toolbar
// button on a tablet, a modal screen on a phone) and how they hand the map
// back.
#include "mapview/screen/ORVMapViewController.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PopoverPresentationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Toolbar.h"
#include "shell/ORVDeviceInformationSingleton.h"

namespace {

// Process-wide: a popover is being dismissed by a tap outside it.
bool dismissingPopover = false;

ui::Color popoverBackground() {
  return ui::Color{239.0 / 255, 239.0 / 255, 244.0 / 255, 1};
}

// The width is fixed, while the height is read from the main screen on each call, so a popover
// reopened after the bounds change gets the new height.
ui::Size popoverSize() {
  return {ORVMapViewController::kPopoverWidth, ui::Screen::mainScreen().bounds().height};
}

}  // namespace

// Climbs to the root because a container, not this screen, may be the one presenting. Null means
// the root presents nothing; callers use the result as a yes or no and to compare identity.
std::shared_ptr<ui::ViewController> ORVMapViewController::presentedScreen() const {
  // Presentations start from the screen's outermost container.
  const ui::ViewController* root = this;
  while (root->parentViewController()) root = root->parentViewController();
  return root->presentedViewController();
}

// Two kinds of popover can be up: one held by the popover controller, or a presented screen whose
// style is Popover. A screen presented in another style does not count.
bool ORVMapViewController::isPopoverVisible() const {
  if (auto popover = popoverController(); popover && popover->isPopoverVisible()) return true;
  const auto presented = presentedScreen();
  return presented && presented->modalPresentationStyle() == ui::ModalPresentationStyle::Popover;
}

bool ORVMapViewController::popoverDismissing() {
  return dismissingPopover;
}

// The flag belongs to the process, not to a screen object. A test ending between the
// should-dismiss and did-dismiss callbacks would leave it set, and tablet presentations in the
// next test would return early.
void ORVMapViewController::resetPopoverDismissingForTesting() {
  dismissingPopover = false;
}

// Matches by address, so the caller must pass the very view held by the bar item. Null comes back
// when there is no toolbar or no item holds the view, and callers then have no anchor.
std::shared_ptr<ui::BarButtonItem> ORVMapViewController::barButtonItemForCustomView(
    const ui::View& customView) const {
  auto bar = toolbar();
  if (!bar) return nullptr;
  for (const auto& item : bar->items()) {
    if (item->customView().get() == &customView) return item;
  }
  return nullptr;
}

// Common way in for the toolbar's screens. A phone presents modally; a tablet uses presentNow
// under isIOS8Version() and the kept popover controller otherwise. Note changes are saved first,
// so they are stored even when the request is then dropped.
void ORVMapViewController::presentModalOrPopoverViewSender(
    const std::shared_ptr<ui::ViewController>& screen, ui::Object* sender) {
  saveMapEntryNoteChangesIfNeeded();
  if (!ui::isPad()) {
    // The flag covers the time from this request to its completion, so a second tap meanwhile does
    // not present again. The other two tests stop a screen that is already appearing or already
    // shown from being presented twice.
    if (!orvViewControllerWillBePresented_ && !screen->isBeingPresented() &&
        presentedScreen() != screen) {
      orvViewControllerWillBePresented_ = true;
      std::weak_ptr<ORVMapViewController> weak = self<ORVMapViewController>();
      presentViewControllerAnimatedCompletion(screen, true, [weak] {
        if (auto s = weak.lock()) s->orvViewControllerWillBePresented_ = false;
      });
    }
    dismissMarkerSetViewingMode();
    return;
  }
  // Between the should-dismiss and did-dismiss callbacks a new request is dropped, so a tap that
  // closes the popover does not open another during the same dismissal.
  if (dismissingPopover) return;
  std::shared_ptr<ui::BarButtonItem> anchor;
  // The sender is either the bar item itself or a view placed inside one, which is traced back to
  // its item. Any other sender, null included, leaves the anchor empty.
  if (auto* item = dynamic_cast<ui::BarButtonItem*>(sender)) {
    anchor = item->self<ui::BarButtonItem>();
  } else if (auto* button = dynamic_cast<ui::View*>(sender)) {
    anchor = barButtonItemForCustomView(*button);
  }
  if (ORVDeviceInformationSingleton::isIOS8Version()) {
    if (auto presented = presentedScreen()) {
      // A request that arrives in the middle of a transition is dropped, not queued, and the
      // marker viewing mode is left as it was.
      if (presented->isBeingPresented() || presented->isBeingDismissed()) return;
      std::weak_ptr<ORVMapViewController> weak = self<ORVMapViewController>();
      // The new screen is presented from the completion, once the old one has gone. The lambda
      // owns the screen and anchor so that they survive the dismissal, but holds this map screen
      // weakly.
      dismissViewControllerAnimatedCompletion(true, [weak, screen, anchor] {
        if (auto s = weak.lock()) s->presentNow(screen, anchor);
      });
    } else {
      presentNow(screen, anchor);
    }
  } else {
    auto popover = popoverController();
    if (popover) {
      popover->setContentViewController(screen);
    } else {
      popover = std::make_shared<ui::PopoverController>(screen);
      popover->setDelegate(self<ORVMapViewController>());
      popover->setBackgroundColor(popoverBackground());
      setPopoverController(popover);
    }
    // The delegate is held weakly and can have lapsed on a kept controller. Without it the
    // should-dismiss and did-dismiss callbacks below would not arrive.
    if (!popover->delegate().lock()) popover->setDelegate(self<ORVMapViewController>());
    popover->setPopoverContentSize(popoverSize());
    screen->setPreferredContentSize(popoverSize());
    // Without an anchor only the popover's content and size change on this path, whereas
    // presentNow falls back to a plain presentation.
    if (anchor) {
      popover->presentPopoverFromBarButtonItemPermittedArrowDirectionsAnimated(
          *anchor, ui::kPopoverArrowDirectionAny, true);
    }
  }
  dismissMarkerSetViewingMode();
}

void ORVMapViewController::presentNow(const std::shared_ptr<ui::ViewController>& screen,
                                      const std::shared_ptr<ui::BarButtonItem>& anchor) {
  if (!anchor) {
    presentViewControllerAnimatedCompletion(screen, true, nullptr);
    return;
  }
  presentPopoverWithNavigationControllerFromBarButtonItem(screen, *anchor);
}

void ORVMapViewController::presentPopoverWithNavigationControllerFromBarButtonItem(
    const std::shared_ptr<ui::ViewController>& screen, const ui::BarButtonItem& item) {
  // The style is set before the presentation controller is fetched, and presenting comes last, so
  // the arrows, anchor and delegate are in place when the popover opens.
  screen->setModalPresentationStyle(ui::ModalPresentationStyle::Popover);
  screen->setPreferredContentSize(popoverSize());
  auto popover = screen->popoverPresentationController();
  popover->setPermittedArrowDirections(ui::kPopoverArrowDirectionAny);
  popover->setBarButtonItem(
      std::const_pointer_cast<ui::BarButtonItem>(item.self<ui::BarButtonItem>()));
  // A tap outside asks this screen, as the popover controller's delegate does.
  popover->setDelegate(self<ORVMapViewController>());
  presentViewControllerAnimatedCompletion(screen, true, nullptr);
}

// Shows the popover's existing content again at the item with this selector, without animation.
// Both sizes are refreshed first, since the screen height may have changed since it was last open.
void ORVMapViewController::reOpenPopoverForBarButtonItemWithSelector(const std::string& selector) {
  auto bar = toolbar();
  auto popover = popoverController();
  if (!bar || !popover) return;
  for (const auto& item : bar->items()) {
    if (item->action().selector != selector) continue;
    if (auto content = popover->contentViewController())
      content->setPreferredContentSize(popoverSize());
    popover->setPopoverContentSize(popoverSize());
    popover->presentPopoverFromBarButtonItemPermittedArrowDirectionsAnimated(
        *item, ui::kPopoverArrowDirectionAny, false);
  }
}

void ORVMapViewController::reOpenTopPlacesPopover() {
  if (!ui::isPad()) return;
  if (popoverController()) {
    reOpenPopoverForBarButtonItemWithSelector("tappedBrowseButton:");
    return;
  }
  // Presented popovers: the kept stack is presented again at the browse
  // button, unless something is shown over the map screen already.
  auto bar = toolbar();
  if (!bar || !browseViewNavController_ || presentedScreen()) return;
  for (const auto& item : bar->items()) {
    if (item->action().selector != "tappedBrowseButton:") continue;
    presentPopoverWithNavigationControllerFromBarButtonItem(browseViewNavController_, *item);
    return;
  }
}

// Saving comes before the refusal test, so note edits are kept even when the popover stays open.
// Returning true also sets the flag that blocks new tablet presentations until
// popoverControllerDidDismissPopover clears it.
bool ORVMapViewController::popoverControllerShouldDismissPopover(ui::PopoverController&) {
  saveMapEntryNoteChangesIfNeeded();
  if (ignorePopoverDismissal_) return false;
  dismissingPopover = true;
  return true;
}

void ORVMapViewController::popoverControllerDidDismissPopover(ui::PopoverController& popover) {
  dismissingPopover = false;
  // Notifications are marked as read when their popover closes, not when it opens. The match is on
  // the kept stack's identity, so closing any other popover leaves them unread.
  if (notificationViewNavController_ &&
      popover.contentViewController() == notificationViewNavController_) {
    markAllNotificationsAsRead();
  }
}

// Follows the same rules as popoverControllerShouldDismissPopover, for popovers opened through a
// presentation controller. Both kinds share the one process-wide flag.
bool ORVMapViewController::popoverPresentationControllerShouldDismissPopover(
    ui::PopoverPresentationController&) {
  saveMapEntryNoteChangesIfNeeded();
  if (ignorePopoverDismissal_) return false;
  dismissingPopover = true;
  return true;
}

void ORVMapViewController::popoverPresentationControllerDidDismissPopover(
    ui::PopoverPresentationController& popover) {
  dismissingPopover = false;
  // The callback gives a reference, so its address is compared with the kept stack's pointer.
  if (notificationViewNavController_ &&
      &popover.presentedViewController() == notificationViewNavController_.get()) {
    markAllNotificationsAsRead();
  }
}

// On the first path whatever the root presents is closed, popover or not. The other path touches
// only the popover controller.
void ORVMapViewController::dismissActivePopover() {
  if (ORVDeviceInformationSingleton::isIOS8Version()) {
    if (presentedScreen()) dismissViewControllerAnimatedCompletion(true, nullptr);
    return;
  }
  if (auto popover = popoverController()) popover->dismissPopoverAnimated(true);
}

void ORVMapViewController::pushWikiViewController(
    const std::shared_ptr<ui::ViewController>& article) {
  article->setModalPresentationStyle(ui::ModalPresentationStyle::PageSheet);
  article->setModalTransitionStyle(ui::ModalTransitionStyle::CrossDissolve);
  if (ORVDeviceInformationSingleton::isIOS8Version()) {
    std::weak_ptr<ORVMapViewController> weak = self<ORVMapViewController>();
    // The article is presented only from the dismissal's completion, so it appears after the
    // previous screen has left. The completion must therefore run even when nothing was presented.
    dismissViewControllerAnimatedCompletion(true, [weak, article] {
      if (auto s = weak.lock()) s->presentViewControllerAnimatedCompletion(article, true, nullptr);
    });
    return;
  }
  dismissActivePopover();
  presentViewControllerAnimatedCompletion(article, true, nullptr);
}

void ORVMapViewController::dismissViewControllerUsingCurrentPresentationContextWithAnimation(
    ui::ViewController& controller, bool animated) {
  // On a tablet this map screen closes what it presented and the given controller is not used; on
  // a phone the controller dismisses itself.
  if (ui::isPad()) {
    if (ORVDeviceInformationSingleton::isIOS8Version()) {
      dismissViewControllerAnimatedCompletion(true, nullptr);
    } else if (auto popover = popoverController()) {
      popover->dismissPopoverAnimated(animated);
    }
    return;
  }
  controller.dismissViewControllerAnimatedCompletion(animated, nullptr);
}

void ORVMapViewController::viewControllerRequestPresentationOfMapViewAnimatedAndCompletion(
    ui::ViewController& requester, bool animated, std::function<void()> completion) {
  // Wraps the optional completion so that each branch can call or pass on done without testing for
  // an empty function.
  const auto done = [completion] {
    if (completion) completion();
  };
  if (ui::isPad()) {
    if (ORVDeviceInformationSingleton::isIOS8Version()) {
      // The place popover is this screen's popover controller, not a
      // presented screen: it goes too, or it would cover the place shown.
      if (auto popover = popoverController(); popover && popover->isPopoverVisible()) {
        popover->dismissPopoverAnimated(false);
      }
      dismissViewControllerAnimatedCompletion(false, done);
    } else {
      if (auto popover = popoverController()) popover->dismissPopoverAnimated(false);
      done();
    }
    return;
  }
  // On a phone the requester may sit in the map's own stack or in one presented over it, and the
  // first screen tells which. With map, lists, places it is the map, so the stack pops back; with
  // lists, places it is the lists screen, which is dismissed with all above it.
  ui::NavigationController* stack = requester.navigationController();
  ui::ViewController* first =
      stack && !stack->viewControllers().empty() ? stack->viewControllers().front().get() : nullptr;
  if (first == this) {
    stack->popToRootViewControllerAnimated(false);
    done();
    return;
  }
  // A requester without a stack, or with an empty one, is dismissed itself.
  ui::ViewController* owner = first ? first : &requester;
  owner->dismissViewControllerAnimatedCompletion(animated, done);
}

// --- Rotation -----------------------------------------------------------------

void ORVMapViewController::cachePopoverForRotation() {
  if (!ui::isPad()) return;
  if (auto popover = popoverController(); popover && popover->isPopoverVisible()) {
    // The popover is stored before it is dismissed, so it can be shown again after the rotation. A
    // presented screen, handled next, is closed without being stored here.
    setPopoverCachedForDeviceRotation(popover);
    popover->dismissPopoverAnimated(false);
  }
  if (presentedScreen()) dismissViewControllerAnimatedCompletion(false, nullptr);
}
