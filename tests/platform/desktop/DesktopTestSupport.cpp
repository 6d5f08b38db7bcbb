/*
 * Gives the desktop tests a virtual X display, made-up SDL input, a timed run of the main loop and
 * a pixel comparison of the window with the kit's own drawing. The push functions just queue
 * events, which take effect when something processes the queue, so a test pushes input, lets the
 * loop run and then looks at the result. The comparison draws the kit's window a second time into
 * a bitmap at the desktop window's scale and expects equal colours.
 */
#include "DesktopTestSupport.h"

#include <cmath>
#include <cstring>
#include <vector>

#include <SDL.h>

#include "platform/base/RunLoop.h"
#include "platform/desktop/DesktopWindow.h"
#include "platform/gfx/BitmapContext.h"
#include "platform/gfx/ImageIO.h"
#include "platform/ui/Window.h"
#include "support/TempDir.h"

namespace desktoptest {

// The first call starts the server and the static keeps the outcome, so later calls share it and a
// failed start is not tried again. The server stays owned here; callers get a plain pointer, or
// null with the reason in problem if they passed one.
orvtest::XvfbServer* sharedXvfb(std::string* problem) {
  // Big enough for a tablet at scale 2 in either orientation.
  static auto server = orvtest::XvfbServer::start(2100, 2100);
  if (!server) {
    if (problem) *problem = server.error();
    return nullptr;
  }
  (*server)->useInThisProcess();
  return server->get();
}

void pushButton(std::uint32_t windowId, bool down, int button, int x, int y) {
  SDL_Event e{};
  e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  e.button.windowID = windowId;
  e.button.button = static_cast<Uint8>(button);
  e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.button.clicks = 1;
  e.button.x = x;
  e.button.y = y;
  SDL_PushEvent(&e);
}

void pushMotion(std::uint32_t windowId, int x, int y) {
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.windowID = windowId;
  e.motion.x = x;
  e.motion.y = y;
  SDL_PushEvent(&e);
}

void pushWheel(std::uint32_t windowId, int steps, int x, int y) {
  SDL_Event e{};
  e.type = SDL_MOUSEWHEEL;
  e.wheel.windowID = windowId;
  // SDL carries the amount both as a whole number and as a float; both are set so that they agree
  // for whichever one is read.
  e.wheel.y = steps;
  e.wheel.preciseY = static_cast<float>(steps);
  e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
  e.wheel.mouseX = x;
  e.wheel.mouseY = y;
  SDL_PushEvent(&e);
}

void pushText(std::uint32_t windowId, const std::string& utf8) {
  SDL_Event e{};
  e.type = SDL_TEXTINPUT;
  e.text.windowID = windowId;
  // SDL's text field has a fixed size. The copy stops one byte short of it and the zeroed event
  // supplies the end mark; longer text is cut, perhaps inside a UTF-8 character.
  std::strncpy(e.text.text, utf8.c_str(), sizeof e.text.text - 1);
  SDL_PushEvent(&e);
}

// Sends the press without a release and fills in the key code alone; the scancode and modifiers
// stay zero.
void pushKey(std::uint32_t windowId, int keycode) {
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.windowID = windowId;
  e.key.state = SDL_PRESSED;
  e.key.keysym.sym = keycode;
  SDL_PushEvent(&e);
}

// What data1 and data2 mean depends on the event; for SDL_WINDOWEVENT_RESIZED they are the new
// width and height.
void pushWindowEvent(std::uint32_t windowId, int event, int data1, int data2) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.windowID = windowId;
  e.window.event = static_cast<Uint8>(event);
  e.window.data1 = data1;
  e.window.data2 = data2;
  SDL_PushEvent(&e);
}

void pushDrag(std::uint32_t windowId, ui::Point from, ui::Point to, int steps) {
  auto at = [&](int i) {
    // From x = 0 to x = 100 in 4 steps the moves go to 25, 50, 75 and 100, so the last one lands
    // where the button is released. With 0 steps there is a press and a release but no move.
    return ui::Point{from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps};
  };
  pushButton(windowId, true, SDL_BUTTON_LEFT, static_cast<int>(from.x), static_cast<int>(from.y));
  for (int i = 1; i <= steps; ++i) {
    const ui::Point p = at(i);
    pushMotion(windowId, static_cast<int>(p.x), static_cast<int>(p.y));
  }
  pushButton(windowId, false, SDL_BUTTON_LEFT, static_cast<int>(to.x), static_cast<int>(to.y));
}

void runFor(double seconds) {
  base::RunLoop& loop = base::RunLoop::main();
  const auto timer = loop.addTimer(seconds, false, [] { base::RunLoop::main().stop(); });
  loop.run();
  // If something else stopped the loop early, the timer is still pending and would cut a later run
  // short.
  loop.cancelTimer(timer);
}

// Counts pixels of different colour, or gives -1 if an image is missing or the sizes differ.
// Callers must therefore compare with 0: a test for "greater than 0" would take -1 for equal.
long differingPixels(const ui::Image& a, const ui::Image& b) {
  if (a.isNull() || b.isNull() || a.width() != b.width() || a.height() != b.height()) return -1;
  const std::vector<std::uint8_t> pa = a.copyPixels(gfx::PixelLayout::RGBX);
  const std::vector<std::uint8_t> pb = b.copyPixels(gfx::PixelLayout::RGBX);
  long differing = 0;
  for (std::size_t i = 0; i + 3 < pa.size(); i += 4) {
    // The fourth byte of each pixel carries no colour in this layout, so it is left out.
    if (pa[i] != pb[i] || pa[i + 1] != pb[i + 1] || pa[i + 2] != pb[i + 2]) ++differing;
  }
  return differing;
}

ui::Image kitAtWindowPixels(const desktop::DesktopWindow& desktop, ui::Window& window) {
  // Pixels per point: a viewport 1536 wide showing a window of 768 gives 2.
  const double scale = desktop.viewport().width / window.bounds().width;
  auto bitmap = gfx::BitmapContext::create(
      static_cast<int>(std::lround(window.bounds().width * scale)),
      static_cast<int>(std::lround(window.bounds().height * scale)), gfx::BitmapFormat::RGBX);
  if (!bitmap) return {};
  window.drawAtScale(*bitmap, scale);
  return bitmap->makeImage(scale);
}

void expectWindowShowsKitSnapshot(desktop::DesktopWindow& desktop, ui::Window& window,
                                  const std::string& name) {
  const std::string dir = orvtest::outputDirectory("desktop");
  ui::Image shown = desktop.readPixels();
  ui::Image kit = kitAtWindowPixels(desktop, window);
  // On a loaded machine the window may still be a frame behind the kit (a
  // marker or label drawn since): it gets a bounded time to catch up.
  for (int tries = 0; tries < 50 && differingPixels(shown, kit) != 0; ++tries) {
    runFor(0.1);
    shown = desktop.readPixels();
    kit = kitAtWindowPixels(desktop, window);
  }
  // ASSERT leaves this function alone; the calling test goes on unless it checks for the failure
  // itself.
  ASSERT_FALSE(shown.isNull()) << name << ": the window shows nothing yet";
  // Both pictures are written before the comparison, so that a failing run leaves them to look at.
  gfx::writePngFile(shown, dir + "/" + name + "-window.png");
  gfx::writePngFile(kit, dir + "/" + name + "-kit.png");
  EXPECT_EQ(differingPixels(shown, kit), 0)
      << name << ": the window (" << shown.width() << " x " << shown.height()
      << ") does not show the kit's snapshot (" << kit.width() << " x " << kit.height() << ")";
}

}  // namespace desktoptest
