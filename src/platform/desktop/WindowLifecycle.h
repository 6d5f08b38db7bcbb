#pragma once

#include <vector>

namespace desktop {

// What the desktop reports about the program's window.
enum class WindowEvent {
  Shown,        // mapped: the first time, or again after being hidden
  Hidden,       // unmapped (a window manager iconifies by unmapping)
  Minimized,    // iconified while still mapped (_NET_WM_STATE_HIDDEN)
  Restored,     // back from iconified
  FocusGained,  // keyboard focus came to the window
  FocusLost,    // keyboard focus went to another window
  Closed,       // the window manager's close, the session's end or its X server's
};

// What the application is told, in the order given.
enum class LifecycleTransition {
  Launch,  // launch with the program's launch options
  BecomeActive,
  ResignActive,
  EnterBackground,
  EnterForeground,
};

const char* windowEventName(WindowEvent event);
const char* lifecycleTransitionName(LifecycleTransition transition);

// Turns the window's events into the application's lifecycle, as a phone
// would see it: the first showing launches and activates; losing focus
// resigns and regaining it activates; hiding or iconifying resigns (when
// active) and goes to the background; showing again comes to the foreground
// and activates; closing resigns and goes to the background. Active needs no
// focus (a virtual X server has no window manager to give it).
//
// Events that change nothing (focus before the launch, a second hide, focus
// lost while in the background, anything after closing) give no transition,
// so the application never gets a transition into the state it is in. Pure;
// one thread.
class WindowLifecycle {
 public:
  enum class State { NotShown, Active, Inactive, Background, Closed };

  std::vector<LifecycleTransition> handle(WindowEvent event);
  State state() const { return state_; }

 private:
  State state_ = State::NotShown;
};

}  // namespace desktop
