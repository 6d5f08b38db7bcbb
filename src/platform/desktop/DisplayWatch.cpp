#include "platform/desktop/DisplayWatch.h"

#include <atomic>

#include <SDL.h>
#include <SDL_syswm.h>

namespace desktop {

namespace {

std::atomic<Display*> watched{nullptr};
std::atomic<bool> ended{false};
std::atomic<XIOErrorHandler> previousHandler{nullptr};

int ioError(Display* display) {
  // The watched connection goes on to its exit handler, which returns.
  if (display == watched.load()) return 0;
  const XIOErrorHandler previous = previousHandler.load();
  return previous ? previous(display) : 0;
}

void connectionEnded(Display* display, void*) {
  if (display != watched.load()) return;
  ended = true;
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  SDL_PushEvent(&quit);
}

}  // namespace

bool watchDisplayEnd(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
  Display* display = info.info.x11.display;
  ended = false;
  watched = display;
  // The handler is the process's; it hands every other connection on.
  XIOErrorHandler previous = XSetIOErrorHandler(ioError);
  if (previous != ioError) previousHandler = previous;
  XSetIOErrorExitHandler(display, connectionEnded, nullptr);
  return true;
}

bool displayEnded() {
  return ended;
}

void unwatchDisplayEnd() {
  watched = nullptr;
}

}  // namespace desktop
