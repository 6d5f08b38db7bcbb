// View controllers: loading and unloading, appearance callbacks in the
// platform's order for every kind of transition, navigation stacks, modal
// presentation, popovers, the drawer, containment, rotation and segues.
#include <string>

#include <gtest/gtest.h>

#include "SampleScreens.h"
#include "UiTestSupport.h"
#include "platform/base/Log.h"
#include "platform/ui/Application.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/BarItemView.h"
#include "platform/ui/DrawerController.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Nib.h"
#include "platform/ui/PopoverController.h"
#include "platform/ui/PopoverPresentationController.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/StoryboardSegue.h"
#include "platform/ui/Toolbar.h"
#include "platform/ui/Touch.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/UITesting.h"

namespace uitest {
namespace {

using namespace ui;
namespace t = ui::testing;

// The controllers from make() share one log through a shared pointer, so entries from different
// controllers land in a single list in the order they happened. That order across controllers is
// what most tests here compare.
class ViewControllerTest : public UiTest {
 protected:
  std::shared_ptr<LoggingController> make(const std::string& name) {
    return std::make_shared<LoggingController>(name, log);
  }
  // Returns what was logged since the last call and empties the list. The vector is cleared in
  // place and the pointer is never replaced, because the controllers hold the same one. Tests also
  // call it with the result ignored, to drop the entries of their setup.
  EventLog take() {
    auto out = *log;
    log->clear();
    return out;
  }
  std::shared_ptr<EventLog> log = std::make_shared<EventLog>();
  std::shared_ptr<Window> window;
};

TEST_F(ViewControllerTest, LoadsItsViewOnceFromItsLayoutAndUnloadsWhenOffScreen) {
  int loads = 0;
  // The factory plays the layout file: it receives the loading controller as owner and hands it
  // the root view itself. It holds the local counter by reference, so it must not run after the
  // test has returned; the registrations are removed at the end.
  Nib::registerNib("TestScreen", [&](Object* owner) -> std::vector<std::shared_ptr<Object>> {
    ++loads;
    auto root = std::make_shared<View>(Rect(0, 0, 320, 480));
    auto label = std::make_shared<Label>(Rect(10, 10, 100, 20));
    label->setText("From the layout");
    root->addSubview(label);
    static_cast<ViewController*>(owner)->setView(root);
    return {root};
  });
  struct Screen : LoggingController {
    using LoggingController::LoggingController;
    void viewDidUnload() override { note("viewDidUnload"); }
  };
  auto vc = std::make_shared<Screen>("Screen", log, "TestScreen");
  EXPECT_FALSE(vc->isViewLoaded());
  // Asking for the view is what loads it. The second call must give the same object without
  // running the factory again, so the counter stays at 1.
  auto v = vc->view();
  EXPECT_EQ(vc->view(), v);
  EXPECT_EQ(loads, 1);
  EXPECT_TRUE(t::findViewWithText(*v, "From the layout"));
  EXPECT_EQ(v->viewController(), vc.get());

  // On screen the view stays through a memory warning; off screen it goes.
  window = showInWindow(vc);
  vc->didReceiveMemoryWarning();
  EXPECT_TRUE(vc->isViewLoaded());
  // Taking the root away sends the view off screen, which gives the two disappear entries. The
  // controller is then held by the test alone, so the test has to send it the warning directly.
  window->setRootViewController(nullptr);
  Application::sharedApplication().receiveMemoryWarning();  // no longer reachable
  vc->didReceiveMemoryWarning();
  EXPECT_FALSE(vc->isViewLoaded());
  // The next request builds a new view from the layout. The log ends with a second viewDidLoad and
  // no appearance entries, because the controller is in no window by then.
  vc->view();
  EXPECT_EQ(loads, 2);
  EXPECT_EQ(take(), (EventLog{"Screen.viewDidLoad", "Screen.viewWillAppear", "Screen.viewDidAppear",
                              "Screen.viewWillDisappear", "Screen.viewDidDisappear",
                              "Screen.viewDidUnload", "Screen.viewDidLoad"}));

  // A layout that is not registered gives a plain view and one logged line.
  std::vector<std::string> errors;
  // The capture stays in force until the end of the test and gathers lines of error level; the
  // count of exactly one also rules out a failure that is reported twice.
  base::LogCapture capture([&](base::LogLevel level, const std::string&, const std::string& line) {
    if (level == base::LogLevel::Error) errors.push_back(line);
  });
  auto missing = std::make_shared<ViewController>("NoSuchLayout");
  EXPECT_TRUE(missing->view());
  EXPECT_EQ(errors.size(), 1u);
  Nib::unregisterAllForTesting();
}

// A push loads the arriving screen first, then sends both "will" callbacks and then both "did"
// callbacks, the leaving screen ahead of the arriving one in each pair. The animated calls have
// logged all of this by the time they return, so the test compares the log without pumping the run
// loop.
TEST_F(ViewControllerTest, NavigationStackCallbacksAndTheStackDuringAPop) {
  auto root = make("Root");
  auto nav = std::make_shared<NavigationController>(root);
  window = showInWindow(nav);
  take();
  auto a = make("A");
  auto b = make("B");
  nav->pushViewControllerAnimated(a, true);
  nav->pushViewControllerAnimated(b, true);
  EXPECT_EQ(take(), (EventLog{"A.viewDidLoad", "Root.viewWillDisappear", "A.viewWillAppear",
                              "Root.viewDidDisappear", "A.viewDidAppear", "B.viewDidLoad",
                              "A.viewWillDisappear", "B.viewWillAppear", "A.viewDidDisappear",
                              "B.viewDidAppear"}));
  EXPECT_EQ(nav->viewControllers().size(), 3u);
  EXPECT_EQ(b->navigationController(), nav.get());

  // The leaving screen is out of the stack, but still has its navigation
  // controller, while it hears it disappears.
  struct Probe : LoggingController {
    using LoggingController::LoggingController;
    // Looks at the stack from inside the callback, since the state it checks lasts only as long as
    // the pop. The base is called first so that the log still gets its usual entry.
    void viewWillDisappear(bool animated) override {
      LoggingController::viewWillDisappear(animated);
      auto* nav = navigationController();
      if (nav) {
        const auto stack = nav->viewControllers();
        inStack = std::find(stack.begin(), stack.end(), self<ViewController>()) != stack.end();
      }
      hadNav = nav != nullptr;
      moving = isMovingFromParentViewController();
    }
    // The starting values are the opposite of what the test expects. If the callback never ran, or
    // ran without a navigation controller, inStack would stay true and hadNav false, and the
    // checks would fail.
    bool inStack = true, hadNav = false, moving = false;
  };
  auto probe = std::make_shared<Probe>("P", log);
  nav->pushViewControllerAnimated(probe, false);
  take();
  EXPECT_EQ(nav->popViewControllerAnimated(true), probe);
  EXPECT_FALSE(probe->inStack);
  EXPECT_TRUE(probe->hadNav);
  EXPECT_TRUE(probe->moving);
  // Once the pop has returned, the parent link that the callback could still follow is gone.
  EXPECT_EQ(probe->parentViewController(), nullptr);
  EXPECT_EQ(take(), (EventLog{"P.viewWillDisappear", "B.viewWillAppear", "P.viewDidDisappear",
                              "B.viewDidAppear"}));

  // Popping to the root: only the top screen and the root hear of it.
  auto popped = nav->popToRootViewControllerAnimated(true);
  // The popped screens come back in stack order, from the lowest to the top: A, then B. A was
  // already covered by B, so it has no disappearance to report.
  EXPECT_EQ(popped, (std::vector<std::shared_ptr<ViewController>>{a, b}));
  EXPECT_EQ(take(), (EventLog{"B.viewWillDisappear", "Root.viewWillAppear", "B.viewDidDisappear",
                              "Root.viewDidAppear"}));
  // With one screen left, the pop returns null and changes nothing. Had it sent callbacks, they
  // would turn up in the next take(), which expects the entries from hiding the window and no
  // others.
  EXPECT_EQ(nav->popViewControllerAnimated(true), nullptr) << "the root stays";
  // A stack off screen changes without callbacks.
  window->setHidden(true);
  EXPECT_EQ(take(), (EventLog{"Root.viewWillDisappear", "Root.viewDidDisappear"}));
  // The new screen's view is loaded, but neither it nor Root gets an appearance callback while the
  // window is hidden.
  nav->pushViewControllerAnimated(make("C"), false);
  EXPECT_EQ(take(), (EventLog{"C.viewDidLoad"}));
}

TEST_F(ViewControllerTest, BackButtonRunsTheSubclassPopOnce) {
  // A navigation controller that does something before every kind of pop.
  struct Special : NavigationController {
    using NavigationController::NavigationController;
    // Both overrides count, so the test does not depend on which kind of pop the back button uses.
    // The qualified base call avoids calling the override again. A count of 1 also shows that one
    // kind of pop does not run through the other's override, which would make it 2.
    std::shared_ptr<ViewController> popViewControllerAnimated(bool animated) override {
      ++pops;
      return NavigationController::popViewControllerAnimated(animated);
    }
    std::vector<std::shared_ptr<ViewController>> popToViewControllerAnimated(
        const ViewController* vc, bool animated) override {
      ++pops;
      return NavigationController::popToViewControllerAnimated(vc, animated);
    }
    int pops = 0;
  };
  auto nav = std::make_shared<Special>(make("Root"));
  window = showInWindow(nav);
  nav->pushViewControllerAnimated(make("Next"), false);
  ASSERT_TRUE(t::tapBackButton(*nav));
  EXPECT_EQ(nav->pops, 1);
  EXPECT_EQ(nav->viewControllers().size(), 1u);
}

TEST_F(ViewControllerTest, BarsShowTheTopScreensItems) {
  auto root = make("Root");
  root->setTitle("A very long title for a back button");
  auto nav = std::make_shared<NavigationController>(root);
  nav->setToolbarHidden(false);
  window = showInWindow(nav);
  auto item = BarButtonItem::withTitle("Edit", BarButtonItemStyle::Bordered, {});
  // Items set on the screen reach the toolbar at once, so their number is right before a layout:
  // the flexible space and the Edit item. The view for an item is looked up after the layout.
  root->setToolbarItems({BarButtonItem::flexibleSpace(), item});
  EXPECT_EQ(nav->toolbar()->items().size(), 2u);
  window->layoutIfNeeded();
  EXPECT_TRUE(nav->toolbar()->viewForItem(*item));
  // The toolbar fills the last 44 points of the 568-point window, so it starts at 524. The
  // navigation bar leaves the 20 points of the status bar free and ends at 64.
  EXPECT_EQ(nav->toolbar()->frame(), Rect(0, 568 - 44, 320, 44));
  EXPECT_EQ(nav->navigationBar()->frame(), Rect(0, 20, 320, 44));

  auto next = make("Next");
  next->setTitle("Next");
  next->setHidesBottomBarWhenPushed(true);
  nav->pushViewControllerAnimated(next, false);
  window->layoutIfNeeded();
  EXPECT_TRUE(nav->toolbar()->isHidden()) << "the pushed screen hides the bottom bar";
  // The back button is named after the screen it leads to, so this title comes from root and not
  // from next.
  EXPECT_EQ(nav->navigationBar()->backButtonView()->currentTitle(), "Back")
      << "a long title makes the back button say Back";
  root->navigationItem()->setBackBarButtonItem(
      BarButtonItem::withTitle("Map", BarButtonItemStyle::Bordered, {}));
  window->layoutIfNeeded();
  EXPECT_EQ(nav->navigationBar()->backButtonView()->currentTitle(), "Map");
  // A short back title that would run into a long centred title says Back;
  // beside a short one it keeps its own.
  root->navigationItem()->setBackBarButtonItem(nullptr);
  // With the explicit back item removed, the button takes its text from root's own title again.
  root->setTitle("Settings");
  next->setTitle("Orvane Community");
  window->layoutIfNeeded();
  EXPECT_EQ(nav->navigationBar()->backButtonView()->currentTitle(), "Back");
  EXPECT_EQ(nav->navigationBar()->titleLabel()->text(), "Orvane Community");
  // The two frames may overlap by up to 8 points: the button's right edge can lie that far beyond
  // the left edge of the title label, but no further.
  EXPECT_LE(nav->navigationBar()->backButtonView()->frame().maxX(),
            nav->navigationBar()->titleLabel()->frame().x + 8);
  next->setTitle("Next");
  window->layoutIfNeeded();
  EXPECT_EQ(nav->navigationBar()->backButtonView()->currentTitle(), "Settings");
  // A back title wider than a third of the bar is never cut: it says Back.
  for (const char* wide : {"Saved Places", "MMMMMMMMMMMM"}) {
    root->setTitle(wide);
    window->layoutIfNeeded();
    const auto back = nav->navigationBar()->backButtonView();
    ASSERT_TRUE(back);
    // Holds for either title, whichever text the button settled on: its frame is at least as wide
    // as that text needs. The fallback text itself is demanded just for the row of capital Ms; for
    // "Saved Places" the test leaves open which of the two is shown.
    EXPECT_GE(back->frame().width, back->naturalWidth()) << wide << ": cut";
    if (std::string(wide) == "MMMMMMMMMMMM") {
      EXPECT_EQ(back->currentTitle(), "Back");
    }
  }
  // Back to a title that is known to fit, so that the missing button below can be put down to
  // setHidesBackButton. With no button to tap, the helper reports false.
  root->setTitle("Settings");
  window->layoutIfNeeded();
  next->navigationItem()->setHidesBackButton(true);
  window->layoutIfNeeded();
  EXPECT_FALSE(nav->navigationBar()->backButtonView());
  EXPECT_FALSE(t::tapBackButton(*nav));

  // Items set later and title views show at the next layout.
  auto right = BarButtonItem::withSystemItem(BarButtonSystemItem::Done, {});
  next->navigationItem()->setRightBarButtonItem(right);
  auto titleView = std::make_shared<View>(Rect(0, 0, 120, 30));
  next->navigationItem()->setTitleView(titleView);
  window->layoutIfNeeded();
  EXPECT_TRUE(nav->navigationBar()->viewForItem(*right));
  EXPECT_EQ(titleView->superview(), nav->navigationBar().get());
  // The title view takes the place of the text label, which stays in the bar but is hidden.
  EXPECT_TRUE(nav->navigationBar()->titleLabel()->isHidden());
}

TEST_F(ViewControllerTest, ContentLiesUnderTranslucentBarsWithItsScrollViewInset) {
  struct ScrollScreen : ViewController {
    // The scroll view is the screen's root view here, not a subview of it, so its own frame shows
    // where the navigation controller has placed the content.
    void loadView() override { setView(std::make_shared<ScrollView>(Rect(0, 0, 320, 568))); }
  };
  auto screen = std::make_shared<ScrollScreen>();
  auto nav = std::make_shared<NavigationController>(screen);
  window = showInWindow(nav);
  auto scroll = std::dynamic_pointer_cast<ScrollView>(screen->view());
  EXPECT_EQ(scroll->frame(), Rect(0, 0, 320, 568));
  // The inset is the 20-point status bar plus the 44-point navigation bar. An offset of -64 then
  // puts content point 0 at y = 64, just below the bar, while the frame still reaches the top of
  // the window.
  EXPECT_EQ(scroll->contentInset().top, 64);
  EXPECT_EQ(scroll->contentOffset().y, -64) << "the content starts below the bar";
  // Opaque bars: the content starts below them, without insets.
  nav->navigationBar()->setTranslucent(false);
  screen->setAutomaticallyAdjustsScrollViewInsets(false);
  // The inset is set back to zero by hand, so that from here on the room for the bar can come from
  // the frame alone.
  scroll->setContentInset({});
  window->layoutIfNeeded();
  EXPECT_EQ(scroll->frame(), Rect(0, 64, 320, 568 - 64));
  nav->setNavigationBarHidden(true);
  window->layoutIfNeeded();
  // Without the bar the frame grows from 504 to the full 568 points, so the status bar strip is
  // covered as well.
  EXPECT_EQ(scroll->frame(), Rect(0, 0, 320, 568));
}

TEST_F(ViewControllerTest, ModalPresentationCoversThePhoneButNotATabletSheet) {
  auto root = make("Root");
  window = showInWindow(root);
  take();
  auto modal = make("Modal");
  bool done = false;
  // The completion has run by the time the call returns, although the presentation is animated;
  // that is why the flag can be read straight away. Inside it the presentation already counts as
  // finished.
  root->presentViewControllerAnimatedCompletion(modal, true, [&] {
    done = true;
    EXPECT_FALSE(modal->isBeingPresented());
  });
  EXPECT_TRUE(done);
  EXPECT_EQ(root->presentedViewController(), modal);
  EXPECT_EQ(modal->presentingViewController(), root.get());
  EXPECT_EQ(take(), (EventLog{"Modal.viewDidLoad", "Root.viewWillDisappear", "Modal.viewWillAppear",
                              "Root.viewDidDisappear", "Modal.viewDidAppear"}));
  EXPECT_FALSE(root->view()->window()) << "a full-screen presentation takes the presenter away";

  // A second presentation on the same presenter is refused.
  auto other = make("Other");
  // The refused screen must leave no trace in the log either: nothing is taken between here and
  // the dismissal, so an entry from Other would break the comparison that follows it.
  root->presentViewControllerAnimatedCompletion(other, false);
  EXPECT_EQ(root->presentedViewController(), modal);

  // A presented screen dismisses itself through its presenter.
  modal->dismissViewControllerAnimatedCompletion(true, [&] { done = false; });
  EXPECT_FALSE(done);
  EXPECT_FALSE(root->presentedViewController());
  EXPECT_EQ(take(), (EventLog{"Modal.viewWillDisappear", "Root.viewWillAppear",
                              "Modal.viewDidDisappear", "Root.viewDidAppear"}));
  EXPECT_TRUE(root->view()->window());

  useTablet();
  auto sheet = make("Sheet");
  sheet->setModalPresentationStyle(ModalPresentationStyle::FormSheet);
  root->presentViewControllerAnimatedCompletion(sheet, true);
  // Root has no entries, in contrast to the full-screen case: it stays in its window behind the
  // sheet, so it neither disappears now nor appears again at the dismissal.
  EXPECT_EQ(take(), (EventLog{"Sheet.viewDidLoad", "Sheet.viewWillAppear", "Sheet.viewDidAppear"}));
  EXPECT_TRUE(root->view()->window());
  EXPECT_EQ(sheet->view()->frame().size(), Size(540, 620));
  // Here the presenter is asked to dismiss, whereas the modal above dismissed itself. Both ways
  // remove the presented screen.
  root->dismissViewControllerAnimatedCompletion(false);
  EXPECT_EQ(take(), (EventLog{"Sheet.viewWillDisappear", "Sheet.viewDidDisappear"}));
}

TEST_F(ViewControllerTest, DismissingAPresenterTakesTheWholeChainAway) {
  auto root = make("Root");
  window = showInWindow(root);
  auto first = make("First");
  auto second = make("Second");
  root->presentViewControllerAnimatedCompletion(first, false);
  first->presentViewControllerAnimatedCompletion(second, false);
  take();
  // Root is asked, two levels below the visible screen. Second leaves and Root returns; First is
  // already covered by Second, so it goes without a callback. The links are cleared at both
  // levels, so neither presenter keeps a screen that is gone.
  root->dismissViewControllerAnimatedCompletion(true);
  EXPECT_FALSE(root->presentedViewController());
  EXPECT_FALSE(first->presentedViewController());
  EXPECT_EQ(second->presentingViewController(), nullptr);
  EXPECT_EQ(take(), (EventLog{"Second.viewWillDisappear", "Root.viewWillAppear",
                              "Second.viewDidDisappear", "Root.viewDidAppear"}));
  EXPECT_TRUE(root->view()->window());
  EXPECT_FALSE(second->view()->window());
}

TEST_F(ViewControllerTest, PopoverPresentationOnATabletAndItsDelegate) {
  useTablet();
  auto root = make("Root");
  auto nav = std::make_shared<NavigationController>(root);
  window = showInWindow(nav);
  auto item = BarButtonItem::withTitle("Lists", BarButtonItemStyle::Plain, {});
  root->navigationItem()->setRightBarButtonItem(item);
  // The bar is laid out before the popover is shown, so that the item has a view for the arrow to
  // point at.
  window->layoutIfNeeded();
  take();

  struct Delegate : PopoverPresentationControllerDelegate {
    // The first tap outside is refused because this starts as false; the test sets it to true
    // before the second. The counter then tells a dismissal that happened once from one that was
    // reported for the refused tap too.
    bool allow = false;
    int dismissed = 0;
    bool popoverPresentationControllerShouldDismissPopover(
        PopoverPresentationController&) override {
      return allow;
    }
    void popoverPresentationControllerDidDismissPopover(PopoverPresentationController&) override {
      ++dismissed;
    }
  };
  auto delegate = std::make_shared<Delegate>();
  auto content = make("Popover");
  content->setModalPresentationStyle(ModalPresentationStyle::Popover);
  content->setPreferredContentSize({320, 400});
  auto popover = content->popoverPresentationController();
  ASSERT_TRUE(popover);
  popover->setBarButtonItem(item);
  popover->setDelegate(delegate);
  root->presentViewControllerAnimatedCompletion(content, true);
  EXPECT_TRUE(popover->isShown());
  EXPECT_EQ(take(),
            (EventLog{"Popover.viewDidLoad", "Popover.viewWillAppear", "Popover.viewDidAppear"}));
  EXPECT_EQ(popover->arrowDirection(), kPopoverArrowDirectionUp) << "below the bar's item";
  EXPECT_EQ(content->view()->frame().size(), Size(320, 400));

  // The helper returns true here although the popover stays open, so its result does not tell
  // whether anything was dismissed. That is checked separately with isShown().
  ASSERT_TRUE(t::tapOutsidePopover());
  EXPECT_TRUE(popover->isShown()) << "the delegate keeps it open";
  delegate->allow = true;
  ASSERT_TRUE(t::tapOutsidePopover());
  EXPECT_FALSE(popover->isShown());
  EXPECT_EQ(delegate->dismissed, 1);
  EXPECT_FALSE(nav->presentedViewController());
  EXPECT_EQ(take(), (EventLog{"Popover.viewWillDisappear", "Popover.viewDidDisappear"}));

  // On a phone the same presentation covers the screen.
  ui::Application::sharedApplication().setUserInterfaceIdiom(UserInterfaceIdiom::Phone);
  // A new controller is used, because the earlier one has its view loaded and would not log
  // viewDidLoad again. The order is that of a full-screen presentation, with Root disappearing.
  auto phoneContent = make("Full");
  phoneContent->setModalPresentationStyle(ModalPresentationStyle::Popover);
  phoneContent->popoverPresentationController()->setBarButtonItem(item);
  root->presentViewControllerAnimatedCompletion(phoneContent, false);
  EXPECT_EQ(take(), (EventLog{"Full.viewDidLoad", "Root.viewWillDisappear", "Full.viewWillAppear",
                              "Root.viewDidDisappear", "Full.viewDidAppear"}));
}

TEST_F(ViewControllerTest, PopoverControllerOnlyOnTabletsWithOutsideTapsAsked) {
  auto root = make("Root");
  window = showInWindow(root);
  auto anchor = std::make_shared<View>(Rect(100, 100, 40, 40));
  root->view()->addSubview(anchor);
  auto content = make("Content");
  auto popover = std::make_shared<PopoverController>(content);
  std::vector<std::string> errors;
  {
    base::LogCapture capture(
        [&](base::LogLevel level, const std::string&, const std::string& line) {
          if (level == base::LogLevel::Error) errors.push_back(line);
        });
    // The refused attempt does not load the content's view: viewDidLoad is logged later, at the
    // first presentation on the tablet. The capture ends with this block, so the tablet part
    // cannot add to the errors counted.
    popover->presentPopoverFromRectInViewPermittedArrowDirectionsAnimated(
        anchor->bounds(), *anchor, kPopoverArrowDirectionAny, true);
  }
  EXPECT_FALSE(popover->isPopoverVisible()) << "a phone has no popovers";
  EXPECT_EQ(errors.size(), 1u);

  useTablet();
  // Root moves into a new window after the change of idiom, and the entries this causes are
  // dropped. The anchor is still in root's view, so the popover can be presented from it again.
  window = showInWindow(root);
  take();
  struct Delegate : PopoverControllerDelegate {
    int asked = 0, told = 0;
    // Refuses the first request and allows later ones: the first tap makes asked 1, and 1 > 1 is
    // false; the second makes it 2, and the popover goes.
    bool popoverControllerShouldDismissPopover(PopoverController&) override { return ++asked > 1; }
    void popoverControllerDidDismissPopover(PopoverController&) override { ++told; }
  };
  auto delegate = std::make_shared<Delegate>();
  popover->setDelegate(delegate);
  popover->setPopoverContentSize({320, 300});
  popover->presentPopoverFromRectInViewPermittedArrowDirectionsAnimated(
      anchor->bounds(), *anchor, kPopoverArrowDirectionAny, true);
  ASSERT_TRUE(popover->isPopoverVisible());
  EXPECT_EQ(take(),
            (EventLog{"Content.viewDidLoad", "Content.viewWillAppear", "Content.viewDidAppear"}));
  popover.reset();  // a visible popover keeps itself alive
  // After the test has given up its own pointer, the popover is reached through this list. The
  // list is also what the test uses to present it again once the second tap has closed it.
  auto visible = PopoverController::visiblePopovers();
  ASSERT_EQ(visible.size(), 1u);
  ASSERT_TRUE(t::tapOutsidePopover());
  EXPECT_TRUE(visible.front()->isPopoverVisible());
  ASSERT_TRUE(t::tapOutsidePopover());
  EXPECT_FALSE(visible.front()->isPopoverVisible());
  EXPECT_EQ(delegate->told, 1);
  // Dismissing from code does not tell the delegate.
  visible.front()->presentPopoverFromRectInViewPermittedArrowDirectionsAnimated(
      anchor->bounds(), *anchor, kPopoverArrowDirectionAny, true);
  visible.front()->dismissPopoverAnimated(true);
  EXPECT_EQ(delegate->told, 1);
  EXPECT_TRUE(PopoverController::visiblePopovers().empty());
}

TEST_F(ViewControllerTest, DrawerShowsItsLeftSideAndSwitchesTheCentre) {
  auto menu = make("Menu");
  auto centre = make("Centre");
  auto nav = std::make_shared<NavigationController>(centre);
  auto drawer = std::make_shared<DrawerController>(nav, menu);
  window = showInWindow(drawer);
  // Menu is missing from the log: the side controller's view is not loaded until the drawer is
  // first opened.
  EXPECT_EQ(take(),
            (EventLog{"Centre.viewDidLoad", "Centre.viewWillAppear", "Centre.viewDidAppear"}));
  // The centre finds the drawer through the navigation controller between them, not as a direct
  // child.
  EXPECT_EQ(centre->drawerController(), drawer.get());
  EXPECT_EQ(drawer->leftDrawerViewController(), menu);

  bool opened = false;
  drawer->openDrawerSideAnimatedCompletion(DrawerSide::Left, true, [&](bool) { opened = true; });
  EXPECT_TRUE(opened);
  EXPECT_EQ(drawer->openSide(), DrawerSide::Left);
  EXPECT_EQ(take(), (EventLog{"Menu.viewDidLoad", "Menu.viewWillAppear", "Menu.viewDidAppear"}));
  // The centre view is pushed right by the width of the drawer, which leaves a strip of 40 points
  // of it in the 320-point window.
  EXPECT_EQ(nav->view()->frame().x, 280);

  // A new centre at once, then the drawer closes.
  auto other = make("Other");
  auto otherNav = std::make_shared<NavigationController>(other);
  drawer->setCenterViewController(otherNav);
  // The centres swap in the same order as a push, with the new one loaded first. Menu gets no
  // callback, since the drawer is still open while they change.
  EXPECT_EQ(take(),
            (EventLog{"Other.viewDidLoad", "Centre.viewWillDisappear", "Other.viewWillAppear",
                      "Centre.viewDidDisappear", "Other.viewDidAppear"}));
  bool closed = false;
  drawer->closeDrawerAnimatedCompletion(true, [&](bool) { closed = true; });
  EXPECT_TRUE(closed);
  EXPECT_EQ(take(), (EventLog{"Menu.viewWillDisappear", "Menu.viewDidDisappear"}));
  EXPECT_EQ(otherNav->view()->frame().x, 0);
  // The old centre loses its way to the drawer because the navigation controller that held it was
  // replaced; closing the drawer is not the cause.
  EXPECT_EQ(centre->drawerController(), nullptr);
  // From the closed state the first toggle opens the left side and the second closes it, so the
  // pair ends where it began.
  drawer->toggleDrawerSideAnimatedCompletion(DrawerSide::Left, true);
  drawer->toggleDrawerSideAnimatedCompletion(DrawerSide::Left, true);
  EXPECT_EQ(drawer->openSide(), DrawerSide::None);
}

// Counts the touches that end on it.
class TouchCountingView : public View {
 public:
  using View::View;
  // Counts calls, not touches: several touches that end together add one.
  void touchesEnded(const Touches&) override { ++ended; }
  int ended = 0;
};

TEST_F(ViewControllerTest, ATapOrASwipeBesideTheOpenDrawerClosesItAndReachesNothingBelow) {
  auto menu = make("Menu");
  auto centre = make("Centre");
  auto drawer = std::make_shared<DrawerController>(centre, menu);
  window = showInWindow(drawer);
  // The view covers the whole centre, so a touch that gets past the drawer has to land on it and
  // be counted.
  auto below = std::make_shared<TouchCountingView>(centre->view()->bounds());
  centre->view()->addSubview(below);
  const Point beside{300, 200};  // right of the 280-point drawer
  const Point inDrawer{100, 200};

  drawer->openDrawerSideAnimatedCompletion(DrawerSide::Left, false);
  t::pump();
  ASSERT_TRUE(t::tapAtPoint(*window, beside));
  EXPECT_EQ(drawer->openSide(), DrawerSide::None);
  EXPECT_EQ(below->ended, 0) << "the tap only closed the drawer";
  EXPECT_EQ(centre->view()->frame().x, 0);

  // A swipe to the left over the centre closes it too.
  drawer->openDrawerSideAnimatedCompletion(DrawerSide::Left, false);
  t::pump();
  // The finger starts at x = 300 on the centre's strip and moves through 240 to 150, which is 150
  // points to the left in 0.1 seconds, and lifts above the drawer. The last argument of the inject
  // calls is the time in seconds.
  ASSERT_TRUE(window->injectTouchesBegan({beside}, 1.0));
  window->injectTouchesMoved({{beside.x - 60, beside.y}}, 1.05);
  window->injectTouchesMoved({{beside.x - 150, beside.y}}, 1.1);
  window->injectTouchesEnded(1.15);
  t::pump();
  EXPECT_EQ(drawer->openSide(), DrawerSide::None);
  EXPECT_EQ(below->ended, 0);

  // A tap inside the open drawer leaves it open; with the drawer closed the
  // centre gets its taps again.
  drawer->openDrawerSideAnimatedCompletion(DrawerSide::Left, false);
  t::pump();
  t::tapAtPoint(*window, inDrawer);
  EXPECT_EQ(drawer->openSide(), DrawerSide::Left);
  drawer->closeDrawerAnimatedCompletion(false);
  t::pump();
  ASSERT_TRUE(t::tapAtPoint(*window, beside));
  // This tap at the same point does arrive, which gives the zeros above their meaning: the view
  // can receive touches there, and the open drawer was what kept them away.
  EXPECT_EQ(below->ended, 1);
}

TEST_F(ViewControllerTest, ChildControllersAppearWithTheirParent) {
  auto parent = make("Parent");
  auto child = make("Child");
  parent->addChildViewController(child);
  // The parent's view is asked for first, so its viewDidLoad comes ahead of the child's. The test
  // adds the child's view and reports the end of the move itself; on removal it announces the move
  // to no parent before taking the child out.
  parent->view()->addSubview(child->view());
  child->didMoveToParentViewController(parent.get());
  window = showInWindow(parent);
  EXPECT_EQ(take(),
            (EventLog{"Parent.viewDidLoad", "Child.viewDidLoad", "Parent.viewWillAppear",
                      "Child.viewWillAppear", "Parent.viewDidAppear", "Child.viewDidAppear"}));
  child->willMoveToParentViewController(nullptr);
  child->removeFromParentViewController();
  EXPECT_TRUE(parent->childViewControllers().empty());
  EXPECT_EQ(child->parentViewController(), nullptr);
}

TEST_F(ViewControllerTest, RotationAsksTheScreenThatFillsTheWindow) {
  // Allows portrait alone, so the rotation is turned down and the status bar keeps its
  // orientation. Any leaves the supported orientations as inherited, which makes its refusal to
  // turn upside down a check of the default.
  struct Portrait : LoggingController {
    using LoggingController::LoggingController;
    unsigned supportedInterfaceOrientations() const override {
      return kInterfaceOrientationMaskPortrait;
    }
    void didRotateFromInterfaceOrientation(InterfaceOrientation) override { note("didRotate"); }
  };
  struct Any : LoggingController {
    using LoggingController::LoggingController;
    void willRotateToInterfaceOrientationDuration(InterfaceOrientation, double) override {
      note("willRotate");
    }
    void didRotateFromInterfaceOrientation(InterfaceOrientation) override { note("didRotate"); }
  };
  auto portrait = std::make_shared<Portrait>("Portrait", log);
  window = showInWindow(portrait);
  auto& app = Application::sharedApplication();
  EXPECT_FALSE(app.rotateToInterfaceOrientation(InterfaceOrientation::LandscapeLeft));
  EXPECT_EQ(app.statusBarOrientation(), InterfaceOrientation::Portrait);
  auto any = std::make_shared<Any>("Any", log);
  window->setRootViewController(any);
  take();
  EXPECT_TRUE(app.rotateToInterfaceOrientation(InterfaceOrientation::LandscapeLeft));
  EXPECT_EQ(take(), (EventLog{"Any.willRotate", "Any.didRotate"}));
  EXPECT_EQ(any->interfaceOrientation(), InterfaceOrientation::LandscapeLeft);
  // Width and height change places, from 320 x 568 to 568 x 320, and the root view follows the
  // window.
  EXPECT_EQ(window->bounds().size(), Size(568, 320));
  EXPECT_EQ(any->view()->bounds().size(), Size(568, 320));
  EXPECT_FALSE(app.rotateToInterfaceOrientation(InterfaceOrientation::PortraitUpsideDown))
      << "a phone screen does not turn upside down by default";
}

TEST_F(ViewControllerTest, StoryboardsMakeControllersAndRunSegues) {
  // A storyboard is a name, a factory for its first controller and a table of factories by
  // identifier. The factories hold the fixture through this, so they must not be run once the test
  // is over; the last line removes them.
  Storyboard::registerStoryboard(
      "Discovery",
      [this](Storyboard&) -> std::shared_ptr<ViewController> {
        auto first = make("First");
        // The segue is built when it is performed, not when it is registered, so Detail is created
        // at that moment. The source passes itself on as a shared pointer.
        first->registerSegue("showDetail", [this](ViewController& source) {
          return std::make_shared<StoryboardSegue>("showDetail", source.self<ViewController>(),
                                                   make("Detail"));
        });
        return std::make_shared<NavigationController>(first);
      },
      {{"Detail",
        [this](Storyboard&) -> std::shared_ptr<ViewController> { return make("Detail"); }}});
  auto board = Storyboard::storyboardWithName("Discovery");
  ASSERT_TRUE(board);
  auto nav =
      std::dynamic_pointer_cast<NavigationController>(board->instantiateInitialViewController());
  ASSERT_TRUE(nav);
  // The factory ignores the storyboard it is given, so the link must have been set while the
  // storyboard instantiated the controller.
  EXPECT_EQ(nav->storyboard(), board);
  EXPECT_TRUE(board->instantiateViewControllerWithIdentifier("Detail"));
  window = showInWindow(nav);
  take();
  auto first = nav->topViewController();
  EXPECT_TRUE(first->performSegueWithIdentifierSender("showDetail", nullptr));
  EXPECT_EQ(nav->viewControllers().size(), 2u);
  // Performing the segue puts Detail on the navigation stack, and its load is the first thing
  // logged, as with a direct push.
  EXPECT_EQ(take().front(), "Detail.viewDidLoad");
  std::vector<std::string> errors;
  base::LogCapture capture([&](base::LogLevel level, const std::string&, const std::string& line) {
    if (level == base::LogLevel::Error) errors.push_back(line);
  });
  EXPECT_FALSE(first->performSegueWithIdentifierSender("noSuchSegue", nullptr));
  EXPECT_FALSE(Storyboard::storyboardWithName("NoSuchBoard"));
  // One line for the unknown segue and one for the unknown storyboard; both calls report failure
  // through their result and do not throw.
  EXPECT_EQ(errors.size(), 2u);
  Storyboard::unregisterAllForTesting();
}

}  // namespace
}  // namespace uitest
