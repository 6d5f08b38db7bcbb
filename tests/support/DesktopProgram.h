#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <sys/types.h>

#include "platform/gfx/Image.h"
#include "support/DesktopControl.h"
#include "support/DesktopPictures.h"
#include "support/DesktopStorage.h"
#include "support/ProgramRun.h"

// Xlib's connection, kept out of this header (its macros clash with ours).
struct _XDisplay;

namespace orvtest {

class DesktopProgram;
class XvfbServer;

// Calls `condition` every 50 ms until it holds or `seconds` of real time
// pass: the program under test runs in its own process, on the real clock.
// True when it held.
template <typename Condition>
bool pollUntil(double seconds, Condition condition) {
  const auto start = std::chrono::steady_clock::now();
  while (!condition()) {
    if (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() > seconds)
      return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

// A program of this build started in the background, its standard output
// and errors into a log file; killed when the object goes if still running.
class BackgroundProgram {
 public:
  // Starts bin/`name` with `arguments` and, on top of this process's
  // environment, the variables of `environment` (an empty value unsets one).
  // running() is false when it could not start.
  BackgroundProgram(const std::string& name, const std::vector<std::string>& arguments,
                    const std::string& logPath,
                    const std::vector<std::pair<std::string, std::string>>& environment = {});
  ~BackgroundProgram();
  BackgroundProgram(const BackgroundProgram&) = delete;
  BackgroundProgram& operator=(const BackgroundProgram&) = delete;

  bool running();
  // The exit status once it ends within `seconds`; -1 on time-out, on a
  // signal or when it never started.
  int waitForExit(double seconds);
  // Sends a signal (while it runs).
  void signal(int number);
  pid_t pid() const { return pid_; }
  // What it wrote so far, with a sanitizer report in it symbolized (the
  // program is started without symbolizing, as runProgram starts one).
  std::string log() const;

 private:
  pid_t pid_ = -1;
  bool exited_ = false;
  int status_ = -1;
  std::string logPath_;
  // The last log read and what it gave, so that a log polled after a report
  // is not symbolized again at each read.
  mutable std::string lastRead_, lastLog_;
};

// X requests on windows of other clients. A window can go between two
// requests (its program ends or makes it again); such errors are answered by
// the requests' results, so opening a connection here also makes Xlib ignore
// protocol errors in this process.
//
// Opens a connection to `display` (":N"); null when it cannot.
_XDisplay* openDisplay(const std::string& display);
void closeDisplay(_XDisplay* display);
// The first mapped top-level window titled `title`, or 0.
unsigned long findTopLevelWindow(_XDisplay* display, const std::string& title);
// The window's pixels as the X server shows them; null when it is gone.
gfx::Image captureWindow(_XDisplay* display, unsigned long window);
// The window manager's close (WM_PROTOCOLS / WM_DELETE_WINDOW).
void sendCloseRequest(_XDisplay* display, unsigned long window);

// A program of this build with its window on a virtual X server: started on
// the server's display with SDL's software renderer (as on a machine
// without a GPU); its window looked up by title, clicked, typed into,
// captured and closed as a user and a window manager would. Time-outs bound
// every wait; none waits longer than needed. Main thread of the test.
class DesktopProgram {
 public:
  using Environment = std::vector<std::pair<std::string, std::string>>;
  // Starts bin/`name` with `arguments` and, on top of the display's, the
  // variables of `environment` (PATH with a test's own programs first);
  // its output goes to `logPath`. Null (with the reason in `problem`) when
  // the display cannot be opened or the program not started.
  static std::unique_ptr<DesktopProgram> start(const XvfbServer& server, const std::string& name,
                                               const std::vector<std::string>& arguments,
                                               const std::string& logPath,
                                               std::string* problem = nullptr,
                                               const Environment& environment = {});
  ~DesktopProgram();
  DesktopProgram(const DesktopProgram&) = delete;
  DesktopProgram& operator=(const DesktopProgram&) = delete;

  // Waits until a mapped top-level window titled `title` exists and makes
  // it the window of the calls below. False when the program ended first
  // or nothing came within `seconds`.
  bool waitForWindow(const std::string& title, double seconds = 60);
  unsigned long window() const { return window_; }

  // The window's pixels now (the window is looked up again by title: SDL
  // may make it again when it sets up its renderer).
  gfx::Image capture();
  // Captures every `interval` seconds until two captures in a row agree
  // (the picture has settled), at least `minCaptures` times; the last
  // capture, or null when nothing settled within `seconds`.
  gfx::Image captureWhenSteady(double seconds = 60, double interval = 0.5, int minCaptures = 2);

  // A left click (press and release of button 1) at a point of the window,
  // in window pixels: the pointer moves there first.
  void click(int x, int y);
  // Wheel steps at a point of the window (window pixels): up (away from
  // the user) for positive `steps`, down for negative.
  void wheel(int x, int y, int steps);
  // A left-button drag from one point of the window to another, in window
  // pixels, with the pointer moving in small steps between them.
  void drag(int x0, int y0, int x1, int y1);
  // Zooms the map in by `levels` with double clicks at a point of the
  // window, waiting after each for the picture to settle; false when it did
  // not settle.
  bool zoomInWithDoubleClicks(int x, int y, int levels);
  // A key press and release, by X key name ("Return", "Escape",
  // "BackSpace", "a", "plus"), after modifiers joined with "+" that are held
  // meanwhile: "ctrl+q", "shift+Left" ("ctrl", "shift", "alt").
  void pressKey(const std::string& keyName);
  // Types printable ASCII text, one key per character (with Shift where the
  // character needs it).
  void typeText(const std::string& text);

  // Closes the window as a window manager does.
  void close();
  // The exit status once the program ends within `seconds`, else -1.
  int waitForExit(double seconds = 60) { return program_->waitForExit(seconds); }
  bool running() { return program_->running(); }
  // Sends the program a signal (SIGINT as Ctrl+C in its terminal would).
  void signal(int number) { program_->signal(number); }
  std::string log() const { return program_->log(); }
  // The program's process id (to read what /proc says of it).
  pid_t pid() const { return program_->pid(); }
  _XDisplay* display() const { return display_; }
  // The program's control channel, once set (DesktopFixture connects it).
  ControlChannel& control() { return *control_; }
  bool hasControl() const { return control_ != nullptr; }
  void setControl(std::unique_ptr<ControlChannel> control) { control_ = std::move(control); }

 private:
  DesktopProgram(_XDisplay* display, std::unique_ptr<BackgroundProgram> program)
      : display_(display), program_(std::move(program)) {}
  void refreshWindow();

  _XDisplay* display_ = nullptr;
  std::unique_ptr<BackgroundProgram> program_;
  std::unique_ptr<ControlChannel> control_;
  std::string title_;
  unsigned long window_ = 0;
};

// orvane in a window of `server`: orvaneArguments(`storage`) and `more`, its
// log at `logPath`, once its window "Orvane" shows, with its control channel
// (a socket beside the log) connected. Null, with `problem` set, when it did
// not start, showed no window or opened no channel.
std::unique_ptr<DesktopProgram> startOrvane(const XvfbServer& server, const std::string& storage,
                                            const std::vector<std::string>& more,
                                            const std::string& logPath, std::string* problem);

}  // namespace orvtest
