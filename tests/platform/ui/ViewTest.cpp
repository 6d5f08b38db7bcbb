// Geometry, autoresizing, hit testing, layout, animation and drawing of views.
#include <cmath>

#include <gtest/gtest.h>

#include "UiTestSupport.h"
#include "platform/base/Clock.h"
#include "platform/base/Log.h"
#include "platform/gfx/BitmapContext.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/UITesting.h"

namespace uitest {
namespace {

using namespace ui;

// The rectangle is in the coordinates of the future superview. The view comes back as a shared
// pointer because a superview shares ownership of its subviews, so a test can keep its own handle
// after addSubview.
std::shared_ptr<View> makeView(Rect frame) {
  return std::make_shared<View>(frame);
}

class ViewTest : public UiTest {};

TEST_F(ViewTest, FrameBoundsAndCenterStayConsistent) {
  auto v = makeView({10, 20, 100, 50});
  EXPECT_EQ(v->frame(), Rect(10, 20, 100, 50));
  EXPECT_EQ(v->bounds(), Rect(0, 0, 100, 50));
  EXPECT_EQ(v->center(), Point(60, 45));
  // Moving the centre keeps the size, so the origin is recomputed as 100 - 100/2 = 50 and 100 -
  // 50/2 = 75. The new bounds size is then spread about that same centre: 100 - 40/2 = 80 and 100
  // - 20/2 = 90.
  v->setCenter({100, 100});
  EXPECT_EQ(v->frame(), Rect(50, 75, 100, 50));
  v->setBounds({5, 5, 40, 20});
  EXPECT_EQ(v->frame(), Rect(80, 90, 40, 20))
      << "the centre stays; the origin is the scroll offset";
  // A transform turns the box about the centre; the frame is its bounding box.
  v->setTransform(AffineTransform::scaling(2, 2));
  EXPECT_EQ(v->frame(), Rect(60, 80, 80, 40));
  EXPECT_EQ(v->bounds().size(), Size(40, 20));
  // This replaces the scaling rather than adding to it, so the 40 x 20 box turns into a 20 x 40
  // bounding box. The comparison needs a tolerance because the cosine of M_PI / 2 is not exactly
  // zero in floating point.
  v->setTransform(AffineTransform::rotation(M_PI / 2));
  const Rect r = v->frame();
  EXPECT_NEAR(r.width, 20, 1e-9);
  EXPECT_NEAR(r.height, 40, 1e-9);
}

TEST_F(ViewTest, ConvertsPointsThroughOffsetsAndTransforms) {
  auto root = makeView({0, 0, 320, 480});
  auto scroller = makeView({10, 10, 200, 200});
  scroller->setBounds({0, 100, 200, 200});  // scrolled down by 100
  auto child = makeView({20, 150, 50, 50});
  root->addSubview(scroller);
  scroller->addSubview(child);
  // Each step up subtracts the superview's bounds origin and adds its frame origin. The child's
  // corner is (20, 150) in the scroller, (20, 50) after the scroll offset of 100, and (30, 60)
  // once the scroller's own (10, 10) is added.
  EXPECT_EQ(child->convertPointToView({0, 0}, root.get()), Point(30, 60));
  EXPECT_EQ(root->convertPointToView({30, 60}, child.get()), Point(0, 0));
  EXPECT_EQ(child->convertPointFromView({30, 60}, root.get()), Point(0, 0));
  // A view scaled by two about its centre.
  auto scaled = makeView({100, 100, 20, 20});
  scaled->setTransform(AffineTransform::scaling(2, 2));
  root->addSubview(scaled);
  // The centre is (110, 110) and the 20 point box is drawn 40 points wide, so its corner lands at
  // 110 - 20 = 90. The other way round, (130, 130) lies 20 from the centre, which is 10 in the
  // view's own units, giving 10 + 10 = 20.
  EXPECT_EQ(scaled->convertPointToView({0, 0}, root.get()), Point(90, 90));
  EXPECT_EQ(scaled->convertPointFromView({130, 130}, nullptr), Point(20, 20));
  // The two views are siblings in different branches, so the conversion goes up through the
  // scroller and down into the scaled view. Its units are twice as large, so 50 points become 25,
  // and converting back must restore the original bounds.
  const Rect r = child->convertRectToView(child->bounds(), scaled.get());
  EXPECT_NEAR(r.width, 25, 1e-9);
  EXPECT_EQ(child->convertRectFromView(r, scaled.get()), child->bounds());
}

TEST_F(ViewTest, TheAnchorPointIsWhereTheCentreLiesAndWhatTransformsTurnAbout) {
  auto root = makeView({0, 0, 320, 480});
  auto pin = makeView({100, 100, 40, 30});
  root->addSubview(pin);
  // A new anchor keeps the centre and moves the box.
  pin->layer().setAnchorPoint({0.5, 1.0});
  EXPECT_EQ(pin->center(), Point(120, 115));
  EXPECT_EQ(pin->frame(), Rect(100, 85, 40, 30));
  EXPECT_EQ(pin->convertPointToView({20, 30}, root.get()), Point(120, 115))
      << "the bottom middle sits at the centre";
  // With the anchor at the bottom middle, setting a frame puts the centre at x = 10 + 40/2 = 30
  // and y = 20 + 30 = 50. Setting the centre runs the same sum backwards: 200 - 20 = 180 and 200 -
  // 30 = 170.
  pin->setFrame({10, 20, 40, 30});
  EXPECT_EQ(pin->center(), Point(30, 50));
  pin->setCenter({200, 200});
  EXPECT_EQ(pin->frame(), Rect(180, 170, 40, 30));
  // A quarter turn about the anchor leaves the anchor in place.
  pin->setTransform(AffineTransform::rotation(M_PI / 2));
  const Point anchor = pin->convertPointToView({20, 30}, root.get());
  EXPECT_NEAR(anchor.x, 200, 1e-9);
  EXPECT_NEAR(anchor.y, 200, 1e-9);
  // The box reaches 30 points above the anchor, and with y pointing down the quarter turn maps up
  // to right. It therefore covers x from 200 to 230 and y from 180 to 220.
  const Rect turned = pin->frame();
  EXPECT_NEAR(turned.x, 200, 1e-9) << "the box swings to the right of the anchor";
  EXPECT_NEAR(turned.width, 30, 1e-9);
  // The point is (15, -10) from the anchor. Undoing the turn gives (-10, -15), and adding the
  // anchor's local position (20, 30) yields (10, 15).
  const Point back = pin->convertPointFromView({215, 190}, root.get());
  EXPECT_NEAR(back.x, 10, 1e-9);
  EXPECT_NEAR(back.y, 15, 1e-9);
  pin->setTransform(AffineTransform());
  // Drawn where the frame is.
  pin->setBackgroundColor(Color::rgb(0, 0, 1));
  auto ctx = gfx::BitmapContext::create(320, 480, gfx::BitmapFormat::RGBX);
  root->drawHierarchy(*ctx);
  // With the transform back to identity the box covers x 180 to 220 and y 170 to 200. The first
  // pixel is just inside its top left corner, the second two rows past its bottom edge.
  EXPECT_EQ(ctx->pixel(182, 172), (gfx::Rgba8{0, 0, 255, 255}));
  EXPECT_EQ(ctx->pixel(182, 202), (gfx::Rgba8{0, 0, 0, 255})) << "nothing below the anchor";
}

TEST_F(ViewTest, AutoresizingSharesTheChangeAmongFlexibleParts) {
  // One row of the table. The name goes into the trace, so a failed check tells which mask it
  // belongs to.
  struct Case {
    const char* name;
    unsigned mask;
    Rect expected;  // the child of (20, 40, 100, 60) in 320 x 480 after growing to 420 x 580
  };
  // The parent grows by 100 in both directions. Before that the child has a right margin of 320 -
  // 20 - 100 = 200 and a bottom margin of 480 - 40 - 60 = 380. A part that isn't flexible keeps
  // its size, and flexible ones split the 100 points in proportion to their old sizes.
  const Case cases[] = {
      {"none", kAutoresizingNone, {20, 40, 100, 60}},
      {"flexible width", kAutoresizingFlexibleWidth, {20, 40, 200, 60}},
      {"flexible top margin keeps the bottom margin",
       kAutoresizingFlexibleTopMargin,
       {20, 140, 100, 60}},
      {"flexible left margin keeps the right margin",
       kAutoresizingFlexibleLeftMargin,
       {120, 40, 100, 60}},
      {"width and height",
       kAutoresizingFlexibleWidth | kAutoresizingFlexibleHeight,
       {20, 40, 200, 160}},
      // Left margin 20 and width 100 share 100 points as 20 : 100.
      {"left margin and width",
       kAutoresizingFlexibleLeftMargin | kAutoresizingFlexibleWidth,
       {20 + 100.0 * 20 / 120, 40, 100 + 100.0 * 100 / 120, 60}},
      // Both margins (20 and 200) share 100 points; the width stays.
      {"both margins",
       kAutoresizingFlexibleLeftMargin | kAutoresizingFlexibleRightMargin,
       {20 + 100.0 * 20 / 220, 40, 100, 60}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case builds a new pair, since a resize changes the child's frame and would shift the
    // starting point of the next case. The child has to be in the tree before the parent is
    // resized, as it is that change of size which moves it.
    auto parent = makeView({0, 0, 320, 480});
    auto child = makeView({20, 40, 100, 60});
    child->setAutoresizingMask(c.mask);
    parent->addSubview(child);
    parent->setFrame({0, 0, 420, 580});
    const Rect f = child->frame();
    EXPECT_NEAR(f.x, c.expected.x, 1e-9);
    EXPECT_NEAR(f.y, c.expected.y, 1e-9);
    EXPECT_NEAR(f.width, c.expected.width, 1e-9);
    EXPECT_NEAR(f.height, c.expected.height, 1e-9);
  }
}

TEST_F(ViewTest, BottomBannerKeepsItsBottomMarginWhenTheScreenGrows) {
  // A banner at the bottom with a flexible top margin (mask 8) stays at the
  // bottom of a view that grows, also through several levels.
  auto screen = makeView({0, 0, 320, 416});
  auto content = makeView({0, 0, 320, 416});
  content->setAutoresizingMask(kAutoresizingFlexibleWidth | kAutoresizingFlexibleHeight);
  auto banner = makeView({0, 366, 320, 50});
  // The mask is given as a number, so the test also pins the numeric value of the flag and not
  // just its effect.
  banner->setAutoresizingMask(8);
  screen->addSubview(content);
  content->addSubview(banner);
  // The screen grows by 504 - 416 = 88. The content takes this up as height, and its own change of
  // size then pushes the banner from 366 to 454, which ends at 454 + 50 = 504.
  screen->setFrame({0, 0, 320, 504});
  EXPECT_EQ(banner->frame(), Rect(0, 454, 320, 50));
  EXPECT_EQ(content->bounds().height - banner->frame().maxY(), 0);
}

TEST_F(ViewTest, HitTestFindsTheFrontmostInteractiveView) {
  auto root = makeView({0, 0, 300, 300});
  auto back = makeView({0, 0, 200, 200});
  auto front = makeView({100, 100, 200, 200});
  auto inner = makeView({10, 10, 20, 20});
  root->addSubview(back);
  root->addSubview(front);
  front->addSubview(inner);
  // The view added later lies in front, and both cover the square from 100 to 200. The point (150,
  // 150) is (50, 50) inside the front view and misses the inner one, while (115, 115) is (15, 15)
  // there and hits it.
  EXPECT_EQ(root->hitTestWithEvent({150, 150}), front);
  EXPECT_EQ(root->hitTestWithEvent({115, 115}), inner);
  EXPECT_EQ(root->hitTestWithEvent({50, 50}), back);
  front->setHidden(true);
  EXPECT_EQ(root->hitTestWithEvent({150, 150}), back);
  front->setHidden(false);
  front->setUserInteractionEnabled(false);
  EXPECT_EQ(root->hitTestWithEvent({115, 115}), back) << "the whole branch ignores touches";
  front->setUserInteractionEnabled(true);
  front->setAlpha(0);
  EXPECT_EQ(root->hitTestWithEvent({150, 150}), back);
  EXPECT_EQ(root->hitTestWithEvent({350, 10}), nullptr);
  // A label takes no touches by default: its superview does.
  front->setAlpha(1);
  auto label = std::make_shared<Label>(Rect(0, 0, 50, 20));
  front->addSubview(label);
  // The point is (5, 5) inside the front view: within the label, but outside the inner view that
  // starts at (10, 10). A hit on the front view can therefore only mean that the label was passed
  // over.
  EXPECT_EQ(root->hitTestWithEvent({105, 105}), front);
}

// Counts its layout passes and gives its first subview half of its own width, so a test can see
// both how often layout ran and which size it used. The check for subviews matters because the
// view is also shown in a window without any.
class CountingView : public View {
 public:
  using View::View;
  void layoutSubviews() override {
    ++layouts;
    if (!subviews().empty()) subviews().front()->setFrame(Rect(0, 0, bounds().width / 2, 10));
  }
  int layouts = 0;
};

// Supplies a CountingView as its view and notes the layout hooks in the order they are called.
// Tests reach the view through view(), which is what brings loadView into play.
class LayoutHookController : public ViewController {
 public:
  void loadView() override { setView(std::make_shared<CountingView>(Rect(0, 0, 100, 100))); }
  void viewWillLayoutSubviews() override { order.push_back("will"); }
  void viewDidLayoutSubviews() override { order.push_back("did"); }
  std::vector<std::string> order;
};

TEST_F(ViewTest, LayoutRunsOnceAfterChangesAndCallsTheControllerHooks) {
  auto vc = std::make_shared<LayoutHookController>();
  auto view = std::dynamic_pointer_cast<CountingView>(vc->view());
  auto child = makeView({0, 0, 1, 1});
  view->addSubview(child);
  view->layoutIfNeeded();
  EXPECT_EQ(view->layouts, 1);
  EXPECT_EQ(child->frame().width, 50);
  EXPECT_EQ(vc->order, (std::vector<std::string>{"will", "did"}));
  view->layoutIfNeeded();
  EXPECT_EQ(view->layouts, 1) << "nothing changed";
  // Changing the frame only marks the layout as due. The single pass that follows sees the last
  // width, so the child becomes 300 / 2 = 150 wide.
  view->setFrame({0, 0, 200, 100});
  view->setFrame({0, 0, 300, 100});
  view->layoutIfNeeded();
  EXPECT_EQ(view->layouts, 2) << "two size changes, one layout";
  EXPECT_EQ(child->frame().width, 150);
}

// An animation with a delay ends at delay + duration on the process clock;
// removing a view's layer animations before then keeps the view as it is.
TEST_F(ViewTest, AnAnimationWithADelayEndsAtDelayPlusDuration) {
  // The clock is declared before the override that refers to it, so it is destroyed after the
  // override has ended.
  base::VirtualClock clock;
  base::ScopedClockOverride useClock(clock);
  AnimationRecorder recorder;
  auto a = makeView({0, 0, 10, 10});
  auto b = makeView({0, 0, 10, 10});
  std::vector<bool> completions;
  View::animateWithDurationDelayOptionsAnimationsCompletion(
      1.5, 2, 0,
      [&] {
        a->setAlpha(0);
        b->setFrame({5, 5, 20, 20});
        b->setBackgroundColor(Color::rgb(1, 0, 0));
      },
      [&](bool done) { completions.push_back(done); });
  // The record exists as soon as the call returns, although the views still show their old values.
  // ASSERT stops the test here if the list has the wrong size, since the next line reads its first
  // element.
  ASSERT_EQ(recorder.records().size(), 1u);
  EXPECT_EQ(recorder.records().front().delay, 2);
  EXPECT_TRUE(recorder.animated(*a, "alpha"));
  EXPECT_EQ(a->alpha(), 1) << "shown as it was until the end";
  EXPECT_EQ(b->frame(), Rect(0, 0, 10, 10));
  EXPECT_FALSE(b->backgroundColor());
  // The end is due at 2 + 1.5 = 3.5 seconds. The check at 3.4 lies past the delay and shows that
  // the new values do not appear partway; the further 0.1 reaches the end.
  clock.advance(3.4);
  ui::testing::pump();
  EXPECT_EQ(a->alpha(), 1);
  EXPECT_TRUE(completions.empty());
  clock.advance(0.1);
  ui::testing::pump();
  EXPECT_EQ(a->alpha(), 0);
  EXPECT_EQ(b->frame(), Rect(5, 5, 20, 20));
  EXPECT_EQ(b->backgroundColor(), Color::rgb(1, 0, 0));
  EXPECT_EQ(completions, std::vector<bool>{true});

  // Removed before its end: nothing changes, and the completion says so.
  a->setAlpha(1);
  View::animateWithDurationDelayOptionsAnimationsCompletion(
      1.5, 2, 0, [&] { a->setAlpha(0); }, [&](bool done) { completions.push_back(done); });
  clock.advance(1);
  ui::testing::pump();
  // The completion is called with false during the removal itself, as no pump comes between this
  // line and the check. Advancing by 5 afterwards goes past the original end and shows that the
  // dropped alpha of 0 is not applied late.
  a->layer().removeAllAnimations();
  EXPECT_EQ(completions, (std::vector<bool>{true, false}));
  clock.advance(5);
  ui::testing::pump();
  EXPECT_EQ(a->alpha(), 1);

  // A named animation with a delay ends the same way.
  bool stopped = false;
  // Delay, duration and stop handler belong to the animation opened here, so they are set before
  // the commit. It ends 0.5 + 0.5 = 1 second after the commit.
  View::beginAnimationsContext("fade");
  View::setAnimationDelay(0.5);
  View::setAnimationDuration(0.5);
  View::setAnimationDidStopHandler([&] { stopped = true; });
  a->setAlpha(0.25);
  View::commitAnimations();
  EXPECT_EQ(a->alpha(), 1);
  EXPECT_FALSE(stopped);
  clock.advance(1);
  ui::testing::pump();
  EXPECT_EQ(a->alpha(), 0.25);
  EXPECT_TRUE(stopped);
}

TEST_F(ViewTest, WindowLaysOutOnTheNextPassOfTheMainLoop) {
  auto vc = std::make_shared<LayoutHookController>();
  auto window = showInWindow(vc);
  auto view = std::dynamic_pointer_cast<CountingView>(vc->view());
  // Showing the window may already have laid out the view, so the test compares with the count at
  // this point instead of a fixed number.
  const int before = view->layouts;
  view->setNeedsLayout();
  EXPECT_EQ(view->layouts, before);
  ui::testing::pump();
  EXPECT_EQ(view->layouts, before + 1);
}

TEST_F(ViewTest, AnimationsFinishAtOnceAndTheRecorderSeesWhatChanged) {
  AnimationRecorder recorder;
  auto a = makeView({0, 0, 10, 10});
  auto b = makeView({0, 0, 10, 10});
  bool finished = false;
  View::animateWithDurationDelayOptionsAnimationsCompletion(
      0.3, 0, kViewAnimationOptionCurveEaseIn,
      [&] {
        a->setAlpha(0.5);
        b->setFrame({5, 5, 20, 20});
      },
      [&](bool done) { finished = done; });
  // Without a delay the final values are set and the completion has run by the time the call
  // returns, so no pump is needed. The recorder still keeps the requested duration and curve.
  EXPECT_TRUE(finished);
  EXPECT_EQ(a->alpha(), 0.5);
  ASSERT_EQ(recorder.records().size(), 1u);
  const auto& r = recorder.records().front();
  EXPECT_EQ(r.duration, 0.3);
  EXPECT_EQ(r.curve, ViewAnimationCurve::EaseIn);
  EXPECT_TRUE(recorder.animated(*a, "alpha"));
  EXPECT_TRUE(recorder.animated(*b, "frame"));
  EXPECT_FALSE(recorder.animated(*a, "frame"));

  // A named animation groups the changes between begin and commit.
  bool stopped = false;
  View::beginAnimationsContext("animateHeadingButtom");
  View::setAnimationDuration(0.4);
  View::setAnimationDidStopHandler([&] { stopped = true; });
  a->setTransform(AffineTransform::scaling(0.1, 0.1));
  View::commitAnimations();
  EXPECT_TRUE(stopped);
  auto named = recorder.named("animateHeadingButtom");
  ASSERT_EQ(named.size(), 1u);
  EXPECT_EQ(named.front().duration, 0.4);
  EXPECT_TRUE(named.front().changed(*a, "transform"));

  // Without animations the block still runs and completes, unrecorded.
  recorder.clear();
  View::performWithoutAnimation(
      [&] { View::animateWithDurationAnimations(1, [&] { a->setAlpha(1); }); });
  EXPECT_EQ(a->alpha(), 1);
  EXPECT_TRUE(recorder.records().empty());
}

// Paints a blue 5 x 5 square at its own origin, whatever part it is asked to draw, and counts the
// calls. The square is smaller than the view in the test, which leaves some of the background
// visible.
class FillView : public View {
 public:
  using View::View;
  void drawRect(gfx::GraphicsContext& ctx, const Rect& rect) override {
    (void)rect;
    ctx.setFillColor(Color::rgb(0, 0, 1));
    ctx.fillRect(Rect(0, 0, 5, 5));
    ++draws;
  }
  int draws = 0;
};

TEST_F(ViewTest, DrawsBackgroundsContentAndSubviewsInOrderWithClipping) {
  auto root = makeView({0, 0, 40, 40});
  root->setBackgroundColor(Color::rgb(1, 0, 0));
  auto box = std::make_shared<FillView>(Rect(10, 10, 20, 20));
  box->setBackgroundColor(Color::rgb(0, 1, 0));
  box->setClipsToBounds(true);
  auto spill = makeView({15, 15, 20, 20});  // sticks out of the box, clipped
  spill->setBackgroundColor(Color::white(1));
  box->addSubview(spill);
  root->addSubview(box);
  auto ctx = gfx::BitmapContext::create(40, 40, gfx::BitmapFormat::RGBX);
  root->drawHierarchy(*ctx);
  // The box covers 10 to 30 in the root and its blue square 10 to 15. The spill starts at 10 + 15
  // = 25 and would reach 45, but is cut off at 30, so (28, 28) is white while (35, 35) shows the
  // root's red.
  EXPECT_EQ(ctx->pixel(2, 2), (gfx::Rgba8{255, 0, 0, 255}));
  EXPECT_EQ(ctx->pixel(12, 12), (gfx::Rgba8{0, 0, 255, 255})) << "drawRect over the background";
  EXPECT_EQ(ctx->pixel(20, 20), (gfx::Rgba8{0, 255, 0, 255}));
  EXPECT_EQ(ctx->pixel(28, 28), (gfx::Rgba8{255, 255, 255, 255})) << "subview above";
  EXPECT_EQ(ctx->pixel(35, 35), (gfx::Rgba8{255, 0, 0, 255})) << "clipped to the box";
  EXPECT_EQ(box->draws, 1);
  EXPECT_FALSE(box->needsDisplay());
  box->setHidden(true);
  // Wiping the bitmap removes the first picture, so the red pixel must come from the second pass,
  // which skips the hidden box.
  ctx->clearAll();
  root->drawHierarchy(*ctx);
  EXPECT_EQ(ctx->pixel(20, 20), (gfx::Rgba8{255, 0, 0, 255}));
}

TEST_F(ViewTest, TreeChangesKeepOneSuperviewAndTellTheHooks) {
  auto a = makeView({0, 0, 10, 10});
  auto b = makeView({0, 0, 10, 10});
  auto c = makeView({0, 0, 10, 10});
  a->addSubview(c);
  // Adding a view that already has a superview moves it: it leaves the old list before it counts
  // as part of the new one.
  b->addSubview(c);
  EXPECT_TRUE(a->subviews().empty());
  EXPECT_EQ(c->superview(), b.get());
  auto d = makeView({0, 0, 10, 10});
  // The list of subviews runs from back to front, so a view inserted below the others comes first
  // and one brought to the front comes last.
  b->insertSubviewBelowSubview(d, c.get());
  EXPECT_EQ(b->subviews().front(), d);
  b->bringSubviewToFront(d.get());
  EXPECT_EQ(b->subviews().back(), d);
  // The chain is now b, c, a from top to bottom, so adding b to a below would close a loop.
  c->addSubview(a);
  b->removeFromSuperview();  // no superview: nothing happens
  std::vector<std::string> errors;
  {
    // The capture lasts just for this block, and the list of errors is declared outside it so that
    // it can be checked afterwards.
    base::LogCapture capture(
        [&](base::LogLevel level, const std::string&, const std::string& line) {
          if (level == base::LogLevel::Error) errors.push_back(line);
        });
    a->addSubview(b);  // would make a cycle: refused
  }
  EXPECT_EQ(b->superview(), nullptr);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors.front().find("own subviews"), std::string::npos);
  d->setTag(42);
  EXPECT_EQ(b->viewWithTag(42), d);
  EXPECT_TRUE(a->isDescendantOfView(b.get()));
  // Subviews outlive a superview that goes away.
  std::weak_ptr<View> weakB = b;
  // This was the last owner of b, as subviews do not keep their superview alive. The local handles
  // keep c and d, and the pointer from c to its superview is cleared rather than left dangling.
  b.reset();
  EXPECT_TRUE(weakB.expired());
  EXPECT_EQ(c->superview(), nullptr);
}

}  // namespace
}  // namespace uitest
