// Scroll views: offsets, insets, drags with their delegate calls, paging and
// zooming.
#include <gtest/gtest.h>

#include "UiTestSupport.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/testing/UITesting.h"

namespace uitest {
namespace {

using namespace ui;
namespace t = ui::testing;

// Writes the delegate calls down by name in the order they arrive, so a test can compare a whole
// interaction with one list.
struct RecordingDelegate : ScrollViewDelegate {
  std::vector<std::string> calls;
  std::shared_ptr<View> zoomView;
  std::function<void(ScrollView&)> onEndDragging;
  void scrollViewDidScroll(ScrollView&) override {
    // Only neighbouring scroll calls are merged, so the result does not depend on how many steps a
    // drag takes. A drag that bounces still shows two entries, because "endDrag" and "beginDecel"
    // come between them.
    if (calls.empty() || calls.back() != "scroll") calls.push_back("scroll");
  }
  void scrollViewWillBeginDragging(ScrollView&) override { calls.push_back("beginDrag"); }
  void scrollViewDidEndDraggingWillDecelerate(ScrollView& s, bool decelerate) override {
    calls.push_back(decelerate ? "endDrag+decelerate" : "endDrag");
    // Runs while the scroll view is still inside its end-of-drag call, which lets a test change
    // the view before it settles.
    if (onEndDragging) onEndDragging(s);
  }
  void scrollViewWillBeginDecelerating(ScrollView&) override { calls.push_back("beginDecel"); }
  void scrollViewDidEndDecelerating(ScrollView&) override { calls.push_back("endDecel"); }
  void scrollViewDidEndScrollingAnimation(ScrollView&) override { calls.push_back("endAnimation"); }
  std::shared_ptr<View> viewForZoomingInScrollView(ScrollView&) override { return zoomView; }
  void scrollViewWillBeginZoomingWithView(ScrollView&, View*) override {
    calls.push_back("beginZoom");
  }
  void scrollViewDidZoom(ScrollView&) override { calls.push_back("zoom"); }
  void scrollViewDidEndZoomingWithViewAtScale(ScrollView&, View*, double) override {
    calls.push_back("endZoom");
  }
};

class ScrollViewTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    scroll = std::make_shared<ScrollView>(Rect(0, 0, 320, 400));
    // Content of 1000 points in a height of 400 leaves offsets from 0 to 600. The width equals the
    // view's, so there is nothing to scroll sideways.
    scroll->setContentSize({320, 1000});
    delegate = std::make_shared<RecordingDelegate>();
    scroll->setDelegate(delegate);
  }
  std::shared_ptr<ScrollView> scroll;
  std::shared_ptr<RecordingDelegate> delegate;
};

TEST_F(ScrollViewTest, OffsetIsTheBoundsOriginAndInsetsWidenTheRange) {
  scroll->setContentOffset({0, 120});
  EXPECT_EQ(scroll->bounds().origin(), Point(0, 120));
  EXPECT_EQ(delegate->calls, (std::vector<std::string>{"scroll"}));
  scroll->setContentOffsetAnimated({0, 120}, true);
  EXPECT_EQ(delegate->calls, (std::vector<std::string>{"scroll", "endAnimation"}))
      << "the same offset scrolls nowhere, the animation still ends";
  scroll->setContentInset({64, 0, 44, 0});
  EXPECT_EQ(scroll->minimumContentOffset(), Point(0, -64));
  EXPECT_EQ(scroll->maximumContentOffset(), Point(0, 1000 + 44 - 400));
  scroll->scrollRectToVisibleAnimated({0, 900, 10, 50}, false);
  // Scrolls by the least amount: the rectangle ends at 950, and 950 - 400 puts that edge at the
  // bottom of the view. The bottom inset of 44 does not enter into it.
  EXPECT_EQ(scroll->contentOffset(), Point(0, 550));
  scroll->scrollRectToVisibleAnimated({0, 10, 10, 10}, false);
  // The rectangle now lies above the visible part, so its top edge decides and the offset becomes
  // 10.
  EXPECT_EQ(scroll->contentOffset(), Point(0, 10));
}

TEST_F(ScrollViewTest, ADragFollowsTheFingerThenSettlesWithinTheRange) {
  ASSERT_TRUE(t::dragScrollView(*scroll, {0, -100}));
  // The content follows the finger, so a drag of -100 raises the offset by 100. That is within 0
  // to 600, and no deceleration follows.
  EXPECT_EQ(scroll->contentOffset(), Point(0, 100));
  EXPECT_EQ(delegate->calls, (std::vector<std::string>{"beginDrag", "scroll", "endDrag"}));
  EXPECT_FALSE(scroll->isDragging());

  // Pulled down beyond the top: it bounces back to the top.
  delegate->calls.clear();
  // From offset 100 a pull of 180 goes past the top. The second "scroll" in the list below is the
  // way back to 0.
  ASSERT_TRUE(t::dragScrollView(*scroll, {0, 180}));
  EXPECT_EQ(scroll->contentOffset(), Point(0, 0));
  EXPECT_EQ(delegate->calls, (std::vector<std::string>{"beginDrag", "scroll", "endDrag+decelerate",
                                                       "beginDecel", "scroll", "endDecel"}));

  // The delegate may change the insets as the finger lifts (a pull-to-refresh
  // header): the view settles against the new range.
  delegate->onEndDragging = [](ScrollView& s) { s.setContentInset({50, 0, 0, 0}); };
  ASSERT_TRUE(t::dragScrollView(*scroll, {0, 70}));
  // The hook's top inset of 50 lowers the minimum offset from 0 to -50. Had the resting place been
  // chosen before the delegate call, the view would have returned to 0.
  EXPECT_EQ(scroll->contentOffset(), Point(0, -50));

  // Without bouncing the finger cannot pull past the edge.
  scroll->setBounces(false);
  delegate->onEndDragging = nullptr;
  ASSERT_TRUE(t::dragScrollView(*scroll, {0, 300}));
  EXPECT_EQ(scroll->contentOffset(), Point(0, -50));
  scroll->setScrollEnabled(false);
  EXPECT_FALSE(t::dragScrollView(*scroll, {0, -10}));
}

TEST_F(ScrollViewTest, AWheelMovesTheContentWithinTheRangeAndComesToRest) {
  // Screens load what came into sight when a scroll comes to rest.
  EXPECT_TRUE(scroll->scrollByWheel({0, 120}));
  EXPECT_EQ(scroll->contentOffset(), Point(0, 120));
  // A wheel turn is reported as a deceleration without any drag calls, so code that waits for
  // "endDecel" also runs for a wheel.
  EXPECT_EQ(delegate->calls, (std::vector<std::string>{"beginDecel", "scroll", "endDecel"}));
  EXPECT_FALSE(scroll->isDecelerating());

  // Past the end it stops there; at the end it takes the wheel and moves
  // nowhere, so an outer view does not scroll instead.
  delegate->calls.clear();
  EXPECT_TRUE(scroll->scrollByWheel({0, 5000}));
  // The maximum offset is 1000 - 400 = 600.
  EXPECT_EQ(scroll->contentOffset(), Point(0, 600));
  EXPECT_TRUE(scroll->scrollByWheel({0, 60}));
  EXPECT_EQ(scroll->contentOffset(), Point(0, 600));
  // One set of calls for two turns: the second one, already at the end, reported nothing.
  EXPECT_EQ(delegate->calls, (std::vector<std::string>{"beginDecel", "scroll", "endDecel"}));

  // An axis without more content than room, and a scroll view that does not
  // scroll, leave the wheel to the views around them.
  EXPECT_FALSE(scroll->scrollByWheel({60, 0}));
  scroll->setScrollEnabled(false);
  EXPECT_FALSE(scroll->scrollByWheel({0, -60}));
  EXPECT_EQ(scroll->contentOffset(), Point(0, 600));
}

TEST_F(ScrollViewTest, PagingSettlesOnAPageInTheDirectionOfTheDrag) {
  // Five pages of 320 points side by side, as high as the view, so only the horizontal axis moves.
  scroll->setContentSize({320 * 5, 400});
  scroll->setPagingEnabled(true);
  ASSERT_TRUE(t::dragScrollView(*scroll, {-100, 0}));
  // 100 points are less than half a page, so rounding to the nearest page would go back to 0; the
  // direction of the drag decides instead.
  EXPECT_EQ(scroll->contentOffset(), Point(320, 0));
  ASSERT_TRUE(t::dragScrollView(*scroll, {60, 0}));
  // From 320 the drag ends near 260, still closest to page 1, yet it settles on page 0 because the
  // finger moved that way.
  EXPECT_EQ(scroll->contentOffset(), Point(0, 0));
  ASSERT_TRUE(t::dragScrollView(*scroll, {-2000, 0}));
  EXPECT_EQ(scroll->contentOffset(), Point(1280, 0)) << "never beyond the last page";
}

TEST_F(ScrollViewTest, ZoomScalesTheZoomingViewAndSetsTheContentSize) {
  auto content = std::make_shared<View>(Rect(0, 0, 1000, 800));
  scroll->addSubview(content);
  delegate->zoomView = content;
  scroll->setMinimumZoomScale(0.25);
  scroll->setMaximumZoomScale(2);
  scroll->setZoomScale(0.5);
  EXPECT_EQ(scroll->zoomScale(), 0.5);
  // 1000 x 800 at scale 0.5. The zoomed size replaces the 320 x 1000 that SetUp gave.
  EXPECT_EQ(scroll->contentSize(), Size(500, 400));
  EXPECT_EQ(content->frame(), Rect(0, 0, 500, 400));
  scroll->setZoomScale(10);
  EXPECT_EQ(scroll->zoomScale(), 2) << "limited to the maximum";

  delegate->calls.clear();
  scroll->zoomToRectAnimated({100, 100, 160, 200}, true);
  EXPECT_EQ(scroll->zoomScale(), 2) << "a 160 x 200 rectangle fills 320 x 400 at scale 2";
  // The origin (100, 100) is scaled by 2 as well.
  EXPECT_EQ(scroll->contentOffset(), Point(200, 200));
  // The scale was already 2 before this call, so the end is reported even when the scale does not
  // change.
  EXPECT_EQ(delegate->calls.back(), "endZoom");

  // A pinch keeps the point under the fingers in place.
  scroll->setZoomScale(1);
  scroll->setContentOffset({0, 0});
  delegate->calls.clear();
  scroll->pinchZoom(2, {100, 100});
  EXPECT_EQ(scroll->zoomScale(), 2);
  // The content point (100, 100) moves to (200, 200) at scale 2. With the fingers still at (100,
  // 100) in the view, the offset has to be 200 - 100 on each axis.
  EXPECT_EQ(scroll->contentOffset(), Point(100, 100));
  EXPECT_EQ(delegate->calls.front(), "beginZoom");
  EXPECT_EQ(delegate->calls.back(), "endZoom");
}

TEST_F(ScrollViewTest, AZoomChangeLaysTheScrollViewOutAgain) {
  struct Counting : ScrollView {
    using ScrollView::ScrollView;
    int layouts = 0;
    // Counts instead of laying anything out.
    void layoutSubviews() override { ++layouts; }
  };
  auto counting = std::make_shared<Counting>(Rect(0, 0, 320, 400));
  auto content = std::make_shared<View>(Rect(0, 0, 1000, 800));
  counting->addSubview(content);
  counting->setDelegate(delegate);
  delegate->zoomView = content;
  counting->setMinimumZoomScale(0.25);
  counting->setMaximumZoomScale(1);
  counting->layoutIfNeeded();
  // Taken after the first layout has been done, so that only the zoom can add to the count.
  const int before = counting->layouts;
  counting->setZoomScale(0.25);  // content 250 x 200: no offset change
  EXPECT_EQ(counting->contentOffset(), Point(0, 0));
  // With the offset unchanged, the request can only come from the zoom itself. A subclass that
  // places its content by the zoom scale in layoutSubviews depends on it.
  EXPECT_TRUE(counting->needsLayout());
  counting->layoutIfNeeded();
  EXPECT_EQ(counting->layouts, before + 1);
}

}  // namespace
}  // namespace uitest
