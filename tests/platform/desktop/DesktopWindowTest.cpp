// The desktop window under a virtual X server: frames only on change, one
// event loop with the main run loop, mouse, wheel and keyboard input turned
// into the kit's touches, gestures and text, resizing and rotation.
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <SDL.h>
#include <gtest/gtest.h>

#include "DesktopTestSupport.h"
#include "platform/base/Clock.h"
#include "platform/base/RunLoop.h"
#include "platform/desktop/DesktopWindow.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/ImageIO.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Label.h"
#include "platform/ui/LongPressGestureRecognizer.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/PinchGestureRecognizer.h"
#include "platform/ui/PopoverController.h"
#include "platform/ui/PopoverPresentationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/UITesting.h"
#include "support/BuildPaths.h"
#include "support/TempDir.h"

namespace {

using desktop::DesktopWindow;
using desktoptest::runFor;

// A screen with something to drag (a striped list), a pad that records its
// gestures, a text field and a label.
class SampleScreen : public ui::ViewController {
 public:
  void viewDidLoad() override {
    auto root = view();
    root->setBackgroundColor(ui::Color::white(1));
    scroll = std::make_shared<ui::ScrollView>(ui::Rect(0, 20, 320, 250));
    scroll->setContentSize({320, 2000});
    for (int i = 0; i < 20; ++i) {
      auto stripe = std::make_shared<ui::Label>(ui::Rect(0, i * 100.0, 320, 100));
      stripe->setBackgroundColor(ui::Color::rgb255(40 + i * 10, 200 - i * 8, 120 + (i % 3) * 40));
      stripe->setText("Stripe " + std::to_string(i));
      scroll->addSubview(stripe);
    }
    root->addSubview(scroll);

    pad = std::make_shared<ui::View>(ui::Rect(0, 280, 320, 150));
    pad->setBackgroundColor(ui::Color::rgb255(200, 200, 210));
    auto record = [this](std::string name) {
      return ui::makeAction(name, [this, name](ui::Object* sender) {
        auto* r = dynamic_cast<ui::GestureRecognizer*>(sender);
        if (!r) return;
        const auto recognised = name == "longPress" ? ui::GestureRecognizerState::Began
                                                    : ui::GestureRecognizerState::Ended;
        if (r->state() == recognised) {
          events.push_back(name);
          where = r->locationInView(pad.get());
        }
        if (auto* pinch = dynamic_cast<ui::PinchGestureRecognizer*>(r);
            pinch && r->state() == ui::GestureRecognizerState::Changed) {
          pinchScale = pinch->scale();
          where = r->locationInView(pad.get());
        }
      });
    };
    auto doubleTap = std::make_shared<ui::TapGestureRecognizer>(record("doubleTap"));
    doubleTap->setNumberOfTapsRequired(2);
    auto singleTap = std::make_shared<ui::TapGestureRecognizer>(record("tap"));
    singleTap->requireGestureRecognizerToFail(doubleTap);
    pad->addGestureRecognizer(singleTap);
    pad->addGestureRecognizer(doubleTap);
    pad->addGestureRecognizer(std::make_shared<ui::PinchGestureRecognizer>(record("pinch")));
    pad->addGestureRecognizer(
        std::make_shared<ui::LongPressGestureRecognizer>(record("longPress")));
    root->addSubview(pad);

    field = std::make_shared<ui::TextField>(ui::Rect(10, 440, 300, 30));
    field->setPlaceholder("Type here");
    field->addTargetActionForControlEvents(
        ui::makeAction("returned:", [this](ui::Object*) { events.push_back("return"); }),
        ui::kControlEventEditingDidEndOnExit);
    root->addSubview(field);

    label = std::make_shared<ui::Label>(ui::Rect(10, 480, 300, 30));
    label->setText("Idle");
    root->addSubview(label);
  }

  unsigned supportedInterfaceOrientations() const override { return orientations; }

  unsigned orientations = ui::kInterfaceOrientationMaskPortrait;
  std::shared_ptr<ui::ScrollView> scroll;
  std::shared_ptr<ui::View> pad;
  std::shared_ptr<ui::TextField> field;
  std::shared_ptr<ui::Label> label;
  std::vector<std::string> events;
  ui::Point where;
  double pinchScale = 0;
};

class DesktopWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string problem;
    ASSERT_NE(desktoptest::sharedXvfb(&problem), nullptr)
        << "the tests need a virtual X server: " << problem;
    gfx::Font::setFontTablePath(std::string(ORV_SOURCE_DIR) + "/resources/fonts.json");
    ui::testing::resetForTesting();
    screen_ = std::make_shared<SampleScreen>();
  }

  void TearDown() override {
    desktop_.reset();
    window_.reset();
    ui::testing::resetForTesting();
    ui::testing::pump();
  }

  // Shows the screen (or `root`) in the kit and opens the desktop window on it.
  void open(std::shared_ptr<ui::ViewController> root = nullptr, double windowScale = 2) {
    window_ = ui::testing::showInWindow(root ? root : screen_);
    auto opened = DesktopWindow::open({"Orvane test", windowScale, true});
    ASSERT_TRUE(opened) << opened.error();
    desktop_ = std::move(*opened);
    runFor(0.1);
    ASSERT_GE(desktop_->frameCount(), 1u);
  }

  std::uint32_t id() const { return desktop_->windowId(); }
  // A point of the key window in desktop pixels.
  ui::Point px(double x, double y) const {
    const double s = desktop_->viewport().width / window_->bounds().width;
    return {desktop_->viewport().x + x * s, desktop_->viewport().y + y * s};
  }

  std::shared_ptr<SampleScreen> screen_;
  std::shared_ptr<ui::Window> window_;
  std::unique_ptr<DesktopWindow> desktop_;
};

TEST_F(DesktopWindowTest, TheWindowShowsTheKitsSnapshotAtTheScreensSizeTimesTheWindowScale) {
  ASSERT_NO_FATAL_FAILURE(open());
  EXPECT_EQ(desktop_->pixelSize(), (ui::Size{640, 1136}));
  desktoptest::expectWindowShowsKitSnapshot(*desktop_, *window_, "sample");
}

// A screen of two pixels a point in a window of one pixel a point is drawn
// at the window's pixels (sharp, a quarter of the work), not at the screen's
// and shrunk.
TEST_F(DesktopWindowTest, AWindowOfFewerPixelsThanTheScreenShowsTheKitDrawnAtItsOwnPixels) {
  ASSERT_NO_FATAL_FAILURE(open(nullptr, 1));
  EXPECT_EQ(desktop_->pixelSize(), (ui::Size{320, 568}));
  EXPECT_EQ(desktop_->viewport(), (ui::Rect{0, 0, 320, 568}));
  desktoptest::expectWindowShowsKitSnapshot(*desktop_, *window_, "sample-one-pixel-a-point");
}

TEST_F(DesktopWindowTest, AnIdleScreenDrawsNoFrameAndEachChangeDrawsOne) {
  ASSERT_NO_FATAL_FAILURE(open());
  const auto before = desktop_->frameCount();
  // Timers keep firing while the loop waits in the window's event queue,
  // but nothing on screen changes.
  int ticks = 0;
  const auto timer = base::RunLoop::main().addTimer(0.05, true, [&] { ++ticks; });
  runFor(2.0);
  base::RunLoop::main().cancelTimer(timer);
  EXPECT_GE(ticks, 10);
  EXPECT_EQ(desktop_->frameCount(), before) << "frames drawn while nothing changed";

  base::RunLoop::main().post([this] { screen_->label->setText("Changed"); });
  runFor(0.3);
  EXPECT_EQ(desktop_->frameCount(), before + 1);
  desktoptest::expectWindowShowsKitSnapshot(*desktop_, *window_, "changed-label");
}

// The program starts what the first frame would wait for (the article's
// fonts) once that frame is shown: said once, at the first frame only.
TEST_F(DesktopWindowTest, TheFirstFrameShownIsSaidOnceWhenItIsOnScreen) {
  window_ = ui::testing::showInWindow(screen_);
  int said = 0;
  std::uint64_t framesWhenSaid = 0;
  desktop::DesktopWindowOptions options{"Orvane test", 2, true};
  options.firstFrameShown = [&] {
    ++said;
    framesWhenSaid = desktop_ ? desktop_->frameCount() : 0;
  };
  auto opened = DesktopWindow::open(options);
  ASSERT_TRUE(opened) << opened.error();
  desktop_ = std::move(*opened);
  EXPECT_EQ(said, 0) << "said before any frame";
  runFor(0.1);
  EXPECT_EQ(said, 1);
  EXPECT_EQ(framesWhenSaid, 1u);
  base::RunLoop::main().post([this] { screen_->label->setText("Changed"); });
  runFor(0.3);
  EXPECT_GE(desktop_->frameCount(), 2u);
  EXPECT_EQ(said, 1) << "said again at a later frame";
}

TEST_F(DesktopWindowTest, WorkPostedFromAnotherThreadWakesTheWaitingLoop) {
  ASSERT_NO_FATAL_FAILURE(open());
  // On a virtual clock the loop has no reason to wake by itself: only the
  // post can end its wait. A watchdog closes the window if it never does.
  base::VirtualClock clock;
  base::ScopedClockOverride useClock(clock);
  std::atomic<bool> served{false};
  std::atomic<bool> finished{false};
  const std::uint32_t windowId = id();
  std::thread poster([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    base::RunLoop::main().post([&] {
      served = true;
      screen_->label->setText("Posted");
      base::RunLoop::main().stop();
    });
    for (int i = 0; i < 200 && !finished; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (!finished) desktoptest::pushWindowEvent(windowId, SDL_WINDOWEVENT_CLOSE);
  });
  const auto before = desktop_->frameCount();
  base::RunLoop::main().run();
  finished = true;
  poster.join();
  EXPECT_TRUE(served);
  EXPECT_FALSE(desktop_->isClosed()) << "the loop was not woken by the post";
  EXPECT_TRUE(desktop_->drawIfChanged());
  EXPECT_EQ(desktop_->frameCount(), before + 1);
}

TEST_F(DesktopWindowTest, ClosingTheWindowEndsTheRun) {
  ASSERT_NO_FATAL_FAILURE(open());
  desktoptest::pushWindowEvent(id(), SDL_WINDOWEVENT_CLOSE);
  desktop_->run();
  EXPECT_TRUE(desktop_->isClosed());
  // Once closed, running returns at once.
  desktop_->run();
}

// Input ------------------------------------------------------------------

TEST_F(DesktopWindowTest, ALeftButtonDragScrollsTheListUnderIt) {
  ASSERT_NO_FATAL_FAILURE(open());
  desktoptest::pushDrag(id(), px(160, 220), px(160, 100));
  runFor(0.5);
  EXPECT_EQ(screen_->scroll->contentOffset(), (ui::Point{0, 120}));
  EXPECT_TRUE(screen_->events.empty()) << "a drag is not a tap";
  desktoptest::expectWindowShowsKitSnapshot(*desktop_, *window_, "dragged-list");
}

TEST_F(DesktopWindowTest, AWheelStepIsAPinchCentredAtThePointer) {
  ASSERT_NO_FATAL_FAILURE(open());
  desktoptest::pushWheel(id(), 1, static_cast<int>(px(200, 350).x),
                         static_cast<int>(px(200, 350).y));
  runFor(0.5);
  EXPECT_EQ(screen_->events, std::vector<std::string>{"pinch"});
  EXPECT_NEAR(screen_->pinchScale, DesktopWindow::kWheelStepScale, 1e-9);
  EXPECT_NEAR(screen_->where.x, 200, 0.5);
  EXPECT_NEAR(screen_->where.y, 70, 0.5);

  screen_->events.clear();
  desktoptest::pushWheel(id(), -1, static_cast<int>(px(20, 350).x),
                         static_cast<int>(px(20, 350).y));
  runFor(0.5);
  EXPECT_EQ(screen_->events, std::vector<std::string>{"pinch"});
  EXPECT_NEAR(screen_->pinchScale, 1 / DesktopWindow::kWheelStepScale, 1e-9);
  EXPECT_NEAR(screen_->where.x, 20, 0.5) << "near the edge the pinch keeps its centre";
}

TEST_F(DesktopWindowTest, ClicksAreTapsADoubleClickADoubleTapAndAHeldRightButtonALongPress) {
  ASSERT_NO_FATAL_FAILURE(open());
  const ui::Point p = px(100, 350);
  const int x = static_cast<int>(p.x);
  const int y = static_cast<int>(p.y);
  // One click: the tap is recognised once the multi-tap time has passed.
  desktoptest::pushButton(id(), true, SDL_BUTTON_LEFT, x, y);
  desktoptest::pushButton(id(), false, SDL_BUTTON_LEFT, x, y);
  runFor(0.8);
  EXPECT_EQ(screen_->events, std::vector<std::string>{"tap"});
  EXPECT_NEAR(screen_->where.x, 100, 0.5);
  EXPECT_NEAR(screen_->where.y, 70, 0.5);

  screen_->events.clear();
  for (int i = 0; i < 2; ++i) {
    desktoptest::pushButton(id(), true, SDL_BUTTON_LEFT, x, y);
    desktoptest::pushButton(id(), false, SDL_BUTTON_LEFT, x, y);
  }
  runFor(0.8);
  EXPECT_EQ(screen_->events, std::vector<std::string>{"doubleTap"});

  screen_->events.clear();
  desktoptest::pushButton(id(), true, SDL_BUTTON_RIGHT, x, y);
  // The held right button does not move, whatever the pointer does.
  desktoptest::pushMotion(id(), x + 60, y + 60);
  runFor(0.8);
  desktoptest::pushButton(id(), false, SDL_BUTTON_RIGHT, x + 60, y + 60);
  runFor(0.5);
  // Had the finger followed the pointer, the press would have failed.
  EXPECT_EQ(screen_->events, std::vector<std::string>{"longPress"});
}

TEST_F(DesktopWindowTest, TypedTextAndEditingKeysGoToTheFirstResponder) {
  ASSERT_NO_FATAL_FAILURE(open());
  // Nothing has the focus: typing changes nothing.
  desktoptest::pushText(id(), "x");
  runFor(0.1);
  EXPECT_EQ(screen_->field->text(), "");

  const ui::Point p = px(160, 455);
  desktoptest::pushButton(id(), true, SDL_BUTTON_LEFT, static_cast<int>(p.x),
                          static_cast<int>(p.y));
  desktoptest::pushButton(id(), false, SDL_BUTTON_LEFT, static_cast<int>(p.x),
                          static_cast<int>(p.y));
  runFor(0.5);
  ASSERT_TRUE(screen_->field->isFirstResponder());
  // Composed and non-Latin text arrives whole from SDL's text input.
  for (const char* text : {"Porto ", "São João ", "東京", "x"}) desktoptest::pushText(id(), text);
  desktoptest::pushKey(id(), SDLK_BACKSPACE);
  runFor(0.2);
  EXPECT_EQ(screen_->field->text(), "Porto São João 東京");
  desktoptest::pushKey(id(), SDLK_RETURN);
  runFor(0.2);
  EXPECT_EQ(screen_->events, std::vector<std::string>{"return"});
  desktoptest::expectWindowShowsKitSnapshot(*desktop_, *window_, "typed-text");
}

TEST_F(DesktopWindowTest, EscapeDismissesTheFrontmostAlertOrModalScreenButNeverGoesBack) {
  auto nav = std::make_shared<ui::NavigationController>(std::make_shared<ui::ViewController>());
  ASSERT_NO_FATAL_FAILURE(open(nav));
  nav->pushViewControllerAnimated(screen_, false);
  runFor(0.1);
  ASSERT_EQ(nav->viewControllers().size(), 2u);
  // A modal screen with Cancel and Done, and an alert over it.
  auto modal = std::make_shared<ui::ViewController>();
  std::vector<std::string> taps;
  modal->navigationItem()->setLeftBarButtonItem(ui::BarButtonItem::withSystemItem(
      ui::BarButtonSystemItem::Cancel, ui::makeAction("cancel", [&](ui::Object*) {
        taps.push_back("cancel");
        nav->dismissViewControllerAnimatedCompletion(false);
      })));
  modal->navigationItem()->setRightBarButtonItem(ui::BarButtonItem::withSystemItem(
      ui::BarButtonSystemItem::Done,
      ui::makeAction("done", [&](ui::Object*) { taps.push_back("done"); })));
  nav->presentViewControllerAnimatedCompletion(std::make_shared<ui::NavigationController>(modal),
                                               false);
  struct Answers : ui::AlertViewDelegate {
    void alertViewClickedButtonAtIndex(ui::AlertView&, int index) override {
      clicked.push_back(index);
    }
    std::vector<int> clicked;
  };
  auto answers = std::make_shared<Answers>();
  auto alert = std::make_shared<ui::AlertView>("Delete?", "", answers, "Keep",
                                               std::vector<std::string>{"Delete"});
  alert->show();
  runFor(0.1);

  // The alert goes first, by its cancel button.
  desktoptest::pushKey(id(), SDLK_ESCAPE);
  runFor(0.2);
  EXPECT_EQ(answers->clicked, std::vector<int>{alert->cancelButtonIndex()});
  EXPECT_FALSE(alert->isVisible());
  EXPECT_TRUE(taps.empty());
  // Then the modal screen, by its Cancel (not Done).
  desktoptest::pushKey(id(), SDLK_ESCAPE);
  runFor(0.2);
  EXPECT_EQ(taps, std::vector<std::string>{"cancel"});
  EXPECT_EQ(nav->presentedViewController(), nullptr);
  // A navigation stack does not go back.
  desktoptest::pushKey(id(), SDLK_ESCAPE);
  runFor(0.2);
  EXPECT_EQ(nav->viewControllers().size(), 2u);
  EXPECT_EQ(taps.size(), 1u);
}

TEST_F(DesktopWindowTest, EscapeDismissesWhatLiesOnTopOfAPopoverBeforeThePopover) {
  ui::Application& app = ui::Application::sharedApplication();
  app.setUserInterfaceIdiom(ui::UserInterfaceIdiom::Pad);
  app.setScreenScale(1);
  ui::Screen::mainScreen().setIdiom(ui::UserInterfaceIdiom::Pad);
  ASSERT_NO_FATAL_FAILURE(open(nullptr, 1));
  // A place's popover, an article presented over it, and a list chooser
  // presented as a popover from the article: what a tablet shows when a
  // place is added to a list from its article.
  auto place = std::make_shared<ui::PopoverController>(std::make_shared<ui::ViewController>());
  place->presentPopoverFromRectInViewPermittedArrowDirectionsAnimated(
      {100, 100, 10, 10}, *screen_->view(), ui::kPopoverArrowDirectionAny, false);
  auto article = std::make_shared<ui::ViewController>();
  article->navigationItem()->setLeftBarButtonItem(ui::BarButtonItem::withSystemItem(
      ui::BarButtonSystemItem::Cancel, ui::makeAction("close", [&](ui::Object*) {
        screen_->dismissViewControllerAnimatedCompletion(false);
      })));
  auto articleNav = std::make_shared<ui::NavigationController>(article);
  screen_->presentViewControllerAnimatedCompletion(articleNav, false);
  auto lists = std::make_shared<ui::ViewController>();
  lists->setModalPresentationStyle(ui::ModalPresentationStyle::Popover);
  lists->popoverPresentationController()->setSourceView(article->view());
  lists->popoverPresentationController()->setSourceRect({20, 80, 40, 30});
  articleNav->presentViewControllerAnimatedCompletion(lists, false);
  runFor(0.1);
  ASSERT_EQ(articleNav->presentedViewController(), lists);
  ASSERT_TRUE(place->isPopoverVisible());

  // The list chooser first, then the article, then the place's popover.
  desktoptest::pushKey(id(), SDLK_ESCAPE);
  runFor(0.2);
  EXPECT_EQ(articleNav->presentedViewController(), nullptr);
  EXPECT_EQ(screen_->presentedViewController(), articleNav);
  EXPECT_TRUE(place->isPopoverVisible());
  desktoptest::pushKey(id(), SDLK_ESCAPE);
  runFor(0.2);
  EXPECT_EQ(screen_->presentedViewController(), nullptr);
  EXPECT_TRUE(place->isPopoverVisible());
  desktoptest::pushKey(id(), SDLK_ESCAPE);
  runFor(0.2);
  EXPECT_FALSE(place->isPopoverVisible());
}

TEST_F(DesktopWindowTest, AnEscapeWhileAScreenOpensClosesItWhenItShowsUnlessAClickCameFirst) {
  auto nav = std::make_shared<ui::NavigationController>(std::make_shared<ui::ViewController>());
  ASSERT_NO_FATAL_FAILURE(open(nav));
  runFor(0.1);
  std::vector<std::string> taps;
  const auto presentModal = [&] {
    auto modal = std::make_shared<ui::ViewController>();
    modal->navigationItem()->setLeftBarButtonItem(ui::BarButtonItem::withSystemItem(
        ui::BarButtonSystemItem::Cancel, ui::makeAction("cancel", [&](ui::Object*) {
          taps.push_back("cancel");
          nav->dismissViewControllerAnimatedCompletion(false);
        })));
    nav->presentViewControllerAnimatedCompletion(std::make_shared<ui::NavigationController>(modal),
                                                 false);
  };

  // Escape reaches the window before the screen a tap asked for shows.
  desktoptest::pushKey(id(), SDLK_ESCAPE);
  runFor(0.2);
  presentModal();
  runFor(0.3);
  EXPECT_EQ(taps, std::vector<std::string>{"cancel"});
  EXPECT_EQ(nav->presentedViewController(), nullptr);

  // A click after the Escape: the screen that shows next stays.
  desktoptest::pushKey(id(), SDLK_ESCAPE);
  runFor(0.1);
  desktoptest::pushButton(id(), true, SDL_BUTTON_LEFT, 40, 300);
  desktoptest::pushButton(id(), false, SDL_BUTTON_LEFT, 40, 300);
  runFor(0.1);
  presentModal();
  runFor(0.3);
  EXPECT_EQ(taps.size(), 1u);
  EXPECT_NE(nav->presentedViewController(), nullptr);
}

TEST_F(DesktopWindowTest, ResizingChangesTheScreenAndTurnsItWhenTheScreenAllows) {
  ui::Application& app = ui::Application::sharedApplication();
  app.setUserInterfaceIdiom(ui::UserInterfaceIdiom::Pad);
  app.setScreenScale(1);
  ui::Screen::mainScreen().setIdiom(ui::UserInterfaceIdiom::Pad);
  screen_->orientations = ui::kInterfaceOrientationMaskAll;
  ASSERT_NO_FATAL_FAILURE(open(nullptr, 1));
  EXPECT_EQ(desktop_->pixelSize(), (ui::Size{768, 1024}));

  struct Step {
    int width;
    int height;
    unsigned allowed;
    bool landscape;
    ui::Size windowPoints;
  };
  const Step steps[] = {
      {1024, 768, ui::kInterfaceOrientationMaskAll, true, {1024, 768}},
      {1100, 800, ui::kInterfaceOrientationMaskAll, true, {1100, 800}},
      {800, 1100, ui::kInterfaceOrientationMaskAll, false, {800, 1100}},
      // A screen that stays portrait keeps its shape and is shown to fit.
      {1100, 800, ui::kInterfaceOrientationMaskPortrait, false, {800, 1100}},
  };
  for (const Step& step : steps) {
    screen_->orientations = step.allowed;
    // A real resize, as a person dragging the window's corner makes.
    SDL_SetWindowSize(SDL_GetWindowFromID(id()), step.width, step.height);
    runFor(0.3);
    SCOPED_TRACE(std::to_string(step.width) + " x " + std::to_string(step.height));
    EXPECT_EQ(ui::isLandscape(ui::Application::sharedApplication().statusBarOrientation()),
              step.landscape);
    EXPECT_EQ(window_->bounds().size(), step.windowPoints);
    EXPECT_EQ(desktop_->pixelSize(), (ui::Size{double(step.width), double(step.height)}));
  }
  const ui::Image shown = desktop_->readPixels();
  gfx::writePngFile(shown, orvtest::outputDirectory("desktop") + "/portrait-in-landscape.png");
  EXPECT_EQ(shown.pixel(10, 400), (gfx::Rgba8{0, 0, 0, 255})) << "the bars beside it are black";
  EXPECT_EQ(shown.pixel(550, 400), window_->snapshot().pixel(400, 550));
  // The portrait window in the landscape desktop window: scaled to fit, centred.
  const ui::Rect viewport = desktop_->viewport();
  EXPECT_NEAR(viewport.height, 800, 1);
  EXPECT_NEAR(viewport.width, 800.0 * 800 / 1100, 1);
  EXPECT_NEAR(viewport.x + viewport.width / 2, 550, 1);
}

}  // namespace
