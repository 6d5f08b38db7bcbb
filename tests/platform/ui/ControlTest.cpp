// Controls driven through touches: buttons, switches, segments, sliders,
// page controls; labels and image views.
#include <gtest/gtest.h>

#include "UiTestSupport.h"
#include "platform/gfx/BitmapContext.h"
#include "platform/gfx/TextLayout.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageNamed.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/PageControl.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Switch.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/UITesting.h"

namespace uitest {
namespace {

using namespace ui;
namespace t = ui::testing;

// Drives controls by injected touches and checks the events they send, then checks how labels and
// image views fit their content. Touch tests call screen() first to get a root view inside a shown
// window, since a touch must pass through a window to reach a control. Actions write to local
// counters or lists, which the tests compare after each gesture. The remaining tests work on views
// that are in no window.
class ControlTest : public UiTest {
 protected:
  // A screen with one view to put controls on.
  std::shared_ptr<View> screen() {
    // The controller and window are kept in the fixture because the caller receives only the root
    // view, and touches need the window for the rest of the test.
    controller = std::make_shared<ViewController>();
    window = showInWindow(controller);
    return controller->view();
  }
  // Both pointers are null until screen() has run.
  std::shared_ptr<ViewController> controller;
  std::shared_ptr<Window> window;
};

TEST_F(ControlTest, ButtonSendsItsActionOnlyForATouchThatEndsInside) {
  auto root = screen();
  auto button = Button::buttonWithType(ButtonType::System);
  button->setFrame({20, 100, 120, 44});
  root->addSubview(button);
  std::vector<std::string> events;
  button->addTargetActionForControlEvents(makeAction("down:",
                                                     [&](Object* s) {
                                                       EXPECT_EQ(s, button.get());
                                                       events.push_back("down");
                                                     }),
                                          kControlEventTouchDown);
  button->addTargetActionForControlEvents(
      makeAction("up:", [&](Object*) { events.push_back("up"); }), kControlEventTouchUpInside);
  button->addTargetActionForControlEvents(
      makeAction("outside:", [&](Object*) { events.push_back("outside"); }),
      kControlEventTouchUpOutside);
  ASSERT_TRUE(t::tap(*button));
  EXPECT_EQ(events, (std::vector<std::string>{"down", "up"}));
  EXPECT_FALSE(button->isHighlighted());

  // Dragged 70 points out the touch still counts; further out it does not.
  events.clear();
  const double t0 = 100;
  // The centre of the button: 20 + 120 / 2 = 80 and 100 + 44 / 2 = 122.
  window->injectTouchesBegan({{80, 122}}, t0);
  EXPECT_TRUE(button->isHighlighted());
  // The lower edge is at 144, so this point lies 60 below it, within the margin of 70. The next
  // move goes to 80 below and out of it.
  window->injectTouchesMoved({{80, 100 + 44 + 60}}, t0 + 0.1);
  EXPECT_TRUE(button->isHighlighted());
  window->injectTouchesMoved({{80, 100 + 44 + 80}}, t0 + 0.2);
  EXPECT_FALSE(button->isHighlighted());
  // The touch is lifted beyond the margin, so the button reports outside instead of up.
  window->injectTouchesEnded(t0 + 0.3);
  EXPECT_EQ(events, (std::vector<std::string>{"down", "outside"}));

  EXPECT_EQ(button->actionsForControlEvent(kControlEventTouchUpInside),
            (std::vector<std::string>{"up:"}));
  button->removeTargetActionForControlEvents("up:", kControlEventTouchUpInside);
  // The actions for down and outside are still attached, so the empty list that follows comes from
  // disabling the button, not from removing "up:".
  button->setEnabled(false);
  events.clear();
  EXPECT_TRUE(t::tap(*button)) << "the touch lands, the disabled button ignores it";
  EXPECT_TRUE(events.empty());
}

TEST_F(ControlTest, ButtonStateValuesFallBackToTheNormalState) {
  auto button = Button::buttonWithType(ButtonType::Custom);
  button->setTitleForState("Follow", kControlStateNormal);
  button->setTitleForState("Following", kControlStateSelected);
  // Only the highlighted state gets its own colour here, while titles exist for normal and
  // selected.
  button->setTitleColorForState(Color::rgb(1, 0, 0), kControlStateHighlighted);
  EXPECT_EQ(button->currentTitle(), "Follow");
  button->setSelected(true);
  EXPECT_EQ(button->currentTitle(), "Following");
  button->setHighlighted(true);  // selected and highlighted: the selected title
  EXPECT_EQ(button->currentTitle(), "Following");
  // Nothing is set for selected and highlighted together, so each property falls back separately:
  // the title to its selected value, the colour to its highlighted one.
  EXPECT_EQ(button->currentTitleColor(), Color::rgb(1, 0, 0));
  button->setSelected(false);
  button->setHighlighted(false);
  button->setEnabled(false);
  EXPECT_EQ(button->currentTitle(), "Follow");
  // Asking for a state without a title of its own returns the normal title, not an empty optional.
  EXPECT_EQ(button->titleForState(kControlStateDisabled), std::optional<std::string>("Follow"));
  // The title label shows the current title after layout.
  button->setFrame({0, 0, 120, 40});
  // The label gets its text and frame during layout, so it is read only afterwards. The middle of
  // a width of 120 is 60.
  button->layoutIfNeeded();
  EXPECT_EQ(button->titleLabel()->text(), "Follow");
  EXPECT_GT(button->titleLabel()->frame().width, 0);
  EXPECT_NEAR(button->titleLabel()->frame().midX(), 60, 0.5) << "centred";
}

TEST_F(ControlTest, SwitchSegmentsSliderAndPageControlReportValueChanges) {
  auto root = screen();
  int changes = 0;
  // Three controls share this action, so the counter runs on from one to the next: 1 after the
  // switch, 2 after the segments, at least 3 after the slider.
  auto count = makeAction("changed:", [&](Object*) { ++changes; });

  // The zero size is replaced: a switch has its own fixed size, whatever frame it is given.
  auto toggle = std::make_shared<Switch>(Rect(20, 80, 0, 0));
  toggle->addTargetActionForControlEvents(count, kControlEventValueChanged);
  root->addSubview(toggle);
  EXPECT_EQ(toggle->frame().size(), Size(51, 31));
  ASSERT_TRUE(t::toggleSwitch(*toggle));
  EXPECT_TRUE(toggle->isOn());
  EXPECT_EQ(changes, 1);
  toggle->setOn(false);  // from code: no event
  EXPECT_EQ(changes, 1);

  auto segments = std::make_shared<SegmentedControl>(std::vector<std::string>{"Name", "Distance"});
  segments->setFrame({20, 140, 200, 29});
  segments->addTargetActionForControlEvents(count, kControlEventValueChanged);
  root->addSubview(segments);
  EXPECT_EQ(segments->selectedSegmentIndex(), SegmentedControl::kNoSegment);
  ASSERT_TRUE(t::selectSegment(*segments, 1));
  EXPECT_EQ(segments->selectedSegmentIndex(), 1);
  EXPECT_EQ(changes, 2);
  ASSERT_TRUE(t::selectSegment(*segments, 1));
  EXPECT_EQ(changes, 2) << "the same segment again changes nothing";
  segments->setEnabledForSegmentAtIndex(false, 0);
  // The helper returns true because the touch lands on the control; the selection staying at 1
  // shows that the segment refused it.
  ASSERT_TRUE(t::selectSegment(*segments, 0));
  EXPECT_EQ(segments->selectedSegmentIndex(), 1) << "a disabled segment cannot be chosen";
  // Inserting in front of the selected segment moves its index from 1 to 2, so "Distance" stays
  // selected.
  segments->insertSegmentWithTitleAtIndexAnimated("Relevance", 0, false);
  EXPECT_EQ(segments->selectedSegmentIndex(), 2);
  EXPECT_EQ(segments->titleForSegmentAtIndex(0), "Relevance");

  auto slider = std::make_shared<Slider>(Rect(20, 200, 228, 31));
  // The range has to be widened first so that 7.5 is a value the slider can reach.
  slider->setMaximumValue(10);
  slider->addTargetActionForControlEvents(count, kControlEventValueChanged);
  root->addSubview(slider);
  ASSERT_TRUE(t::slideTo(*slider, 7.5));
  EXPECT_NEAR(slider->value(), 7.5, 1e-9);
  // A slide may report several changes on its way, so only a lower bound is checked.
  EXPECT_GE(changes, 3);

  auto pages = std::make_shared<PageControl>(Rect(0, 260, 320, 37));
  pages->setNumberOfPages(4);
  pages->setCurrentPage(1);
  root->addSubview(pages);
  // The slider leaves the shared counter at an uncertain number, so page changes are counted
  // apart.
  int pageChanges = 0;
  pages->addTargetActionForControlEvents(makeAction("page:", [&](Object*) { ++pageChanges; }),
                                         kControlEventValueChanged);
  // A tap on the right half goes on, on the left half back.
  t::tapAtPoint(*window, {300, 278});
  EXPECT_EQ(pages->currentPage(), 2);
  // From page 2, three taps on the left give 1, 0 and 0 again. With the earlier step forward that
  // makes 3 reported changes out of 4 taps.
  t::tapAtPoint(*window, {10, 278});
  t::tapAtPoint(*window, {10, 278});
  t::tapAtPoint(*window, {10, 278});
  EXPECT_EQ(pages->currentPage(), 0);
  EXPECT_EQ(pageChanges, 3) << "going back from the first page changes nothing";
  pages->setHidesForSinglePage(true);
  // The flag takes effect when the number of pages falls to one, so the control hides here.
  pages->setNumberOfPages(1);
  EXPECT_TRUE(pages->isHidden());
}

// A column title of two lines (a sort bar's type column): titles of short
// words wrap between them at the label's size; a word wider than the column
// makes the title smaller until it fits whole, instead of being broken.
TEST_F(ControlTest, AShrinkingLabelOfSeveralLinesShrinksUntilNoWordIsBroken) {
  struct Case {
    const char* title;
    bool shrinks;
  };
  for (const Case& c : {Case{"Entertainment", true}, Case{"Hostels and apartments", false},
                        Case{"Food and drink", false}}) {
    SCOPED_TRACE(c.title);
    auto label = std::make_shared<Label>(Rect(0, 0, 48, 26));
    label->setFont(Font::system(9));
    label->setNumberOfLines(2);
    label->setLineBreakMode(LineBreakMode::WordWrap);
    label->setAdjustsFontSizeToFitWidth(true);
    label->setMinimumScaleFactor(0.7);
    label->setText(c.title);
    // The font the label really draws with, after any shrinking; the font that was set stays at 9.
    const Font f = label->effectiveFont();
    EXPECT_EQ(f.size < 9, c.shrinks) << f.size;
    // The smallest size allowed is 9 * 0.7 = 6.3.
    EXPECT_GE(f.size, 9 * 0.7);
    gfx::TextStyle one;
    one.font = f;
    std::string word;
    // The added space closes the last word. Without it a title of one word, such as
    // "Entertainment", would never be measured.
    for (const char ch : std::string(c.title) + " ") {
      if (ch != ' ') {
        word += ch;
        continue;
      }
      // Each word is measured alone on one line. If it fits the 48-point width, wrapping never has
      // to break it.
      EXPECT_LE(gfx::measureText(word, one).width, 48) << word;
      word.clear();
    }
  }
}

TEST_F(ControlTest, LabelShrinksItsFontToFitAndMeasuresItsText) {
  auto label = std::make_shared<Label>(Rect(0, 0, 80, 30));
  label->setText("A rather long place name");
  EXPECT_EQ(label->effectiveFont().size, 17) << "no shrinking unless asked";
  label->setAdjustsFontSizeToFitWidth(true);
  label->setMinimumScaleFactor(0.5);
  const Font f = label->effectiveFont();
  EXPECT_LT(f.size, 17);
  // A minimum scale of 0.5 allows shrinking down to 17 * 0.5 = 8.5.
  EXPECT_GE(f.size, 8.5);
  // The text would need a smaller font than this scale allows, so the size stops at 17 * 0.9 =
  // 15.3.
  label->setMinimumScaleFactor(0.9);
  EXPECT_NEAR(label->effectiveFont().size, 17 * 0.9, 0.01) << "not below the minimum scale";

  auto wrapped = std::make_shared<Label>(Rect(0, 0, 100, 200));
  // Zero lines means no limit, so the text may wrap as often as its width demands.
  wrapped->setNumberOfLines(0);
  wrapped->setText("one two three four five six seven eight");
  const Size one = Label().sizeThatFits({0, 0});
  EXPECT_EQ(one, Size(0, 0)) << "an empty label takes no room";
  // Only the width limits the text here; the height of 0 does not cut it off, as the result of
  // more than 40 shows.
  const Size s = wrapped->sizeThatFits({100, 0});
  EXPECT_LE(s.width, 100);
  EXPECT_GT(s.height, 40) << "several lines";
  wrapped->setNumberOfLines(2);
  const Rect r = wrapped->textRectForBoundsLimitedToNumberOfLines(wrapped->bounds(), 2);
  EXPECT_LT(r.height, s.height);
  EXPECT_EQ(r.origin(), Point(0, 0));
}

TEST_F(ControlTest, ImageViewPlacesItsImageByContentMode) {
  const Rect box(0, 0, 100, 100);
  struct Case {
    ContentMode mode;
    Rect expected;
  };
  const Size image{400, 200};
  // The image is 400 by 200 and the box 100 by 100. Fit scales by 100 / 400 to 100 by 50 and
  // leaves 25 above; fill scales by 100 / 200 to 200 by 100 and overhangs by 50 on each side. The
  // other modes keep the size, so the centre gives (100 - 400) / 2 = -150 and the bottom right 100
  // - 400 = -300.
  const Case cases[] = {
      {ContentMode::ScaleToFill, {0, 0, 100, 100}},
      {ContentMode::ScaleAspectFit, {0, 25, 100, 50}},
      {ContentMode::ScaleAspectFill, {-50, 0, 200, 100}},
      {ContentMode::Center, {-150, -50, 400, 200}},
      {ContentMode::TopLeft, {0, 0, 400, 200}},
      {ContentMode::BottomRight, {-300, -100, 400, 200}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    EXPECT_EQ(ImageView::placeImage(image, box, c.mode), c.expected);
  }
  auto view = std::make_shared<ImageView>(imageWithColor(Color::rgb(1, 0, 0), {30, 20}, 2));
  EXPECT_EQ(view->frame().size(), Size(30, 20)) << "sized to the image in points";
  EXPECT_FALSE(view->isUserInteractionEnabled());
}

TEST_F(ControlTest, ResizableImageKeepsItsCapsWhenStretched) {
  // Three 10-point bands: red, green, blue.
  auto band = gfx::BitmapContext::create(30, 10, gfx::BitmapFormat::RGBX);
  band->setFillColor(Color::rgb(1, 0, 0));
  band->fillRect(Rect(0, 0, 10, 10));
  band->setFillColor(Color::rgb(0, 1, 0));
  band->fillRect(Rect(10, 0, 10, 10));
  band->setFillColor(Color::rgb(0, 0, 1));
  band->fillRect(Rect(20, 0, 10, 10));
  auto view = std::make_shared<ImageView>(Rect(0, 0, 100, 10));
  // At scale 1 one pixel is one point, so the caps of 10 points below match the bands exactly.
  view->setImage(band->makeImage(1));
  // The outer 10 points on the left and right keep their width, and the green band stretches from
  // 10 to 80 points to fill the 100.
  view->setImageCapInsets({0, 10, 0, 10});
  auto ctx = gfx::BitmapContext::create(100, 10, gfx::BitmapFormat::RGBX);
  view->drawHierarchy(*ctx);
  // The samples at 11 and 88 lie just inside the caps. Even stretching would make each band about
  // 33 points wide, and those two pixels would be red and blue instead of green.
  EXPECT_EQ(ctx->pixel(5, 5), (gfx::Rgba8{255, 0, 0, 255}));
  EXPECT_EQ(ctx->pixel(11, 5), (gfx::Rgba8{0, 255, 0, 255})) << "the cap stays 10 points wide";
  EXPECT_EQ(ctx->pixel(50, 5), (gfx::Rgba8{0, 255, 0, 255}));
  EXPECT_EQ(ctx->pixel(88, 5), (gfx::Rgba8{0, 255, 0, 255}));
  EXPECT_EQ(ctx->pixel(95, 5), (gfx::Rgba8{0, 0, 255, 255}));
}

}  // namespace
}  // namespace uitest
