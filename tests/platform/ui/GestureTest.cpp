// Gesture recognisers: their state machines as touches drive them, and how
// they share touches with each other and with views.
#include <gtest/gtest.h>

#include "UiTestSupport.h"
#include "platform/base/Clock.h"
#include "platform/ui/Button.h"
#include "platform/ui/LongPressGestureRecognizer.h"
#include "platform/ui/PanGestureRecognizer.h"
#include "platform/ui/PinchGestureRecognizer.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/UITesting.h"

namespace uitest {
namespace {

using namespace ui;
namespace t = ui::testing;
using S = GestureRecognizerState;

// Records the states a recogniser reports to its action.
struct StateLog {
  std::vector<S> states;
  // The action holds a pointer to this log, so the log must stay in place while the recogniser can
  // still fire.
  Action action() {
    return makeAction("handle:", [this](Object* sender) {
      // The state is read during the callback, because a recogniser returns to Possible after its
      // gesture. The cast requires that the action is attached to recognisers only.
      states.push_back(static_cast<GestureRecognizer*>(sender)->state());
    });
  }
};

class GestureTest : public UiTest {
 protected:
  // The base setup runs first, then the window is shown with the target in it. The target covers
  // 60 to 260 across and 100 to 300 down, so raw points such as (100, 150) in the tests fall
  // inside it.
  void SetUp() override {
    UiTest::SetUp();
    controller = std::make_shared<ViewController>();
    window = showInWindow(controller);
    target = std::make_shared<View>(Rect(60, 100, 200, 200));
    controller->view()->addSubview(target);
  }
  std::shared_ptr<ViewController> controller;
  std::shared_ptr<Window> window;
  std::shared_ptr<View> target;
};

// Records each delivery to a view as "phase n/m": n touches in the step, m
// touches of the event for the view.
struct FingerView : View {
  using View::View;
  std::vector<std::string> log;
  std::vector<int> tapCounts;
  void note(const char* phase, const Touches& touches) {
    // Reaches the window through the first touch, so the step must hold at least one.
    const auto m = touches.front()->window->touchesForView(this).size();
    log.push_back(std::string(phase) + " " + std::to_string(touches.size()) + "/" +
                  std::to_string(m));
    // One entry for each touch, so a step with two fingers adds two counts.
    for (const Touch* t : touches) tapCounts.push_back(t->tapCount);
  }
  void touchesBegan(const Touches& t) override { note("began", t); }
  void touchesMoved(const Touches& t) override { note("moved", t); }
  void touchesEnded(const Touches& t) override { note("ended", t); }
  void touchesCancelled(const Touches& t) override { note("cancelled", t); }
};

TEST_F(GestureTest, FingersComeAndGoOneByOneWithTheEventsTouchesForTheView) {
  auto fingers = std::make_shared<FingerView>(Rect(0, 0, 100, 100));
  // Needed for the second finger to reach the view while the first is still down.
  fingers->setMultipleTouchEnabled(true);
  target->addSubview(fingers);
  // Touches are injected in window coordinates, and converting to a null view gives those. The
  // point is the centre of the finger view, which sits at the target's origin.
  const Point p = target->convertPointToView({50, 50}, nullptr);
  ASSERT_TRUE(window->injectTouchesBegan({p}, 10.0));
  ASSERT_TRUE(window->injectAdditionalTouchesBegan({{p.x + 20, p.y}}, 10.02));
  window->injectTouchesMoved({{p.x, p.y + 1}, {p.x + 20, p.y + 1}}, 10.03);
  // The numbers refer to the fingers still down. Once the first has left, the second moves up to
  // index 0, so the same index lifts both in turn.
  window->injectTouchesEnded(std::vector<std::size_t>{0}, 10.04);
  window->injectTouchesEnded(std::vector<std::size_t>{0}, 10.05);
  // A finger that lifts still belongs to the event in that step, hence "ended 1/2" and not "ended
  // 1/1".
  EXPECT_EQ(fingers->log, (std::vector<std::string>{"began 1/1", "began 1/2", "moved 2/2",
                                                    "ended 1/2", "ended 1/1"}));
  EXPECT_TRUE(window->touchesForView(fingers.get()).empty()) << "no sequence any more";
  // A further finger can only join touches that are already down; with none left it is refused.
  EXPECT_FALSE(window->injectAdditionalTouchesBegan({p}, 10.06));

  // Two fingers lifting together end in one step; a tap right after counts 2.
  fingers->log.clear();
  fingers->tapCounts.clear();
  ASSERT_TRUE(window->injectTouchesBegan({p, {p.x + 20, p.y}}, 11.0));
  window->injectTouchesEnded(std::vector<std::size_t>{1, 0}, 11.05);
  // Starts 0.15 after the last lift and at the same place, so it counts as a second tap.
  ASSERT_TRUE(window->injectTouchesBegan({p}, 11.2));
  window->injectTouchesEnded(11.25);
  EXPECT_EQ(fingers->log,
            (std::vector<std::string>{"began 2/2", "ended 2/2", "began 1/1", "ended 1/1"}));
  // Two fingers give 1, 1 on landing and 1, 1 on lifting; the quick tap adds 2 and 2.
  EXPECT_EQ(fingers->tapCounts, (std::vector<int>{1, 1, 1, 1, 2, 2}));
}

TEST_F(GestureTest, TapRecognizesTheRequiredTapsAndFingers) {
  StateLog single, doubleTap, twoFinger;
  auto one = std::make_shared<TapGestureRecognizer>(single.action());
  auto two = std::make_shared<TapGestureRecognizer>(doubleTap.action());
  two->setNumberOfTapsRequired(2);
  auto fingers = std::make_shared<TapGestureRecognizer>(twoFinger.action());
  fingers->setNumberOfTouchesRequired(2);
  target->addGestureRecognizer(one);
  target->addGestureRecognizer(two);
  target->addGestureRecognizer(fingers);

  ASSERT_TRUE(t::tapWithGesture(*target, 1, 1));
  EXPECT_EQ(single.states, (std::vector<S>{S::Ended}));
  EXPECT_TRUE(doubleTap.states.empty());
  EXPECT_TRUE(twoFinger.states.empty());

  ASSERT_TRUE(t::tapWithGesture(*target, 2, 1));
  EXPECT_EQ(doubleTap.states, (std::vector<S>{S::Ended}));
  // One tap from the first gesture and two from the double tap make 3.
  EXPECT_EQ(single.states.size(), 3u) << "without a failure requirement each tap counts";

  ASSERT_TRUE(t::tapWithGesture(*target, 1, 2));
  EXPECT_EQ(twoFinger.states, (std::vector<S>{S::Ended}));
  EXPECT_EQ(one->state(), S::Possible) << "recognisers reset after their gesture";

  // A finger that moves more than 10 points is no tap.
  single.states.clear();
  window->injectTouchesBegan({{100, 150}}, 10);
  window->injectTouchesMoved({{100, 165}}, 10.05);
  window->injectTouchesEnded(10.1);
  // Settles whatever is still waiting, so the empty log means the tap failed and is not merely
  // late.
  window->flushPendingGestures();
  EXPECT_TRUE(single.states.empty());
}

TEST_F(GestureTest, SingleTapWaitsForTheDoubleTapToFail) {
  StateLog single, doubleTap;
  auto one = std::make_shared<TapGestureRecognizer>(single.action());
  auto two = std::make_shared<TapGestureRecognizer>(doubleTap.action());
  two->setNumberOfTapsRequired(2);
  // The direction matters: the single tap waits for the double tap to fail, while the double tap
  // waits for nothing.
  one->requireGestureRecognizerToFail(two);
  target->addGestureRecognizer(one);
  target->addGestureRecognizer(two);

  ASSERT_TRUE(t::tapWithGesture(*target, 2, 1));
  EXPECT_EQ(doubleTap.states.size(), 1u);
  EXPECT_TRUE(single.states.empty()) << "the double tap won";

  // One tap: the double tap times out (flush) and the single tap fires then.
  window->injectTouchesBegan({{100, 150}}, 20);
  window->injectTouchesEnded(20.05);
  EXPECT_TRUE(single.states.empty()) << "still waiting for a second tap";
  window->flushPendingGestures();
  EXPECT_EQ(single.states, (std::vector<S>{S::Ended}));
}

TEST_F(GestureTest, LongPressBeginsAfterItsDurationAndFailsWhenLiftedEarly) {
  // The clock moves only when told to, so a press of ten seconds takes no real time.
  base::VirtualClock clock(1000);
  base::ScopedClockOverride useClock(clock);
  StateLog log;
  auto press = std::make_shared<LongPressGestureRecognizer>(log.action());
  press->setMinimumPressDuration(10);
  target->addGestureRecognizer(press);

  // Lifted after 9 seconds: no long press.
  window->injectTouchesBegan({{100, 150}}, clock.now());
  clock.advance(9);
  // Advancing the clock does not run anything by itself; the pump gives the recogniser its chance
  // to notice the time. At 9 of 10 seconds it must stay silent.
  t::pump();
  window->injectTouchesEnded(clock.now());
  EXPECT_TRUE(log.states.empty());

  ASSERT_TRUE(t::longPress(*target, 10));
  EXPECT_EQ(log.states, (std::vector<S>{S::Began, S::Ended}));

  // Moving more than the allowable movement before the time fails it.
  log.states.clear();
  window->injectTouchesBegan({{100, 150}}, clock.now());
  // The clock has not moved since the touch began, so the 20 points are covered before the
  // duration is over.
  window->injectTouchesMoved({{100, 170}}, clock.now());
  // Past the required 10 seconds, a press that had not failed would begin here.
  clock.advance(11);
  t::pump();
  window->injectTouchesEnded(clock.now());
  EXPECT_TRUE(log.states.empty());
}

TEST_F(GestureTest, LongPressWorksWithTheRealClockThroughTheTestHelper) {
  StateLog log;
  auto press = std::make_shared<LongPressGestureRecognizer>(log.action());
  press->setMinimumPressDuration(10);
  target->addGestureRecognizer(press);
  // No clock is put in place here, so the helper has to bring the press past its duration itself.
  // It holds for 10.5, a little over the required 10.
  ASSERT_TRUE(t::longPress(*target, 10.5));
  EXPECT_EQ(log.states, (std::vector<S>{S::Began, S::Ended}));
}

TEST_F(GestureTest, PanReportsItsTranslationThroughItsStates) {
  StateLog log;
  Point last;
  // Created without an action because the second action reads the translation from the recogniser,
  // which must exist first. Both actions run for the same gesture.
  auto panner = std::make_shared<PanGestureRecognizer>();
  panner->addTargetAction(log.action());
  panner->addTargetAction(
      makeAction("moved:", [&](Object*) { last = panner->translationInView(target.get()); }));
  target->addGestureRecognizer(panner);
  ASSERT_TRUE(t::pan(*target, {40, -30}, 4));
  // Guards the access to the second state below.
  ASSERT_GE(log.states.size(), 3u);
  EXPECT_EQ(log.states.front(), S::Began);
  EXPECT_EQ(log.states[1], S::Changed);
  EXPECT_EQ(log.states.back(), S::Ended);
  // The full distance is reported: the 10 points needed to recognise the pan are not taken off.
  EXPECT_EQ(last, Point(40, -30));
  // A move shorter than 10 points is no pan.
  log.states.clear();
  ASSERT_TRUE(t::pan(*target, {6, 0}, 2));
  EXPECT_TRUE(log.states.empty());
}

TEST_F(GestureTest, PinchReportsTheScaleOfTheFingers) {
  StateLog log;
  double scale = 0;
  auto pincher = std::make_shared<PinchGestureRecognizer>();
  pincher->addTargetAction(log.action());
  // Overwritten at each report, so the final check sees the scale at the end of the pinch.
  pincher->addTargetAction(makeAction("pinched:", [&](Object*) { scale = pincher->scale(); }));
  target->addGestureRecognizer(pincher);
  ASSERT_TRUE(t::pinch(*target, 1.5, 5));
  EXPECT_EQ(log.states.front(), S::Began);
  EXPECT_EQ(log.states.back(), S::Ended);
  EXPECT_NEAR(scale, 1.5, 1e-9);
}

TEST_F(GestureTest, ViewTouchesAreCancelledByARecognizedTapUnlessItLetsThemThrough) {
  // Counts how touches finish. A touch taken over by a recogniser arrives as cancelled in place of
  // ended.
  struct TouchView : View {
    using View::View;
    void touchesEnded(const Touches&) override { ++ended; }
    void touchesCancelled(const Touches&) override { ++cancelled; }
    int ended = 0;
    int cancelled = 0;
  };
  auto view = std::make_shared<TouchView>(Rect(10, 400, 100, 100));
  controller->view()->addSubview(view);
  auto tapper = std::make_shared<TapGestureRecognizer>();
  view->addGestureRecognizer(tapper);
  ASSERT_TRUE(t::tap(*view));
  EXPECT_EQ(view->ended, 0);
  EXPECT_EQ(view->cancelled, 1);
  // The counters are not reset, so after the second tap one ended and still one cancelled show
  // that this touch went through to the view.
  tapper->setCancelsTouchesInView(false);
  ASSERT_TRUE(t::tap(*view));
  EXPECT_EQ(view->ended, 1);
  EXPECT_EQ(view->cancelled, 1);
}

TEST_F(GestureTest, AButtonKeepsItsTapFromARecognizerAroundIt) {
  StateLog log;
  target->addGestureRecognizer(std::make_shared<TapGestureRecognizer>(log.action()));
  auto button = Button::buttonWithType(ButtonType::System);
  button->setTitleForState("Go", kControlStateNormal);
  button->setFrame({10, 10, 80, 40});
  // The button lies inside the view that has the recogniser, so a tap on it could go to either.
  target->addSubview(button);
  int taps = 0;
  button->addTargetActionForControlEvents(makeAction("go:", [&](Object*) { ++taps; }),
                                          kControlEventTouchUpInside);
  ASSERT_TRUE(t::tap(*button));
  EXPECT_EQ(taps, 1);
  EXPECT_TRUE(log.states.empty());
  // Inside the target but clear of the button, which covers 70 to 150 across and 110 to 150 down.
  ASSERT_TRUE(t::tapAtPoint(*window, {200, 250}));
  EXPECT_EQ(log.states.size(), 1u) << "outside the button the recogniser sees the tap";
}

TEST_F(GestureTest, DelegateCanRefuseTouchesAndBeginnings) {
  // Two separate switches, so that refusing the touch and refusing the beginning can be tested one
  // at a time.
  struct Refuser : GestureRecognizerDelegate {
    bool receive = true;
    bool begin = true;
    bool gestureRecognizerShouldReceiveTouch(GestureRecognizer&, const Touch&) override {
      return receive;
    }
    bool gestureRecognizerShouldBegin(GestureRecognizer&) override { return begin; }
  };
  auto delegate = std::make_shared<Refuser>();
  StateLog log;
  auto tapper = std::make_shared<TapGestureRecognizer>(log.action());
  tapper->setDelegate(delegate);
  target->addGestureRecognizer(tapper);
  delegate->receive = false;
  t::tapWithGesture(*target, 1, 1);
  delegate->receive = true;
  // Touches are let through again and only the beginning is refused, so each refusal has to stop
  // the tap on its own.
  delegate->begin = false;
  t::tapWithGesture(*target, 1, 1);
  EXPECT_TRUE(log.states.empty());
  delegate->begin = true;
  t::tapWithGesture(*target, 1, 1);
  EXPECT_EQ(log.states.size(), 1u);
  // A disabled recogniser sees nothing; a removed one is no longer the view's.
  tapper->setEnabled(false);
  t::tapWithGesture(*target, 1, 1);
  EXPECT_EQ(log.states.size(), 1u);
  // The view gives up the recogniser, but the test's own pointer keeps it alive, so its view can
  // still be asked for.
  target->removeGestureRecognizer(tapper.get());
  EXPECT_EQ(tapper->view(), nullptr);
  EXPECT_TRUE(target->gestureRecognizers().empty());
}

}  // namespace
}  // namespace uitest
