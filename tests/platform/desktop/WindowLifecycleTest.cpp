// The window's life as the application's: the events of the window turned
// into lifecycle transitions (a table, no display), and a real window under
// a virtual X server shown, unmapped, mapped, iconified, restored, focused
// and closed by another X client, with the application delegate's calls.
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <SDL.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <unistd.h>

#include "DesktopTestSupport.h"
#include "platform/base/RunLoop.h"
#include "platform/desktop/DesktopWindow.h"
#include "platform/desktop/WindowLifecycle.h"
#include "platform/ui/Application.h"
#include "platform/ui/ApplicationDelegate.h"
#include "platform/ui/testing/UITesting.h"
#include "support/DesktopProgram.h"
#include "support/XvfbServer.h"

// Xlib last: it defines macros (Status, Bool, None) that other headers name.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#undef Status

namespace {

using desktop::LifecycleTransition;
using desktop::WindowEvent;
using desktop::WindowLifecycle;

// The transitions of each event: "launch active | - | resign" ("-" none).
std::string run(const std::vector<WindowEvent>& events) {
  WindowLifecycle lifecycle;
  std::ostringstream out;
  for (std::size_t i = 0; i < events.size(); ++i) {
    if (i > 0) out << " | ";
    const auto transitions = lifecycle.handle(events[i]);
    if (transitions.empty()) out << "-";
    for (std::size_t k = 0; k < transitions.size(); ++k) {
      out << (k > 0 ? " " : "") << desktop::lifecycleTransitionName(transitions[k]);
    }
  }
  return out.str();
}

TEST(WindowLifecycle, TheWindowsEventsBecomeTheApplicationsTransitions) {
  using E = WindowEvent;
  struct Row {
    const char* name;
    std::vector<WindowEvent> events;
    const char* transitions;
  };
  const Row rows[] = {
      {"first shown: launch, then active", {E::Shown}, "launch active"},
      {"focus before the first showing is nothing",
       {E::FocusGained, E::FocusLost, E::Shown},
       "- | - | launch active"},
      {"focus lost and regained",
       {E::Shown, E::FocusLost, E::FocusGained},
       "launch active | resign | active"},
      {"a second loss or gain changes nothing",
       {E::Shown, E::FocusGained, E::FocusLost, E::FocusLost, E::FocusGained, E::FocusGained},
       "launch active | - | resign | - | active | -"},
      // SDL reports an unmap as hidden then minimized, a map as restored then shown.
      {"unmapped and mapped again",
       {E::Shown, E::Hidden, E::Minimized, E::Restored, E::Shown},
       "launch active | resign background | - | foreground active | -"},
      {"iconified while mapped, then restored",
       {E::Shown, E::Minimized, E::Restored},
       "launch active | resign background | foreground active"},
      {"hidden while inactive: no second resign",
       {E::Shown, E::FocusLost, E::Hidden, E::Shown},
       "launch active | resign | background | foreground active"},
      {"focus comes and goes in the background unnoticed",
       {E::Shown, E::Hidden, E::FocusLost, E::FocusGained, E::Shown},
       "launch active | resign background | - | - | foreground active"},
      {"closed while active", {E::Shown, E::Closed}, "launch active | resign background"},
      {"closed while inactive",
       {E::Shown, E::FocusLost, E::Closed},
       "launch active | resign | background"},
      {"closed in the background",
       {E::Shown, E::Hidden, E::Closed},
       "launch active | resign background | -"},
      {"nothing after closing",
       {E::Shown, E::Closed, E::Closed, E::Shown, E::FocusGained},
       "launch active | resign background | - | - | -"},
      {"closed before it was ever shown: never launched", {E::Closed, E::Shown}, "- | -"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(run(row.events), row.transitions) << row.name;
  }
}

// Runs the window until it closes, or for 5 s at the most.
void runAtMostFiveSeconds(desktop::DesktopWindow& window) {
  base::RunLoop& loop = base::RunLoop::main();
  const auto bound = loop.addTimer(5, false, [&loop] { loop.stop(); });
  window.run();
  loop.cancelTimer(bound);
}

// Records the lifecycle callbacks the application makes.
class RecordingDelegate : public ui::ApplicationDelegate {
 public:
  bool applicationDidFinishLaunchingWithOptions(ui::Application&,
                                                const nlohmann::json& options) override {
    calls.push_back("launch " + options.dump());
    return true;
  }
  void applicationDidBecomeActive(ui::Application&) override { calls.push_back("active"); }
  void applicationWillResignActive(ui::Application&) override { calls.push_back("resign"); }
  void applicationDidEnterBackground(ui::Application&) override { calls.push_back("background"); }
  void applicationWillEnterForeground(ui::Application&) override { calls.push_back("foreground"); }

  std::string joined() const {
    std::string out;
    for (const auto& c : calls) out += (out.empty() ? "" : ", ") + c;
    return out;
  }

  std::vector<std::string> calls;
};

class WindowLifecycleOnXTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string problem;
    server_ = desktoptest::sharedXvfb(&problem);
    ASSERT_NE(server_, nullptr) << "the test needs a virtual X server: " << problem;
    ui::testing::resetForTesting();
    delegate_ = std::make_shared<RecordingDelegate>();
    ui::Application::sharedApplication().setDelegate(delegate_);
    x_ = orvtest::openDisplay(server_->display());
    ASSERT_NE(x_, nullptr);
  }

  void TearDown() override {
    desktop_.reset();
    orvtest::closeDisplay(x_);
    ui::testing::resetForTesting();
    ui::testing::pump();
  }

  // Serves the window's events until `condition` holds; false when it does
  // not within 5 s.
  bool serveUntil(const std::function<bool()>& condition) {
    for (int i = 0; i < 250 && !condition(); ++i) {
      desktop_->wait(0.02);
      base::RunLoop::main().pump();
    }
    return condition();
  }
  // Until the delegate has made `count` calls.
  bool serveUntilCalls(std::size_t count) {
    return serveUntil([&] { return delegate_->calls.size() >= count; });
  }
  // The window's top-level X window once it is there; 0 when not within 5 s.
  Window findWindow() {
    Window window = 0;
    for (int i = 0; i < 250 && !window; ++i) {
      desktop_->wait(0.02);
      window = orvtest::findTopLevelWindow(x_, "Lifecycle test");
    }
    return window;
  }

  orvtest::XvfbServer* server_ = nullptr;
  std::shared_ptr<RecordingDelegate> delegate_;
  std::unique_ptr<desktop::DesktopWindow> desktop_;
  _XDisplay* x_ = nullptr;
};

TEST_F(WindowLifecycleOnXTest, AnotherClientMapsFocusesIconifiesAndClosesTheWindow) {
  desktop::DesktopWindowOptions options;
  options.title = "Lifecycle test";
  options.windowScale = 0.5;
  options.softwareRenderer = true;
  options.driveApplication = true;
  options.launchOptions = {{ui::Application::kLaunchOptionsURLKey, "orvane://location=41.1,-8.6"}};
  auto opened = desktop::DesktopWindow::open(options);
  ASSERT_TRUE(opened) << opened.error();
  desktop_ = std::move(*opened);
  ui::Application& app = ui::Application::sharedApplication();

  // Shown: launched with the options, then active (no window manager gives
  // focus; none is needed).
  ASSERT_TRUE(serveUntilCalls(2)) << delegate_->joined();
  EXPECT_EQ(delegate_->joined(),
            "launch {\"UIApplicationLaunchOptionsURLKey\":\"orvane://location=41.1,-8.6\"}, "
            "active");
  EXPECT_EQ(app.applicationState(), ui::ApplicationState::Active);
  const Window window = findWindow();
  ASSERT_NE(window, 0u);

  delegate_->calls.clear();
  // Unmapped (as a window manager iconifies), then mapped again.
  XUnmapWindow(x_, window);
  XFlush(x_);
  ASSERT_TRUE(serveUntilCalls(2)) << delegate_->joined();
  EXPECT_EQ(app.applicationState(), ui::ApplicationState::Background);
  XMapWindow(x_, window);
  XFlush(x_);
  ASSERT_TRUE(serveUntilCalls(4)) << delegate_->joined();
  EXPECT_EQ(delegate_->joined(), "resign, background, foreground, active");

  // Focus taken away and given back.
  delegate_->calls.clear();
  XSetInputFocus(x_, window, RevertToNone, CurrentTime);
  XFlush(x_);
  ASSERT_TRUE(serveUntil([] { return SDL_GetKeyboardFocus() != nullptr; }));
  EXPECT_EQ(delegate_->joined(), "") << "focus on an active window changes nothing";
  XSetInputFocus(x_, PointerRoot, RevertToNone, CurrentTime);
  XFlush(x_);
  ASSERT_TRUE(serveUntilCalls(1)) << delegate_->joined();
  EXPECT_EQ(app.applicationState(), ui::ApplicationState::Inactive);
  XSetInputFocus(x_, window, RevertToNone, CurrentTime);
  XFlush(x_);
  ASSERT_TRUE(serveUntilCalls(2)) << delegate_->joined();
  EXPECT_EQ(delegate_->joined(), "resign, active");

  // Iconified while mapped (a window manager's _NET_WM_STATE_HIDDEN), then
  // restored.
  delegate_->calls.clear();
  const Atom state = XInternAtom(x_, "_NET_WM_STATE", False);
  Atom hidden = XInternAtom(x_, "_NET_WM_STATE_HIDDEN", False);
  XChangeProperty(x_, window, state, XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(&hidden), 1);
  XFlush(x_);
  ASSERT_TRUE(serveUntilCalls(2)) << delegate_->joined();
  XChangeProperty(x_, window, state, XA_ATOM, 32, PropModeReplace, nullptr, 0);
  XFlush(x_);
  ASSERT_TRUE(serveUntilCalls(4)) << delegate_->joined();
  EXPECT_EQ(delegate_->joined(), "resign, background, foreground, active");

  // The window manager's close: resign and background, and the run ends.
  delegate_->calls.clear();
  orvtest::sendCloseRequest(x_, window);
  runAtMostFiveSeconds(*desktop_);
  EXPECT_TRUE(desktop_->isClosed());
  EXPECT_EQ(delegate_->joined(), "resign, background");
  EXPECT_EQ(app.applicationState(), ui::ApplicationState::Background);
}

// A window drawn by the accelerated renderer, which SDL may make anew for it
// (hiding and showing it again) is shown once: one launch, no background.
TEST_F(WindowLifecycleOnXTest, TheStartIsOneLaunchWhicheverRendererDraws) {
  for (const bool software : {false, true}) {
    SCOPED_TRACE(software ? "software renderer" : "accelerated renderer");
    ui::testing::resetForTesting();
    delegate_ = std::make_shared<RecordingDelegate>();
    ui::Application::sharedApplication().setDelegate(delegate_);
    desktop::DesktopWindowOptions options;
    options.title = "Lifecycle test";
    options.windowScale = 0.5;
    options.softwareRenderer = software;
    options.driveApplication = true;
    auto opened = desktop::DesktopWindow::open(options);
    ASSERT_TRUE(opened) << opened.error();
    desktop_ = std::move(*opened);
    ASSERT_TRUE(serveUntilCalls(2)) << delegate_->joined();
    // Whatever the window system still reports of the start arrives within
    // a second.
    for (int i = 0; i < 50 && delegate_->calls.size() == 2; ++i) {
      desktop_->wait(0.02);
      base::RunLoop::main().pump();
    }
    EXPECT_EQ(delegate_->joined(), "launch {}, active");
    EXPECT_EQ(ui::Application::sharedApplication().applicationState(),
              ui::ApplicationState::Active);
    desktop_.reset();
  }
}

TEST_F(WindowLifecycleOnXTest, WithoutTheOptionTheWindowLeavesTheApplicationAlone) {
  auto opened = desktop::DesktopWindow::open({"Lifecycle test", 0.5, true});
  ASSERT_TRUE(opened) << opened.error();
  desktop_ = std::move(*opened);
  const Window window = findWindow();
  ASSERT_NE(window, 0u);
  XUnmapWindow(x_, window);
  XFlush(x_);
  orvtest::sendCloseRequest(x_, window);
  runAtMostFiveSeconds(*desktop_);
  EXPECT_TRUE(desktop_->isClosed());
  EXPECT_EQ(delegate_->joined(), "");
  EXPECT_EQ(ui::Application::sharedApplication().applicationState(),
            ui::ApplicationState::Inactive);
}

// In a process of its own (its SDL is left without a display): the window
// is shown on an X server of its own, which then ends. Exits 0 when the
// application resigned and entered the background and the run returned.
void showThenLoseTheDisplay() {
  auto server = orvtest::XvfbServer::start(400, 400);
  if (!server) {
    std::fprintf(stderr, "no virtual X server: %s\n", server.error().c_str());
    _exit(2);
  }
  (*server)->useInThisProcess();
  ui::testing::resetForTesting();
  auto delegate = std::make_shared<RecordingDelegate>();
  ui::Application::sharedApplication().setDelegate(delegate);
  desktop::DesktopWindowOptions options;
  options.title = "Lifecycle test";
  options.windowScale = 0.5;
  options.softwareRenderer = true;
  options.driveApplication = true;
  auto opened = desktop::DesktopWindow::open(options);
  if (!opened) _exit(3);
  std::unique_ptr<desktop::DesktopWindow> window = std::move(*opened);
  for (int i = 0; i < 250 && delegate->calls.size() < 2; ++i) window->wait(0.02);
  server->reset();
  runAtMostFiveSeconds(*window);
  // The loop goes on without the window.
  base::RunLoop& loop = base::RunLoop::main();
  bool ran = false;
  loop.post([&ran] { ran = true; });
  loop.runUntil([&ran] { return ran; }, 5);
  std::fprintf(stderr, "calls: %s; closed %d; loop %d\n", delegate->joined().c_str(),
               window->isClosed() ? 1 : 0, ran ? 1 : 0);
  window.reset();
  _exit(0);
}

TEST(WindowLifecycleDeathTest, TheEndOfTheXServerClosesTheWindowAndEndsTheRun) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(showThenLoseTheDisplay(), ::testing::ExitedWithCode(0),
              "calls: launch \\{\\}, active, resign, background; closed 1; loop 1");
}

}  // namespace
