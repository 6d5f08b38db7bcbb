#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/base/RunLoop.h"
#include "platform/base/Status.h"
#include "platform/desktop/WindowLifecycle.h"
#include "platform/ui/Types.h"
#include "platform/ui/Window.h"

union SDL_Event;
struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Window;

namespace ui {
class ScrollView;
class Window;
}  // namespace ui

namespace desktop {

// How the desktop window is made.
struct DesktopWindowOptions {
  std::string title;
  // Desktop pixels per point of the screen; 0 takes the screen's scale, so
  // that every drawn pixel is one pixel of the desktop, or a smaller one when
  // the window would not fit the display's usable area.
  double windowScale = 0;
  // SDL's software renderer instead of the accelerated one (machines
  // without a GPU, tests under a virtual X server).
  bool softwareRenderer = false;
  // The window drives ui::Application's lifecycle (see DesktopWindow): the
  // program's launch waits for the window to be shown. Tools that show
  // screens without a program delegate leave it off.
  bool driveApplication = false;
  // What the launch hands to the application (the launch URL, ...).
  nlohmann::json launchOptions = nlohmann::json::object();
  // Called on the main thread once the window's first frame is shown.
  std::function<void()> firstFrameShown = nullptr;
};

// A real window on the Linux desktop (SDL2) that shows the kit's key window
// and feeds it input, and the main run loop's waiter: while the loop has no
// work it waits in SDL's event queue until its next timer, so timers, posted
// work and window events are all served on the main thread.
//
// Drawing: before each wait, when the kit's screen has changed since the last
// frame (ui::screenChangeCount), the key window is drawn through gfx at the
// pixels it is shown at (not at the screen's scale) straight into a
// streaming texture, which is shown; an idle screen draws nothing.
//
// Input, in points of the key window:
// - the left button is one finger (press, move, lift); a second click soon
//   after at the same place is a double tap (the kit counts taps by time and
//   place, and its multi-tap time-out is run on the main loop);
// - the wheel scrolls the list, table, text or page under the pointer by a
//   step per notch, and over a view that takes pinches (the map) is a pinch
//   centred at the pointer: one notch spreads (or draws together) two
//   fingers by kWheelStepScale (ui::Window::injectWheel); it never taps;
// - the right button held is a finger that does not move (a long press when
//   held long enough);
// - text typed (SDL's text input, so composed and non-Latin text arrives
//   whole) goes to the first responder when it is a text input; Backspace
//   and Delete delete before and after the caret, the arrows, Home and End
//   move the caret (up and down in a one-line field: to its start and end),
//   Return presses the field's return key (a new line in a text view);
// - without a text input, + and - zoom the map (the zoomable content in
//   front) as a wheel step does, and the arrows drag it a step;
// - Escape dismisses the frontmost alert (its cancel button), action sheet
//   or popover (as a tap outside), else the screens on display handle it
//   (ui::Responder::accessibilityPerformEscape): a modal screen taps its
//   Cancel or Done; a navigation stack does not go back. An Escape that finds
//   nothing to close waits kPendingEscapeSeconds for a screen still opening
//   and closes it when it shows, unless a click or another key came first;
// - Ctrl+Q and Ctrl+W close the window.
//
// Resizing the window changes the screen's size; a change between portrait
// and landscape shape turns the interface when the screen on display agrees
// (the kit's orientation questions), else the key window keeps its shape and
// is shown scaled to fit, centred. Closing the window stops the main run loop;
// so does the end of its X server, after which the window draws nothing and
// the main run loop waits without it.
//
// With driveApplication, the window's life is the application's (see
// WindowLifecycle): shown the first time, the application launches with the
// launch options and becomes active; focus lost and regained resign and
// become active; hidden or iconified, it resigns and enters the background;
// shown again, it enters the foreground and becomes active; closed (also
// when its X server ends), it resigns and enters the background before run()
// returns. A transition into the state the application is already in is not
// sent.
//
// Main thread, except wake(). One at a time.
class DesktopWindow : public base::RunLoopWaiter {
 public:
  // One wheel step's pinch scale (up: spread, zoom in).
  static constexpr double kWheelStepScale = ui::Window::kWheelStepScale;
  // How long an Escape that found nothing to close waits for a screen.
  static constexpr double kPendingEscapeSeconds = 2.5;

  // Starts SDL's video (the display of DISPLAY or WAYLAND_DISPLAY), opens the
  // window at the screen's size in points times the window scale and
  // installs it as the main run loop's waiter. Fails with SDL's reason.
  static base::Result<std::unique_ptr<DesktopWindow>> open(const DesktopWindowOptions& options);
  // Starts SDL's video with the hints of `options`, as open() does first; an
  // open() after it finds the video started. A program calls it before it
  // starts threads of its own: the first start sets the environment for a
  // moment (so that D-Bus forks no helper to start a session bus when none is
  // named), which another thread reading it then could see half-changed.
  static base::Status startVideo(const DesktopWindowOptions& options);
  ~DesktopWindow() override;
  DesktopWindow(const DesktopWindow&) = delete;
  DesktopWindow& operator=(const DesktopWindow&) = delete;

  // Whether a display is there to open a window on.
  static bool displayAvailable();

  // Runs the main run loop until the window is closed (or the loop stopped).
  void run();
  bool isClosed() const { return closed_; }
  // Closes the window on the main thread as the window manager's close
  // does (a signal's way to end the program). Any thread, while the window
  // exists; nothing once it is closed.
  void requestClose();

  // Draws and shows a frame when the screen changed since the last one (or
  // nothing has been shown yet). True when a frame was drawn.
  bool drawIfChanged();
  // Whether the last frame shown is of the screen as it stands (nothing
  // asked to be drawn or laid out since).
  bool frameIsCurrent() const;
  // Frames drawn since the window opened.
  std::uint64_t frameCount() const { return frames_; }
  // The window's pixels as last drawn (read back from the renderer), at the
  // window's size in desktop pixels; null before the first frame.
  ui::Image readPixels();
  // The window's size in desktop pixels.
  ui::Size pixelSize() const;
  // SDL's id of the window (events that a test pushes name it).
  std::uint32_t windowId() const;
  double windowScale() const { return windowScale_; }
  // The rectangle (desktop pixels) the key window is shown in.
  ui::Rect viewport() const { return viewport_; }

  // Handles one SDL event as if it came from the desktop.
  void handleEvent(const SDL_Event& event);

  // RunLoopWaiter.
  void wait(double seconds) override;
  void wake() override;

 private:
  explicit DesktopWindow(const DesktopWindowOptions& options, double windowScale);

  ui::Window* keyWindow() const;
  // A point of the desktop window (pixels) in the key window's points.
  ui::Point toPoints(int x, int y) const;
  double now() const;
  void windowResized(int width, int height);
  void updateViewport();
  void mouseButton(const SDL_Event& event, bool down);
  void mouseMoved(const SDL_Event& event);
  void wheel(const SDL_Event& event);
  void textInput(const char* utf8);
  void keyDown(const SDL_Event& event);
  // True when something was closed (or handled Escape).
  bool escape();
  // Applies a pending Escape to what shows now, or lets it lapse.
  void retryPendingEscape();
  // Two fingers spread (steps > 0) or drawn together around a point.
  void pinch(const ui::Point& centre, int steps);
  // The zoomable content in front (the map) whose centre is not covered,
  // and that centre in the key window; null when there is none.
  ui::ScrollView* frontZoomableContent(ui::Point* centreInWindow) const;
  void zoomFrontContent(int steps);
  // Drags the zoomable content in front so that the view moves a step
  // towards (dx, dy).
  void panFrontContent(int dx, int dy);
  // Runs the kit's multi-tap time-out once the taps stop.
  void scheduleMultiTapTimeout();
  // The streaming texture at width x height pixels (made anew when its size
  // differs); false when SDL cannot make it.
  bool textureOfSize(int width, int height);
  // Draws `key` at the viewport's scale into the texture.
  bool drawInto(ui::Window& key);
  // Shows the texture in the viewport (black around it).
  void present();
  // Hands a window event to the lifecycle (driveApplication only).
  void lifecycleEvent(WindowEvent event);
  void close();

  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  // The streaming texture each frame is drawn into, at the viewport's pixels.
  SDL_Texture* texture_ = nullptr;
  int textureWidth_ = 0;
  int textureHeight_ = 0;
  double windowScale_ = 1;
  ui::Rect viewport_;
  // Desktop pixels a point of the key window as shown in viewport_.
  double viewportScale_ = 1;
  std::uint32_t wakeEventType_ = 0;
  std::atomic<bool> wakePending_{false};
  bool closed_ = false;
  bool drawn_ = false;
  std::uint64_t drawnChangeCount_ = 0;
  std::uint64_t frames_ = 0;
  // Which button holds the finger down (0: none).
  int fingerButton_ = 0;
  // Until when an unhandled Escape waits for a screen (0: none waits).
  double pendingEscapeUntil_ = 0;
  bool driveApplication_ = false;
  nlohmann::json launchOptions_;
  std::function<void()> firstFrameShown_;
  WindowLifecycle lifecycle_;
  // Held while the window exists: work posted by requestClose() finds it gone.
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace desktop
