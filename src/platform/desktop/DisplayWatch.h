#pragma once

struct SDL_Window;

namespace desktop {

// Notices the end of the X server a window lives on. Xlib ends the process
// when its connection breaks; watched, the break instead puts a quit event
// into SDL's queue (so a waiting loop wakes) and displayEnded() answers true,
// and nothing may call SDL's video functions any more. Other X connections
// of the process keep Xlib's handling. Only X11 windows are watched (false
// otherwise). One watched window at a time; main thread.
bool watchDisplayEnd(SDL_Window* window);
bool displayEnded();
// Stops watching (before SDL closes the connection itself).
void unwatchDisplayEnd();

}  // namespace desktop
