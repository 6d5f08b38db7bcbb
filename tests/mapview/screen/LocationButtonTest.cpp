// The location button: its look per state on phone and tablet, the spinner
// that drops requests while it shows, the heading animation, and the blue
// toolbar overlay that only the phone's normal request hides.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "MapScreenTestSupport.h"
#include "mapview/screen/ORVLocationButton.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/UITesting.h"
#include "shell/ui/ORVNavigationControllerWithSpecialToolbar.h"

namespace mapscreentest {
namespace {

using State = std::uint64_t;

// Each test gets a fresh fixture object from gtest, so taps_ starts at 0 and the buttons made in
// one test share that one counter. Tests that want the tablet's look call useTablet() before
// make(), because the button picks its starting images while it is built.
class LocationButtonTest : public MapScreenTest {
 protected:
  std::shared_ptr<ORVLocationButton> make(bool forMetroMap = false) {
    // The action holds a bare pointer to the fixture, so a button must not be tapped once its test
    // is over.
    auto button = ORVLocationButton::initLocationButtonWithTargetActionForMetroMap(
        ui::makeAction("tappedLocationButton:", [this](ui::Object*) { ++taps_; }), forMetroMap);
    return button;
  }
  // The look's images: the image (none while the spinner shows) and the
  // phone's background.
  static bool looks(const ORVLocationButton& b, const char* image, const char* background) {
    // A null name demands a null image; it does not skip the check. The tablet rows with a null
    // background therefore prove that no background is set.
    const auto& button = *b.button();
    const ui::Image shown = button.imageForState(ui::kControlStateNormal);
    const bool imageOk = image ? showsImage(shown, image) : shown.isNull();
    const ui::Image back = button.backgroundImageForState(ui::kControlStateNormal);
    const bool backOk = background ? showsImage(back, background) : back.isNull();
    return imageOk && backOk;
  }
  static int spinners(const ORVLocationButton& b) {
    // Counting by type finds a second spinner that a lookup by tag, which gives back a single
    // view, would hide.
    return static_cast<int>(ui::testing::findViews<ui::ActivityIndicatorView>(*b.button()).size());
  }

  int taps_ = 0;
};

TEST_F(LocationButtonTest, EachStateShowsItsImagesOnPhoneAndTablet) {
  struct Case {
    bool pad;
    State state;
    const char* image;
    const char* background;
  };
  // The phone rows must stay ahead of the tablet rows: the loop below calls useTablet() and does
  // not switch back, so a phone row placed later would be checked with tablet images.
  const Case cases[] = {
      {false, ORVLocationButton::kStateNormal, "Locator_inactive", "Locator_BG_grey"},
      {false, ORVLocationButton::kStateFixedLocation, "Locator_active", "Locator_BG_blue"},
      {false, ORVLocationButton::kStateFixedDirection, "Locator_active_compass", "Locator_BG_blue"},
      {true, ORVLocationButton::kStateNormal, "LocationButtonIcon-iPad.png", nullptr},
      {true, ORVLocationButton::kStateFixedLocation, "LocationButtonIconBlue-iPad.png", nullptr},
      {true, ORVLocationButton::kStateFixedDirection, "LocationButtonHeadingIcon-iPad.png",
       nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.pad ? "tablet " : "phone ") + c.image);
    if (c.pad) useTablet();
    auto button = make();
    EXPECT_EQ(button->buttonState(), ORVLocationButton::kStateNormal);
    // Through another state first, so that every change really sets its look.
    button->changeToFixedLocationAnimated(false);
    // Every row passes from normal through fixed location to fixed direction. A fixed direction
    // row stops here, while the other two take one more step: back to normal, or back to fixed
    // location.
    button->changeToFixedDirectionLocationAnimated(false);
    if (c.state == ORVLocationButton::kStateNormal) button->changeToNormalAnimated(false);
    if (c.state == ORVLocationButton::kStateFixedLocation) {
      // The animated change is checked straight afterwards without running the event loop, so the
      // state and the images must already be set when the call returns.
      button->changeToFixedLocationAnimated(true);
    }
    EXPECT_EQ(button->buttonState(), c.state);
    EXPECT_TRUE(looks(*button, c.image, c.background));
  }
}

TEST_F(LocationButtonTest, TheCustomViewIsA34PointButtonThatSendsTheAction) {
  auto button = make();
  const auto& view = *button->button();
  EXPECT_EQ(button->customView(), button->button());
  EXPECT_EQ(view.frame(), ui::Rect(0, 0, 34, 34));
  EXPECT_FALSE(view.adjustsImageWhenHighlighted());
  EXPECT_EQ(view.backgroundColor(), ui::Color::clear());
  EXPECT_TRUE(looks(*button, "Locator_inactive", "Locator_BG_grey"));
  EXPECT_TRUE(ui::testing::tap(*button->button()));
  EXPECT_EQ(taps_, 1);
}

TEST_F(LocationButtonTest, AMetroMapButtonOnATabletStartsWithThePhoneLook) {
  useTablet();
  // Both buttons are made on the same tablet, so the difference between them can come from the
  // flag alone. The starting look is all that is compared.
  auto metro = make(true);
  EXPECT_TRUE(looks(*metro, "Locator_inactive", "Locator_BG_grey"));
  auto plain = make(false);
  EXPECT_TRUE(looks(*plain, "LocationButtonIcon-iPad.png", nullptr));
}

TEST_F(LocationButtonTest, TheSpinnerShowsOnceAndReplacesTheImageButNotTheBackground) {
  auto button = make();
  auto controller = std::make_shared<ui::ViewController>();
  auto window = showInWindow(controller);
  controller->view()->addSubview(button->button());
  button->showActivityIndicator();
  // Shown twice but hidden once further down: the calls are not counted in pairs, and a single
  // hide must leave no spinner behind.
  button->showActivityIndicator();
  EXPECT_TRUE(button->showingActivityIndicator());
  EXPECT_EQ(spinners(*button), 1);
  auto spinner = button->button()->viewWithTag(ORVLocationButton::kActivityIndicatorTag);
  ASSERT_TRUE(spinner);
  auto indicator = std::dynamic_pointer_cast<ui::ActivityIndicatorView>(spinner);
  ASSERT_TRUE(indicator);
  EXPECT_TRUE(indicator->isAnimating());
  EXPECT_EQ(indicator->activityIndicatorViewStyle(), ui::ActivityIndicatorViewStyle::Gray);
  // The middle of the 34 by 34 button, 34 / 2 = 17 each way.
  EXPECT_EQ(indicator->center(), (ui::Point{17, 17}));
  EXPECT_FALSE(button->button()->isUserInteractionEnabled());
  EXPECT_TRUE(looks(*button, nullptr, "Locator_BG_grey"));
  // With user interaction off the tap is not delivered, so the helper returns false and the
  // counter stays at 0.
  EXPECT_FALSE(ui::testing::tap(*button->button()));
  EXPECT_EQ(taps_, 0) << "no taps while waiting for a position";

  button->hideActivityIndicatorAnimated(false);
  EXPECT_FALSE(button->showingActivityIndicator());
  EXPECT_EQ(spinners(*button), 0);
  EXPECT_TRUE(button->button()->isUserInteractionEnabled());
  EXPECT_TRUE(looks(*button, "Locator_inactive", "Locator_BG_grey"));
  EXPECT_TRUE(ui::testing::tap(*button->button()));
  // Exactly 1 comes from the tap just made; the one refused during the spinner was not kept for
  // later.
  EXPECT_EQ(taps_, 1);
  // Hiding it again does nothing.
  button->changeToFixedLocationAnimated(false);
  // The button stands at fixed location first, because a hide that wrongly put back an earlier
  // look would then show as the grey normal images.
  button->hideActivityIndicatorAnimated(false);
  EXPECT_TRUE(looks(*button, "Locator_active", "Locator_BG_blue"));

  useTablet();
  auto pad = make();
  pad->showActivityIndicator();
  auto padSpinner = std::dynamic_pointer_cast<ui::ActivityIndicatorView>(
      pad->button()->viewWithTag(ORVLocationButton::kActivityIndicatorTag));
  ASSERT_TRUE(padSpinner);
  EXPECT_EQ(padSpinner->activityIndicatorViewStyle(), ui::ActivityIndicatorViewStyle::White);
}

TEST_F(LocationButtonTest, RequestsDuringTheSpinnerAreDroppedExceptTheResetToNormal) {
  struct Case {
    const char* name;
    State before;
    // A plain function pointer is enough because the lambdas in the table capture nothing; one
    // that captures would not convert to it.
    void (*during)(ORVLocationButton&);
    State after;
    const char* image;
  };
  const Case cases[] = {
      {"fixed location dropped", ORVLocationButton::kStateNormal,
       [](ORVLocationButton& b) { b.changeToFixedLocationAnimated(true); },
       ORVLocationButton::kStateNormal, "Locator_inactive"},
      {"fixed direction dropped", ORVLocationButton::kStateFixedLocation,
       [](ORVLocationButton& b) { b.changeToFixedDirectionLocationAnimated(true); },
       ORVLocationButton::kStateFixedLocation, "Locator_active"},
      {"normal between", ORVLocationButton::kStateFixedDirection,
       [](ORVLocationButton& b) { b.changeToNormalAnimated(true); },
       ORVLocationButton::kStateNormal, "Locator_inactive"},
      {"normal, then fixed location dropped", ORVLocationButton::kStateFixedDirection,
       [](ORVLocationButton& b) {
         // The reset is taken at once but does not end the spinner. Fixed direction becomes
         // normal, the request for fixed location is still dropped, and the button ends at normal.
         b.changeToNormalAnimated(false);
         b.changeToFixedLocationAnimated(false);
       },
       ORVLocationButton::kStateNormal, "Locator_inactive"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto button = make();
    // The starting state has to be set before the spinner shows, since these same requests would
    // be dropped afterwards. A row that starts at normal needs neither call, as a new button is
    // already there.
    if (c.before == ORVLocationButton::kStateFixedLocation) {
      button->changeToFixedLocationAnimated(false);
    }
    if (c.before == ORVLocationButton::kStateFixedDirection) {
      button->changeToFixedDirectionLocationAnimated(false);
    }
    button->showActivityIndicator();
    c.during(*button);
    EXPECT_TRUE(button->button()->imageForState(ui::kControlStateNormal).isNull())
        << "the spinner keeps the image away";
    button->hideActivityIndicatorAnimated(false);
    // Looked at after the hiding, so a request that was merely put off and carried out once the
    // spinner had gone would fail here too.
    EXPECT_EQ(button->buttonState(), c.after);
    EXPECT_TRUE(showsImage(button->button()->imageForState(ui::kControlStateNormal), c.image));
  }
}

TEST_F(LocationButtonTest, OnlyChangesToAndFromTheHeadingLookAnimate) {
  auto button = make();
  const auto imageView = button->button()->imageView();
  {
    // Each block has its own recorder, so the heading animation of the first block does not add to
    // the count expected in the second.
    ui::AnimationRecorder recorder;
    button->changeToFixedLocationAnimated(true);
    EXPECT_TRUE(recorder.records().empty()) << "the flag has no effect there";
    button->changeToFixedDirectionLocationAnimated(true);
    const auto named = recorder.named(ORVLocationButton::kHeadingAnimationName);
    ASSERT_EQ(named.size(), 1u);
    EXPECT_EQ(named[0].duration, 0.4);
    EXPECT_EQ(named[0].curve, ui::ViewAnimationCurve::EaseInOut);
    EXPECT_TRUE(named[0].changed(*imageView, "transform"));
    // In the transform, a is the horizontal scale and 1 is full size: the image must not stay
    // shrunk once the change is over.
    EXPECT_EQ(imageView->transform().a, 1) << "grown back after the change";
  }
  {
    ui::AnimationRecorder recorder;
    button->changeToNormalAnimated(true);
    EXPECT_EQ(recorder.named(ORVLocationButton::kHeadingAnimationName).size(), 1u)
        << "fixed direction to normal";
    button->changeToFixedLocationAnimated(false);
    // Clearing here leaves out the preparing step to fixed location, so the empty list speaks for
    // the change that follows.
    recorder.clear();
    button->changeToNormalAnimated(true);
    EXPECT_TRUE(recorder.records().empty()) << "fixed location to normal";
    button->changeToFixedDirectionLocationAnimated(false);
    // Nothing has been cleared since the check before, so this covers the change to normal and the
    // unanimated change to the heading look together.
    EXPECT_TRUE(recorder.records().empty()) << "not animated when not asked";
  }
}

TEST_F(LocationButtonTest, ThePhonesNormalRequestHidesTheBlueToolbarOverlayTheTabletsNever) {
  // The phone goes first, because useTablet() stays in force for the rest of the test.
  for (const bool pad : {false, true}) {
    SCOPED_TRACE(pad ? "tablet" : "phone");
    if (pad) useTablet();
    auto nav = std::make_shared<ORVNavigationControllerWithSpecialToolbar>();
    auto overlay = std::make_shared<ui::View>();
    nav->setToolbarLocationOverlayView(overlay);
    auto button = make();
    button->setNavControllerDelegate(nav);
    button->showActivityIndicator();
    // The button is already at normal and its spinner is showing, so no state changes here. The
    // request itself must hide the overlay, and code that returned early for an unchanged state
    // would break this.
    button->changeToNormalAnimated(false);
    EXPECT_EQ(overlay->isHidden(), !pad) << "also while the spinner shows";
  }
}

}  // namespace
}  // namespace mapscreentest
