#include "platform/desktop/DesktopWindow.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

#include <SDL.h>
#include <sys/stat.h>

#include "platform/base/Clock.h"
#include "platform/base/Log.h"
#include "platform/desktop/DisplayWatch.h"
#include "platform/gfx/BitmapContext.h"
#include "platform/gfx/Geometry.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/DrawerController.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PopoverController.h"
#include "platform/ui/PopoverPresentationController.h"
#include "platform/ui/Responder.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScreenChanges.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace desktop {

namespace {

// The kit's multi-tap time: a tap waiting for a second one is given up after it.
constexpr double kMultiTapTimeout = 0.35;
constexpr const char* kMultiTapKey = "desktop.multiTapTimeout";

// An arrow key drags the map by this part of its size, in a few slow steps,
// and the finger rests before it lifts.
constexpr double kArrowPanFraction = 0.125;
constexpr int kPanSteps = 4;
constexpr double kPanStepSeconds = 0.05;
constexpr double kPanRestSeconds = 0.3;

// The code points of a UTF-8 text, one string each.
std::vector<std::string> codePoints(const char* utf8) {
  std::vector<std::string> out;
  for (const char* p = utf8; *p;) {
    std::size_t n = 1;
    while (p[n] && (static_cast<unsigned char>(p[n]) & 0xC0) == 0x80) ++n;
    out.emplace_back(p, n);
    p += n;
  }
  return out;
}

// The desktop pixels a point of a first window of `points` that fits the
// usable area of the primary display (without panels and docks): `preferred`
// when that fits, else the largest quarter step below it that does, so that a
// tablet's screen opens whole on a laptop's display. Only this window's size
// follows from it; nothing is kept for the next start.
double fittingScale(double preferred, ui::Size points) {
  SDL_Rect usable{};
  if (points.width <= 0 || points.height <= 0 || SDL_GetDisplayUsableBounds(0, &usable) != 0 ||
      usable.w <= 0 || usable.h <= 0) {
    return preferred;
  }
  const double fit = std::min(usable.w / points.width, usable.h / points.height);
  if (preferred <= fit) return preferred;
  const double stepped = std::floor(fit * 4) / 4;
  const double scale = stepped > 0 ? stepped : fit;
  base::logInfo("desktop") << "the window shows " << scale << " desktop pixels a point (not "
                           << preferred << ") to fit the display's usable " << usable.w << " x "
                           << usable.h;
  return scale;
}

// Whether D-Bus finds a session bus without starting one: the environment
// names its address, or the user's runtime directory holds its socket.
bool sessionBusNamed() {
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (address && *address) return true;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (!runtime || !*runtime) return false;
  struct stat socket {};
  return ::stat((std::string(runtime) + "/bus").c_str(), &socket) == 0 && S_ISSOCK(socket.st_mode);
}

}  // namespace

bool DesktopWindow::displayAvailable() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* value = std::getenv(name);
    if (value && *value) return true;
  }
  return false;
}

DesktopWindow::DesktopWindow(const DesktopWindowOptions& options, double windowScale)
    : windowScale_(windowScale),
      driveApplication_(options.driveApplication),
      launchOptions_(options.launchOptions),
      firstFrameShown_(options.firstFrameShown) {}

base::Status DesktopWindow::startVideo(const DesktopWindowOptions& options) {
  if (options.softwareRenderer) {
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    // Else SDL opens an OpenGL context once to choose how to show the
    // window's pixels, loading the GL driver (a whole compiler in Mesa's
    // software one) that the software renderer never uses.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  }
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
  // The program keeps running its own loop; SDL must not turn a signal into
  // a quit event behind its back.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // A desktop program leaves the screen saver to the desktop (SDL holds it
  // off by default, for games and players): no call to the session bus and
  // no X request at each start to hold it off.
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  // SDL connects to the session bus at its first start whatever the hints say
  // (input methods such as IBus speak through it). With no bus named, D-Bus
  // would fork the whole program to run dbus-launch for the display, which
  // fails where there is none (a virtual X server, many desktops) and
  // elsewhere leaves a bus daemon behind: an address D-Bus cannot open makes
  // it give up at once, and SDL does not try again. Only the first start
  // touches the environment, before the program's threads; it is put back.
  static bool firstStart = true;
  const bool withoutBus = firstStart && !sessionBusNamed();
  firstStart = false;
  if (withoutBus) ::setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
  // Counted: the window's end quits SDL whole.
  const int started = SDL_InitSubSystem(SDL_INIT_VIDEO);
  if (withoutBus) ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
  if (started != 0) {
    return base::Status::failure(std::string("cannot open the display: ") + SDL_GetError());
  }
  return {};
}

base::Result<std::unique_ptr<DesktopWindow>> DesktopWindow::open(
    const DesktopWindowOptions& options) {
  if (const base::Status started = startVideo(options); !started) return started;
  const ui::Application& app = ui::Application::sharedApplication();
  ui::Rect screen = ui::Screen::mainScreen().bounds();
  if (ui::isLandscape(app.statusBarOrientation())) {
    screen = ui::Rect(0, 0, screen.height, screen.width);
  }
  const double scale = options.windowScale > 0
                           ? options.windowScale
                           : fittingScale(ui::Screen::mainScreen().scale(), screen.size());
  std::unique_ptr<DesktopWindow> window(new DesktopWindow(options, scale));
  const int width = std::max(1, static_cast<int>(std::lround(screen.width * scale)));
  const int height = std::max(1, static_cast<int>(std::lround(screen.height * scale)));
  // Made hidden and shown once its renderer is there: a renderer that needs
  // another kind of window makes it anew, and a shown window would be hidden
  // and shown again, which the lifecycle would take for a second start.
  window->window_ =
      SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                       height, SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN);
  if (!window->window_) {
    const std::string reason = SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return base::Status::failure("cannot open a window: " + reason);
  }
  window->renderer_ =
      SDL_CreateRenderer(window->window_, -1, options.softwareRenderer ? SDL_RENDERER_SOFTWARE : 0);
  if (!window->renderer_ && !options.softwareRenderer) {
    // No accelerated renderer here: draw in software.
    window->renderer_ = SDL_CreateRenderer(window->window_, -1, SDL_RENDERER_SOFTWARE);
  }
  if (!window->renderer_) {
    return base::Status::failure(std::string("cannot draw into the window: ") + SDL_GetError());
  }
  SDL_ShowWindow(window->window_);
  window->wakeEventType_ = SDL_RegisterEvents(1);
  if (window->wakeEventType_ == static_cast<std::uint32_t>(-1)) {
    return base::Status::failure("SDL has no user event left for waking the main loop");
  }
  SDL_StartTextInput();
  watchDisplayEnd(window->window_);
  window->updateViewport();
  base::RunLoop::main().setWaiter(window.get());
  return window;
}

DesktopWindow::~DesktopWindow() {
  base::RunLoop::main().setWaiter(nullptr);
  base::RunLoop::main().cancelPerforms(kMultiTapKey);
  // Without its X server SDL can close nothing (each call would end the
  // process): what it holds goes with the process.
  if (displayEnded()) return;
  unwatchDisplayEnd();
  if (texture_) SDL_DestroyTexture(texture_);
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (window_) {
    SDL_StopTextInput();
    SDL_DestroyWindow(window_);
  }
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  SDL_Quit();
}

void DesktopWindow::run() {
  if (closed_) return;
  base::RunLoop::main().run();
}

void DesktopWindow::requestClose() {
  std::weak_ptr<int> alive = alive_;
  base::RunLoop::main().post([this, alive] {
    if (alive.lock()) close();
  });
}

ui::Window* DesktopWindow::keyWindow() const {
  ui::Application& app = ui::Application::sharedApplication();
  if (ui::Window* key = app.keyWindow(); key && !key->isHidden()) return key;
  const auto windows = app.windows();
  for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
    if (!(*it)->isHidden()) return *it;
  }
  return nullptr;
}

ui::Size DesktopWindow::pixelSize() const {
  int w = 0;
  int h = 0;
  SDL_GetWindowSize(window_, &w, &h);
  return {static_cast<double>(w), static_cast<double>(h)};
}

std::uint32_t DesktopWindow::windowId() const {
  return SDL_GetWindowID(window_);
}

double DesktopWindow::now() const {
  return base::clock().now();
}

void DesktopWindow::updateViewport() {
  const ui::Size pixels = pixelSize();
  ui::Size points = ui::Screen::mainScreen().bounds().size();
  if (ui::Window* key = keyWindow()) points = key->bounds().size();
  if (points.width <= 0 || points.height <= 0) {
    viewport_ = ui::Rect(0, 0, pixels.width, pixels.height);
    viewportScale_ = 1;
    return;
  }
  // The key window fills the desktop window when their shapes agree, else it
  // is scaled to fit and centred.
  const double s = std::min(pixels.width / points.width, pixels.height / points.height);
  viewportScale_ = s;
  const double w = points.width * s;
  const double h = points.height * s;
  viewport_ = ui::Rect(std::round((pixels.width - w) / 2), std::round((pixels.height - h) / 2),
                       std::round(w), std::round(h));
}

ui::Point DesktopWindow::toPoints(int x, int y) const {
  ui::Window* key = keyWindow();
  const double width = key ? key->bounds().width : viewport_.width;
  const double s = width > 0 && viewport_.width > 0 ? viewport_.width / width : 1;
  return {(x - viewport_.x) / s, (y - viewport_.y) / s};
}

// Drawing ----------------------------------------------------------------

bool DesktopWindow::frameIsCurrent() const {
  return drawn_ && ui::screenChangeCount() == drawnChangeCount_;
}

bool DesktopWindow::drawIfChanged() {
  ui::Window* key = keyWindow();
  if (!key || !renderer_ || displayEnded()) return false;
  if (drawn_ && ui::screenChangeCount() == drawnChangeCount_) return false;
  // The frame is drawn at the pixels the key window is shown at, so that
  // nothing is drawn larger and shrunk again (a tablet's screen at twice
  // its points in a window of one pixel a point is four times the pixels).
  key->layoutIfNeeded();
  updateViewport();
  const int width = static_cast<int>(viewport_.width);
  const int height = static_cast<int>(viewport_.height);
  const bool drawn = width > 0 && height > 0 && textureOfSize(width, height) && drawInto(*key);
  // Read after the drawing: the layout it ran belongs to this frame.
  drawnChangeCount_ = ui::screenChangeCount();
  if (!drawn) return false;
  present();
  SDL_RenderPresent(renderer_);
  drawn_ = true;
  ++frames_;
  if (frames_ == 1 && firstFrameShown_) firstFrameShown_();
  return true;
}

bool DesktopWindow::textureOfSize(int width, int height) {
  if (texture_ && textureWidth_ == width && textureHeight_ == height) return true;
  if (texture_) SDL_DestroyTexture(texture_);
  // 32-bit words with an unused top byte, as gfx's opaque bitmaps keep them.
  texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                               width, height);
  if (!texture_) {
    base::logError("desktop") << "cannot make a " << width << " x " << height
                              << " texture: " << SDL_GetError();
    return false;
  }
  SDL_SetTextureBlendMode(texture_, SDL_BLENDMODE_NONE);
  textureWidth_ = width;
  textureHeight_ = height;
  return true;
}

bool DesktopWindow::drawInto(ui::Window& key) {
  // Straight into the texture's memory: no bitmap of our own to clear,
  // fill and copy for every frame.
  void* pixels = nullptr;
  int pitch = 0;
  if (SDL_LockTexture(texture_, nullptr, &pixels, &pitch) != 0) {
    base::logError("desktop") << "cannot draw into the window's texture: " << SDL_GetError();
    return false;
  }
  auto context = gfx::BitmapContext::createOver(static_cast<std::uint8_t*>(pixels), textureWidth_,
                                                textureHeight_, pitch, gfx::BitmapFormat::RGBX);
  if (context) key.drawAtScale(*context, viewportScale_);
  // Every drawing is in the pixels once the context is gone.
  const bool drawn = context != nullptr;
  context.reset();
  SDL_UnlockTexture(texture_);
  return drawn;
}

void DesktopWindow::present() {
  int outputWidth = 0;
  int outputHeight = 0;
  SDL_GetRendererOutputSize(renderer_, &outputWidth, &outputHeight);
  const SDL_Rect dst{static_cast<int>(viewport_.x), static_cast<int>(viewport_.y),
                     static_cast<int>(viewport_.width), static_cast<int>(viewport_.height)};
  // Black around the key window where the shapes differ; a frame that
  // covers the whole window needs no clearing first.
  if (!texture_ || dst.x > 0 || dst.y > 0 || dst.x + dst.w < outputWidth ||
      dst.y + dst.h < outputHeight) {
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
  }
  if (texture_) SDL_RenderCopy(renderer_, texture_, nullptr, &dst);
}

ui::Image DesktopWindow::readPixels() {
  if (!drawn_ || !renderer_ || displayEnded()) return {};
  int w = 0;
  int h = 0;
  if (SDL_GetRendererOutputSize(renderer_, &w, &h) != 0 || w <= 0 || h <= 0) return {};
  // Drawn again without showing, so that the read does not depend on what a
  // renderer keeps of its buffer after showing it.
  present();
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(w) * h * 4);
  if (SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGBA32, pixels.data(), w * 4) != 0) {
    base::logError("desktop") << "cannot read the window's pixels: " << SDL_GetError();
    return {};
  }
  return ui::Image::fromPixels(w, h, w * 4, gfx::PixelLayout::RGBX, pixels.data());
}

// The run loop's waiter ----------------------------------------------------

void DesktopWindow::wake() {
  if (displayEnded()) return;
  if (wakePending_.exchange(true)) return;
  SDL_Event event{};
  event.type = wakeEventType_;
  if (SDL_PushEvent(&event) < 0) wakePending_ = false;
}

void DesktopWindow::wait(double seconds) {
  if (displayEnded()) {
    close();
    // SDL would wait for ever on the broken connection: the loop waits by
    // itself from now on.
    base::RunLoop::main().setWaiter(nullptr);
    return;
  }
  // A closed window draws nothing more; the loop still waits here until it stops.
  if (!closed_) {
    retryPendingEscape();
    drawIfChanged();
  }
  SDL_Event event;
  int got = 0;
  if (seconds < 0) {
    got = SDL_WaitEvent(&event);
  } else {
    got = SDL_WaitEventTimeout(&event, static_cast<int>(std::ceil(seconds * 1000)));
  }
  while (got == 1) {
    if (event.type == wakeEventType_) {
      wakePending_ = false;
    } else {
      try {
        handleEvent(event);
      } catch (const std::exception& e) {
        base::logError("desktop") << "an event ended with an exception: " << e.what();
      }
    }
    if (displayEnded()) {
      close();
      break;
    }
    got = SDL_PollEvent(&event);
  }
}

// Events -----------------------------------------------------------------

void DesktopWindow::handleEvent(const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT:
      close();
      break;
    case SDL_WINDOWEVENT:
      switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
          close();
          break;
        // SDL reports an unmap as hidden and minimized and a map as restored
        // and shown; an iconified window that stays mapped as minimized.
        case SDL_WINDOWEVENT_SHOWN:
          lifecycleEvent(WindowEvent::Shown);
          break;
        case SDL_WINDOWEVENT_HIDDEN:
          lifecycleEvent(WindowEvent::Hidden);
          break;
        case SDL_WINDOWEVENT_MINIMIZED:
          lifecycleEvent(WindowEvent::Minimized);
          break;
        case SDL_WINDOWEVENT_RESTORED:
          lifecycleEvent(WindowEvent::Restored);
          break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
          lifecycleEvent(WindowEvent::FocusGained);
          break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          windowResized(event.window.data1, event.window.data2);
          break;
        case SDL_WINDOWEVENT_EXPOSED:
          if (drawn_) {
            present();
            SDL_RenderPresent(renderer_);
          }
          break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
          if (ui::Window* key = keyWindow(); key && key->isTrackingTouches()) {
            key->injectTouchesCancelled();
          }
          fingerButton_ = 0;
          lifecycleEvent(WindowEvent::FocusLost);
          break;
        default:
          break;
      }
      break;
    case SDL_MOUSEBUTTONDOWN:
      mouseButton(event, true);
      break;
    case SDL_MOUSEBUTTONUP:
      mouseButton(event, false);
      break;
    case SDL_MOUSEMOTION:
      mouseMoved(event);
      break;
    case SDL_MOUSEWHEEL:
      wheel(event);
      break;
    case SDL_TEXTINPUT:
      textInput(event.text.text);
      break;
    case SDL_KEYDOWN:
      keyDown(event);
      break;
    default:
      break;
  }
}

void DesktopWindow::close() {
  if (closed_) return;
  if (displayEnded()) base::logWarning("desktop") << "the display ended: the window is closed";
  lifecycleEvent(WindowEvent::Closed);
  closed_ = true;
  base::RunLoop::main().stop();
}

void DesktopWindow::lifecycleEvent(WindowEvent event) {
  if (!driveApplication_) return;
  ui::Application& app = ui::Application::sharedApplication();
  using State = ui::ApplicationState;
  for (const LifecycleTransition t : lifecycle_.handle(event)) {
    // The application may have moved on its own (the launch ends active), so
    // each transition is sent only from the state it leaves.
    const State state = app.applicationState();
    switch (t) {
      case LifecycleTransition::Launch:
        app.launchWithOptions(launchOptions_);
        break;
      case LifecycleTransition::BecomeActive:
        if (state == State::Inactive) app.becomeActive();
        break;
      case LifecycleTransition::ResignActive:
        if (state == State::Active) app.resignActive();
        break;
      case LifecycleTransition::EnterBackground:
        if (state != State::Background) app.enterBackground();
        break;
      case LifecycleTransition::EnterForeground:
        if (state == State::Background) app.enterForeground();
        break;
    }
  }
}

void DesktopWindow::mouseButton(const SDL_Event& event, bool down) {
  // Touch screens also send mouse events; their touches are the same finger.
  const int button = event.button.button;
  if (button != SDL_BUTTON_LEFT && button != SDL_BUTTON_RIGHT) return;
  ui::Window* key = keyWindow();
  if (!key) return;
  const ui::Point p = toPoints(event.button.x, event.button.y);
  if (down) {
    // A click after an unhandled Escape means the user moved on.
    pendingEscapeUntil_ = 0;
    if (fingerButton_ != 0) return;
    base::RunLoop::main().cancelPerforms(kMultiTapKey);
    if (key->injectTouchesBegan({p}, now())) fingerButton_ = button;
    return;
  }
  if (button != fingerButton_) return;
  fingerButton_ = 0;
  if (button == SDL_BUTTON_LEFT) key->injectTouchesMoved({p}, now());
  key->injectTouchesEnded(now());
  scheduleMultiTapTimeout();
}

void DesktopWindow::mouseMoved(const SDL_Event& event) {
  // A held right button is a finger that stays where it came down.
  if (fingerButton_ != SDL_BUTTON_LEFT) return;
  ui::Window* key = keyWindow();
  if (!key || !key->isTrackingTouches()) return;
  key->injectTouchesMoved({toPoints(event.motion.x, event.motion.y)}, now());
}

void DesktopWindow::wheel(const SDL_Event& event) {
  ui::Window* key = keyWindow();
  if (!key || fingerButton_ != 0 || key->isTrackingTouches()) return;
  ui::Point steps{static_cast<double>(event.wheel.x), static_cast<double>(event.wheel.y)};
  if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) steps = {-steps.x, -steps.y};
  if (steps.x == 0 && steps.y == 0) return;
  base::RunLoop::main().cancelPerforms(kMultiTapKey);
  // The kit scrolls the view under the pointer, or pinches the map there.
  key->injectWheel(toPoints(event.wheel.mouseX, event.wheel.mouseY), steps, now());
  scheduleMultiTapTimeout();
}

void DesktopWindow::pinch(const ui::Point& centre, int steps) {
  ui::Window* key = keyWindow();
  if (!key) return;
  // As the wheel turned there: the map under the point zooms.
  base::RunLoop::main().cancelPerforms(kMultiTapKey);
  key->injectWheel(centre, ui::Point{0, static_cast<double>(steps)}, now());
  scheduleMultiTapTimeout();
}

void DesktopWindow::scheduleMultiTapTimeout() {
  base::RunLoop& loop = base::RunLoop::main();
  loop.cancelPerforms(kMultiTapKey);
  loop.performAfter(kMultiTapKey, kMultiTapTimeout, [this] {
    if (ui::Window* key = keyWindow(); key && !key->isTrackingTouches()) {
      key->flushPendingGestures();
    }
  });
}

void DesktopWindow::textInput(const char* utf8) {
  ui::Responder* first = ui::Responder::currentFirstResponder();
  if (auto* field = dynamic_cast<ui::TextField*>(first)) {
    for (const auto& c : codePoints(utf8)) field->insertText(c);
  } else if (auto* view = dynamic_cast<ui::TextView*>(first)) {
    for (const auto& c : codePoints(utf8)) view->insertText(c);
  }
}

void DesktopWindow::keyDown(const SDL_Event& event) {
  const SDL_Keycode key = event.key.keysym.sym;
  const bool ctrl = (event.key.keysym.mod & KMOD_CTRL) != 0;
  // Ctrl+Q quits; Ctrl+W closes the one window, which quits too.
  if (ctrl && (key == SDLK_q || key == SDLK_w)) {
    close();
    return;
  }
  if (key == SDLK_ESCAPE) {
    // Nothing to close yet: the screen a tap asked for may still be opening;
    // it is closed when it shows within kPendingEscapeSeconds.
    pendingEscapeUntil_ = escape() ? 0 : now() + kPendingEscapeSeconds;
    return;
  }
  pendingEscapeUntil_ = 0;
  ui::Responder* first = ui::Responder::currentFirstResponder();
  auto* field = dynamic_cast<ui::TextField*>(first);
  auto* view = dynamic_cast<ui::TextView*>(first);
  if (field || view) {
    const auto move = [&](ui::CaretMove m) {
      if (field) field->moveCaret(m);
      if (view) view->moveCaret(m);
    };
    switch (key) {
      case SDLK_BACKSPACE:
        if (field) field->deleteBackward();
        if (view) view->deleteBackward();
        break;
      case SDLK_DELETE:
        if (field) field->deleteForward();
        if (view) view->deleteForward();
        break;
      case SDLK_RETURN:
      case SDLK_KP_ENTER:
        if (field) field->returnKeyPressed();
        if (view) view->insertText("\n");
        break;
      case SDLK_LEFT:
        move(ui::CaretMove::Backward);
        break;
      case SDLK_RIGHT:
        move(ui::CaretMove::Forward);
        break;
      // A one-line field has no line above or below: up and down go to its
      // start and end.
      case SDLK_HOME:
      case SDLK_UP:
        if (key == SDLK_HOME || field) move(ui::CaretMove::ToStart);
        break;
      case SDLK_END:
      case SDLK_DOWN:
        if (key == SDLK_END || field) move(ui::CaretMove::ToEnd);
        break;
      default:
        break;
    }
    return;
  }
  // Without a text input, + and - zoom the map and the arrows pan it.
  switch (key) {
    case SDLK_PLUS:
    case SDLK_EQUALS:
    case SDLK_KP_PLUS:
      zoomFrontContent(1);
      break;
    case SDLK_MINUS:
    case SDLK_KP_MINUS:
      zoomFrontContent(-1);
      break;
    case SDLK_LEFT:
      panFrontContent(-1, 0);
      break;
    case SDLK_RIGHT:
      panFrontContent(1, 0);
      break;
    case SDLK_UP:
      panFrontContent(0, -1);
      break;
    case SDLK_DOWN:
      panFrontContent(0, 1);
      break;
    default:
      break;
  }
}

namespace {

// Where the window's own subview holding `view` stands among the window's
// subviews (-1 when `view` is not in it): the later one is drawn on top.
long windowLayerOf(const ui::Window& window, const ui::View* view) {
  while (view && view->superview() && view->superview() != &window) view = view->superview();
  if (!view || view->superview() != &window) return -1;
  const auto& layers = window.subviews();
  for (std::size_t i = 0; i < layers.size(); ++i) {
    if (layers[i].get() == view) return static_cast<long>(i);
  }
  return -1;
}

}  // namespace

bool DesktopWindow::escape() {
  // The frontmost thing that can be dismissed, in the order they lie on
  // each other: alerts, action sheets, popovers, then the screens.
  if (const auto alerts = ui::AlertView::visibleAlerts(); !alerts.empty()) {
    const auto& alert = alerts.back();
    int button = alert->cancelButtonIndex();
    if (button < 0 && alert->numberOfButtons() == 1) button = 0;
    // An alert that asks for a choice keeps Escape from the screens under it.
    if (button >= 0) alert->userTappedButtonAtIndex(button);
    return true;
  }
  if (const auto sheets = ui::ActionSheet::visibleActionSheets(); !sheets.empty()) {
    sheets.back()->userTappedOutside();
    return true;
  }
  ui::Window* key = keyWindow();
  std::shared_ptr<ui::ViewController> front = key ? key->rootViewController() : nullptr;
  if (front) {
    while (auto presented = front->presentedViewController()) front = presented;
  }
  // A popover goes first unless a screen was presented over it since (an
  // article opened from a place's popover): whatever the window added last
  // lies on top.
  if (const auto popovers = ui::PopoverController::visiblePopovers(); !popovers.empty()) {
    const auto& popover = popovers.back();
    const auto content = popover->contentViewController();
    // A screen presented from inside the popover (a photo shown full size)
    // covers it: that screen is the frontmost.
    if (auto inside = content ? content->presentedViewController() : nullptr) {
      while (auto presented = inside->presentedViewController()) inside = presented;
      front = std::move(inside);
    }
    const bool presentedAbove =
        key && front && front->presentingViewController() && front->isViewLoaded() && content &&
        content->isViewLoaded() &&
        windowLayerOf(*key, front->view().get()) > windowLayerOf(*key, content->view().get());
    if (!presentedAbove) {
      popover->userTappedOutside();
      return true;
    }
  }
  if (!front) return false;
  if (front->presentingViewController() &&
      front->modalPresentationStyle() == ui::ModalPresentationStyle::Popover) {
    if (auto popover = front->popoverPresentationController()) {
      popover->userTappedOutside();
      return true;
    }
  }
  // The screen on display inside the frontmost one, then its containers
  // outwards, until one of them handles Escape.
  std::vector<std::shared_ptr<ui::ViewController>> chain{front};
  for (;;) {
    std::shared_ptr<ui::ViewController> inner;
    if (auto* nav = dynamic_cast<ui::NavigationController*>(chain.back().get())) {
      inner = nav->topViewController();
    } else if (auto* drawer = dynamic_cast<ui::DrawerController*>(chain.back().get())) {
      inner = drawer->centerViewController();
    }
    if (!inner) break;
    chain.push_back(std::move(inner));
  }
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    if ((*it)->accessibilityPerformEscape()) return true;
  }
  return false;
}

void DesktopWindow::retryPendingEscape() {
  if (pendingEscapeUntil_ <= 0) return;
  if (now() > pendingEscapeUntil_ || escape()) pendingEscapeUntil_ = 0;
}

ui::ScrollView* DesktopWindow::frontZoomableContent(ui::Point* centreInWindow) const {
  ui::Window* key = keyWindow();
  if (!key) return nullptr;
  key->layoutIfNeeded();
  // The last zoomable scroll view drawn, depth first, whose centre is not
  // covered by anything outside it.
  ui::ScrollView* found = nullptr;
  std::vector<ui::View*> stack{key};
  while (!stack.empty()) {
    ui::View* v = stack.back();
    stack.pop_back();
    if (v->isHidden() || v->alpha() <= 0) continue;
    if (auto* scroll = dynamic_cast<ui::ScrollView*>(v);
        scroll && scroll->maximumZoomScale() > scroll->minimumZoomScale() &&
        scroll->isUserInteractionEnabled()) {
      found = scroll;
    }
    const auto& subs = v->subviews();
    for (auto it = subs.rbegin(); it != subs.rend(); ++it) stack.push_back(it->get());
  }
  if (!found) return nullptr;
  const ui::Rect b = found->bounds();
  const ui::Point centre = found->convertPointToView({b.midX(), b.midY()}, key);
  const auto hit = key->hitTestWithEvent(centre);
  if (!hit || !hit->isDescendantOfView(found)) return nullptr;
  *centreInWindow = centre;
  return found;
}

void DesktopWindow::zoomFrontContent(int steps) {
  ui::Window* key = keyWindow();
  ui::Point centre;
  if (!key || fingerButton_ != 0 || key->isTrackingTouches()) return;
  if (!frontZoomableContent(&centre)) return;
  pinch(centre, steps);
}

void DesktopWindow::panFrontContent(int dx, int dy) {
  ui::Window* key = keyWindow();
  ui::Point centre;
  if (!key || fingerButton_ != 0 || key->isTrackingTouches()) return;
  ui::ScrollView* content = frontZoomableContent(&centre);
  if (!content) return;
  // A finger drags the content a step towards the arrow's side, so the view
  // moves that way; it rests before it lifts, so nothing glides on.
  const ui::Size size = content->bounds().size();
  const ui::Point to{centre.x - dx * size.width * kArrowPanFraction,
                     centre.y - dy * size.height * kArrowPanFraction};
  base::RunLoop::main().cancelPerforms(kMultiTapKey);
  double t = now();
  if (!key->injectTouchesBegan({centre}, t)) return;
  for (int i = 1; i <= kPanSteps; ++i) {
    t += kPanStepSeconds;
    key->injectTouchesMoved({{centre.x + (to.x - centre.x) * i / kPanSteps,
                              centre.y + (to.y - centre.y) * i / kPanSteps}},
                            t);
  }
  key->injectTouchesEnded(t + kPanRestSeconds);
  scheduleMultiTapTimeout();
}

void DesktopWindow::windowResized(int width, int height) {
  if (width <= 0 || height <= 0) return;
  const ui::Size points{width / windowScale_, height / windowScale_};
  ui::Application& app = ui::Application::sharedApplication();
  ui::Screen& screen = ui::Screen::mainScreen();
  const ui::Rect before = screen.bounds();
  const bool landscape = points.width > points.height;
  // The screen's bounds are its portrait ones.
  screen.setBounds(
      ui::Rect(0, 0, std::min(points.width, points.height), std::max(points.width, points.height)));
  const ui::InterfaceOrientation wanted =
      landscape ? ui::InterfaceOrientation::LandscapeRight : ui::InterfaceOrientation::Portrait;
  if (ui::isLandscape(app.statusBarOrientation()) == landscape) {
    for (ui::Window* w : app.windows()) w->setFrame(ui::Rect(0, 0, points.width, points.height));
  } else if (!app.rotateToInterfaceOrientation(wanted)) {
    // The screen on display keeps its orientation: the key window keeps its
    // shape and is shown scaled to fit.
    screen.setBounds(before);
  }
  for (ui::Window* w : app.windows()) w->layoutIfNeeded();
  updateViewport();
  // The shape changed even when the key window did not.
  drawn_ = false;
}

}  // namespace desktop
