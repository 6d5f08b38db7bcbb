/*
 * Runs a program under test as a child process on a virtual X display and plays the user's part
 * through Xlib. BackgroundProgram spawns the process, collects its exit status and reads its log;
 * DesktopProgram adds a display connection, captures the window and sends it pointer and key
 * events. waitForWindow has to come first, as it stores the title by which later captures and
 * input look the window up again. startOrvane joins these steps and attaches the control channel.
 */
#include "support/DesktopProgram.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <nlohmann/json.hpp>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/base/Database.h"
#include "platform/base/Files.h"
#include "platform/gfx/Image.h"
#include "platform/gfx/ImageIO.h"
#include "support/BuildPaths.h"
#include "support/DesktopControl.h"
#include "support/ProgramRun.h"
#include "support/TempDir.h"
#include "support/XvfbServer.h"

// Xlib last: it defines macros (Status, Bool, None) that other headers name.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#undef Status

// POSIX leaves it to the program to declare this variable.
extern char** environ;

namespace orvtest {

namespace {

using Steady = std::chrono::steady_clock;

// How often a wait looks again at what it cannot be woken by (a process's
// end, a picture settling).
constexpr auto kPollInterval = std::chrono::milliseconds(20);

// Xlib's default handler ends the whole process on a protocol error. With this one, a window that
// vanishes between being found and being used only makes the call on it fail, which the callers
// see in its result.
int ignoreXErrors(Display*, XErrorEvent*) {
  return 0;
}

// Waits until the X connection has events (new windows, maps: the root's
// substructure is watched) or `limit` passes.
void waitForXEvents(Display* display, std::chrono::milliseconds limit) {
  XFlush(display);
  // Events may already sit in Xlib's own queue, where poll on the socket would not notice them, so
  // it sleeps only when that queue is empty.
  if (XPending(display) == 0) {
    pollfd p{ConnectionNumber(display), POLLIN, 0};
    poll(&p, 1, static_cast<int>(limit.count()));
  }
  // The events serve only as a wake-up and are thrown away. Left in the queue, they would make the
  // next wait return at once.
  while (XPending(display) > 0) {
    XEvent event;
    XNextEvent(display, &event);
  }
}

}  // namespace

// BackgroundProgram ------------------------------------------------------

BackgroundProgram::BackgroundProgram(
    const std::string& name, const std::vector<std::string>& arguments, const std::string& logPath,
    const std::vector<std::pair<std::string, std::string>>& environment)
    : logPath_(logPath) {
  prepareOrvaneStart(name, arguments);
  std::vector<std::string> argv{std::string(ORV_PROGRAM_DIR) + "/" + name};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  // These pointers lead into the strings of argv, which therefore must not change or go away
  // before the spawn. The closing null marks the end of the list.
  std::vector<char*> rawArgv;
  for (auto& a : argv) rawArgv.push_back(a.data());
  rawArgv.push_back(nullptr);

  // The child gets the test's own environment without the variables named in `environment`, then
  // those that have a value. An empty value thus removes a variable: {"WAYLAND_DISPLAY", ""} drops
  // the inherited entry and adds none.
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    const std::string key = entry.substr(0, entry.find('='));
    bool replaced = false;
    for (const auto& [k, v] : environment) replaced = replaced || k == key;
    if (!replaced) env.push_back(programEnvironmentEntry(entry));
  }
  for (const auto& [k, v] : environment) {
    if (!v.empty()) env.push_back(programEnvironmentEntry(k + "=" + v));
  }
  std::vector<char*> rawEnv;
  for (auto& e : env) rawEnv.push_back(e.data());
  rawEnv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The order matters: standard output is opened on the log first, then standard error is made a
  // copy of it, so both write to one file through one offset. A log from an earlier run is
  // emptied.
  posix_spawn_file_actions_addopen(&actions, 1, logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  pid_t pid = -1;
  // The result is an error number, with 0 for success. The pid is stored only on success, which is
  // how DesktopProgram::start recognises a failed spawn.
  if (posix_spawn(&pid, rawArgv[0], &actions, nullptr, rawArgv.data(), rawEnv.data()) == 0) {
    pid_ = pid;
  }
  posix_spawn_file_actions_destroy(&actions);
}

// running() first collects a child that has already ended, so the kill goes only to one still
// alive. The waitpid after it keeps the killed child from staying behind as a zombie.
BackgroundProgram::~BackgroundProgram() {
  if (running()) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
}

// Besides answering, this collects the child's status once it has ended. The system hands that
// status out only once, so it is kept in exited_ and status_ and later calls return early. Death
// by a signal is stored as -1.
bool BackgroundProgram::running() {
  if (pid_ <= 0 || exited_) return false;
  int status = 0;
  if (waitpid(pid_, &status, WNOHANG) == pid_) {
    exited_ = true;
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  return !exited_;
}

// The result -1 stands both for a program ended by a signal and for one still running when the
// time is up; running() tells them apart.
int BackgroundProgram::waitForExit(double seconds) {
  const auto end = deadlineIn(seconds);
  while (running() && Steady::now() < end) std::this_thread::sleep_for(kPollInterval);
  return exited_ ? status_ : -1;
}

// Once the child has been collected its pid may belong to another process, hence the check before
// sending.
void BackgroundProgram::signal(int number) {
  if (running()) kill(pid_, number);
}

// The symbolized text is kept and made again only when the raw log has changed, so repeated calls
// on a quiet program cost one file read each. A log that cannot be read counts as empty.
std::string BackgroundProgram::log() const {
  std::string read = base::files::readFile(logPath_).value_or("");
  if (read != lastRead_) {
    lastLog_ = symbolizedIfReported(read, logPath_ + ".symbolized");
    lastRead_ = std::move(read);
  }
  return lastLog_;
}

// X helpers --------------------------------------------------------------

_XDisplay* openDisplay(const std::string& display) {
  Display* d = XOpenDisplay(display.c_str());
  if (!d) return nullptr;
  // The handler applies to the whole process, not just to this connection.
  XSetErrorHandler(ignoreXErrors);
  // New and newly mapped top-level windows wake a waiter.
  XSelectInput(d, DefaultRootWindow(d), SubstructureNotifyMask);
  return d;
}

void closeDisplay(_XDisplay* display) {
  if (display) XCloseDisplay(display);
}

// Looks only at the direct children of the root, where a program's window sits when no window
// manager puts a frame around it. The title must match exactly. X lists the children from the
// bottom of the stack up, so of two windows with one title the lower is returned; 0 means none.
unsigned long findTopLevelWindow(_XDisplay* display, const std::string& title) {
  Window root = DefaultRootWindow(display);
  Window parent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  Window found = 0;
  if (!XQueryTree(display, root, &root, &parent, &children, &count)) return 0;
  for (unsigned i = 0; i < count && !found; ++i) {
    XWindowAttributes attributes;
    // A window not yet mapped is passed over, so one that is found can also be captured.
    if (!XGetWindowAttributes(display, children[i], &attributes) ||
        attributes.map_state != IsViewable) {
      continue;
    }
    char* name = nullptr;
    if (XFetchName(display, children[i], &name) && name) {
      if (title == name) found = children[i];
      XFree(name);
    }
  }
  if (children) XFree(children);
  return found;
}

// The picture is null when the window is 0, has gone, or cannot be read, for example because it is
// not viewable. Otherwise the caller owns the pixels, which no longer depend on the X image.
gfx::Image captureWindow(_XDisplay* display, unsigned long window) {
  XWindowAttributes attributes;
  if (!window || !XGetWindowAttributes(display, window, &attributes)) return {};
  XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(attributes.width),
                            static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
  if (!image) return {};
  // The virtual server's usual pixels (32-bit words in this machine's order,
  // red, green and blue from the top byte down) are already the images' own
  // form: their rows are copied as they stand, rather than read through one
  // XGetPixel call or one conversion a pixel, so that a benchmark's picture
  // ends closer to the moment it was asked for and a test comparing pictures
  // until they settle spends little on each.
  const std::size_t width = static_cast<std::size_t>(image->width);
  gfx::PixelVector pixels(width * static_cast<std::size_t>(image->height));
  const bool plainWords =
      image->bits_per_pixel == 32 && image->red_mask == 0xff0000 && image->green_mask == 0xff00 &&
      image->blue_mask == 0xff &&
      image->byte_order == (std::endian::native == std::endian::little ? LSBFirst : MSBFirst);
  // Rows in the X image may be padded, so the source advances by bytes_per_line while the target
  // rows are packed at width * 4 bytes. Only one of the two loops runs.
  for (int y = 0; plainWords && y < image->height; ++y) {
    std::memcpy(&pixels[static_cast<std::size_t>(y) * width],
                image->data + static_cast<std::size_t>(y) * image->bytes_per_line, width * 4);
  }
  // For other layouts XGetPixel takes care of the pixel size and byte order.
  for (int y = 0; !plainWords && y < image->height; ++y) {
    for (int x = 0; x < image->width; ++x) {
      const unsigned long p = XGetPixel(image, x, y);
      const auto r = static_cast<std::uint8_t>((p & image->red_mask) >> 16);
      const auto g = static_cast<std::uint8_t>((p & image->green_mask) >> 8);
      const auto b = static_cast<std::uint8_t>(p & image->blue_mask);
      pixels[static_cast<std::size_t>(y) * width + static_cast<std::size_t>(x)] =
          std::uint32_t{r} << 16 | std::uint32_t{g} << 8 | b;
    }
  }
  // The size is read out before XDestroyImage frees the structure that holds it.
  const int w = image->width;
  const int h = image->height;
  XDestroyImage(image);
  // Opaque: the top byte, which the server leaves unspecified, is set.
  return gfx::Image::adoptNativePixels(w, h, true, std::move(pixels));
}

// The message asks the program to close its window itself, so it can run its own shutdown and
// return an exit code, which killing it would prevent. With no event mask, X delivers it to the
// client that created the window.
void sendCloseRequest(_XDisplay* display, unsigned long window) {
  XEvent close{};
  close.xclient.type = ClientMessage;
  close.xclient.window = window;
  close.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  close.xclient.format = 32;
  close.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  close.xclient.data.l[1] = CurrentTime;
  XSendEvent(display, window, False, NoEventMask, &close);
  XFlush(display);
}

// DesktopProgram ---------------------------------------------------------

std::unique_ptr<DesktopProgram> DesktopProgram::start(
    const XvfbServer& server, const std::string& name, const std::vector<std::string>& arguments,
    const std::string& logPath, std::string* problem, const Environment& environment) {
  // The display is opened before the program is spawned, so a failure here leaves no process to
  // clean up.
  Display* display = openDisplay(server.display());
  if (!display) {
    if (problem) *problem = "cannot open the display " + server.display();
    return nullptr;
  }
  // The virtual display only, and SDL's software renderer (SDL reads its
  // settings from the environment too).
  Environment variables{{"DISPLAY", server.display()},
                        {"WAYLAND_DISPLAY", ""},
                        {"SDL_VIDEODRIVER", "x11"},
                        {"SDL_RENDER_DRIVER", "software"},
                        {"SDL_FRAMEBUFFER_ACCELERATION", "0"}};
  variables.insert(variables.end(), environment.begin(), environment.end());
  auto program = std::make_unique<BackgroundProgram>(name, arguments, logPath, variables);
  // Only a failed spawn counts as an error here. A program that started and has already ended
  // keeps a valid pid and is returned, so that its log can still be read; waitForWindow then gives
  // up on it.
  if (!program->running() && program->pid() <= 0) {
    closeDisplay(display);
    if (problem) *problem = "cannot start " + name;
    return nullptr;
  }
  // The new object takes over the connection and closes it in its destructor.
  return std::unique_ptr<DesktopProgram>(new DesktopProgram(display, std::move(program)));
}

// The program goes first, and is killed if it still runs; the connection is closed after it.
DesktopProgram::~DesktopProgram() {
  program_.reset();
  closeDisplay(display_);
}

// The title is remembered even when no window turns up. The window is looked for before the time
// is checked, so a wait of 0 seconds still looks once, and the wait ends early when the program
// does.
bool DesktopProgram::waitForWindow(const std::string& title, double seconds) {
  title_ = title;
  window_ = 0;
  const auto end = deadlineIn(seconds);
  for (;;) {
    window_ = findTopLevelWindow(display_, title);
    if (window_) return true;
    if (!program_->running() || Steady::now() >= end) return false;
    // Woken by a new or mapped window; looks at the program again meanwhile.
    waitForXEvents(display_, std::chrono::milliseconds(100));
  }
}

// Picks up a window that the program has made anew under the same title. When none is found the
// last known one stays, and before waitForWindow has set a title nothing happens.
void DesktopProgram::refreshWindow() {
  if (title_.empty()) return;
  if (const unsigned long again = findTopLevelWindow(display_, title_)) window_ = again;
}

gfx::Image DesktopProgram::capture() {
  refreshWindow();
  return captureWindow(display_, window_);
}

gfx::Image DesktopProgram::captureWhenSteady(double seconds, double interval, int minCaptures) {
  const auto end = deadlineIn(seconds);
  const auto step =
      std::chrono::duration_cast<Steady::duration>(std::chrono::duration<double>(interval));
  gfx::Image last;
  for (int i = 1;; ++i) {
    gfx::Image next = capture();
    if (i >= minCaptures && !next.isNull() && !last.isNull() && next.samePixels(last)) {
      return next;
    }
    last = std::move(next);
    // Gives up as soon as the next capture would fall after the deadline, instead of sleeping
    // first. A program that has ended also yields a null picture.
    if (Steady::now() + step > end || !program_->running()) return {};
    std::this_thread::sleep_for(step);
  }
}

namespace {

// A press or release of a pointer button at a point of the window.
void sendButton(Display* display, Window window, int type, unsigned button, int x, int y,
                unsigned state) {
  XEvent event{};
  event.xbutton.type = type;
  event.xbutton.display = display;
  event.xbutton.window = window;
  event.xbutton.root = DefaultRootWindow(display);
  event.xbutton.subwindow = 0;
  event.xbutton.time = CurrentTime;
  event.xbutton.x = x;
  event.xbutton.y = y;
  event.xbutton.same_screen = True;
  event.xbutton.button = button;
  // X reports the buttons held just before the event, so callers pass 0 for a press and the
  // button's own mask for its release.
  event.xbutton.state = state;
  XSendEvent(display, window, True, type == ButtonPress ? ButtonPressMask : ButtonReleaseMask,
             &event);
  // Returns only once the server has handled the event.
  XSync(display, False);
}

}  // namespace

void DesktopProgram::click(int x, int y) {
  refreshWindow();
  // The pointer really moves (SDL takes a button's position from the last
  // motion); the press and release go to the window.
  XWarpPointer(display_, 0, window_, 0, 0, 0, 0, x, y);
  XSync(display_, False);
  sendButton(display_, window_, ButtonPress, Button1, x, y, 0);
  sendButton(display_, window_, ButtonRelease, Button1, x, y, Button1Mask);
}

void DesktopProgram::wheel(int x, int y, int steps) {
  refreshWindow();
  XWarpPointer(display_, 0, window_, 0, 0, 0, 0, x, y);
  XSync(display_, False);
  // X reports a wheel notch as a click of button 4 (away from the user) or 5.
  const unsigned button = steps > 0 ? Button4 : Button5;
  const unsigned mask = steps > 0 ? Button4Mask : Button5Mask;
  // The sign gives the direction and the size the number of notches: -3 sends three clicks of
  // button 5. With 0 the pointer moves but nothing is clicked.
  for (int i = 0; i < std::abs(steps); ++i) {
    sendButton(display_, window_, ButtonPress, button, x, y, 0);
    sendButton(display_, window_, ButtonRelease, button, x, y, mask);
  }
}

// Two clicks sent back to back count as a double click. Waiting for a steady picture, at least
// three captures half a second apart, keeps one level's clicks from running into the next and lets
// the zoom finish. False means the picture did not settle in 30 seconds or the program ended.
bool DesktopProgram::zoomInWithDoubleClicks(int x, int y, int levels) {
  for (int i = 0; i < levels; ++i) {
    click(x, y);
    click(x, y);
    if (captureWhenSteady(30, 0.5, 3).isNull()) return false;
  }
  return true;
}

void DesktopProgram::drag(int x0, int y0, int x1, int y1) {
  refreshWindow();
  XWarpPointer(display_, 0, window_, 0, 0, 0, 0, x0, y0);
  XSync(display_, False);
  sendButton(display_, window_, ButtonPress, Button1, x0, y0, 0);
  // The pointer moves in steps of about ten pixels, as a hand would.
  const int steps = std::max(1, static_cast<int>(std::hypot(x1 - x0, y1 - y0) / 10));
  // From (100, 100) to (130, 140) is 50 pixels, so five steps, the first to (106, 108).
  // Multiplying before dividing makes the last step land exactly on the end point, and the minimum
  // of one step keeps the divisor from being 0 on a very short drag.
  for (int i = 1; i <= steps; ++i) {
    XWarpPointer(display_, 0, window_, 0, 0, 0, 0, x0 + (x1 - x0) * i / steps,
                 y0 + (y1 - y0) * i / steps);
    XSync(display_, False);
  }
  sendButton(display_, window_, ButtonRelease, Button1, x1, y1, Button1Mask);
}

namespace {

// Does not flush; sendKey synchronises once after its whole sequence.
void sendKeyEvent(Display* display, Window window, KeyCode code, int type, unsigned state) {
  XEvent event{};
  event.xkey.type = type;
  event.xkey.display = display;
  event.xkey.window = window;
  event.xkey.root = DefaultRootWindow(display);
  event.xkey.time = CurrentTime;
  event.xkey.same_screen = True;
  event.xkey.keycode = code;
  event.xkey.state = state;
  XSendEvent(display, window, True, type == KeyPress ? KeyPressMask : KeyReleaseMask, &event);
}

// A key press and release; Shift is held when the key symbol is the key's
// second one ("A", "!"). The modifier keys `modifiers` are pressed before
// and released after it (the program sees them as held, not just flagged).
void sendKey(Display* display, Window window, KeySym keysym,
             const std::vector<std::pair<KeySym, unsigned>>& modifiers = {}) {
  const KeyCode code = XKeysymToKeycode(display, keysym);
  // No key of the keyboard carries this symbol, so nothing is sent.
  if (code == 0) return;
  unsigned state = 0;
  int perCode = 0;
  if (KeySym* syms = XGetKeyboardMapping(display, code, 1, &perCode)) {
    // Entry 0 is the key's plain symbol and entry 1 the one with Shift. On a key with "a" and "A",
    // asking for "A" sets ShiftMask and asking for "a" leaves the state 0.
    if (perCode > 1 && syms[0] != keysym && syms[1] == keysym) state = ShiftMask;
    XFree(syms);
  }
  // Tracks the modifiers held so far, as each event carries the state from just before it. For
  // Control and Shift, the Control press carries 0, the Shift press ControlMask, the key both
  // masks, the Shift release both and the Control release ControlMask.
  unsigned held = 0;
  for (const auto& [sym, mask] : modifiers) {
    if (const KeyCode m = XKeysymToKeycode(display, sym)) {
      sendKeyEvent(display, window, m, KeyPress, held);
      held |= mask;
    }
  }
  sendKeyEvent(display, window, code, KeyPress, state | held);
  sendKeyEvent(display, window, code, KeyRelease, state | held);
  // Released in reverse order, the last one pressed first, so that the states mirror those of the
  // presses.
  for (auto it = modifiers.rbegin(); it != modifiers.rend(); ++it) {
    held &= ~it->second;
    if (const KeyCode m = XKeysymToKeycode(display, it->first)) {
      sendKeyEvent(display, window, m, KeyRelease, held | it->second);
    }
  }
  XSync(display, False);
}

}  // namespace

// Takes X key symbol names, such as "Return" or "q", with modifiers in front. A name X does not
// know sends nothing.
void DesktopProgram::pressKey(const std::string& keyName) {
  refreshWindow();
  std::vector<std::pair<KeySym, unsigned>> modifiers;
  std::string key = keyName;
  // "ctrl+q": the modifiers before the last "+" (a lone "+" is no key name).
  for (auto plus = key.find('+'); plus != std::string::npos && plus + 1 < key.size();
       plus = key.find('+')) {
    // Each round takes one modifier off the front: "ctrl+shift+z" becomes "shift+z", then "z". A
    // modifier other than these three is dropped and the key is still sent.
    const std::string name = key.substr(0, plus);
    key = key.substr(plus + 1);
    if (name == "ctrl") modifiers.emplace_back(XK_Control_L, ControlMask);
    if (name == "shift") modifiers.emplace_back(XK_Shift_L, ShiftMask);
    if (name == "alt") modifiers.emplace_back(XK_Alt_L, Mod1Mask);
  }
  const KeySym keysym = XStringToKeysym(key.c_str());
  if (keysym != NoSymbol) sendKey(display_, window_, keysym, modifiers);
}

void DesktopProgram::typeText(const std::string& text) {
  refreshWindow();
  for (const char c : text) {
    // Unsigned, so that bytes above 0x7f compare as large values. Each byte of a UTF-8 sequence is
    // then skipped, as are tabs and line breaks, which need pressKey.
    const auto u = static_cast<unsigned char>(c);
    // Printable ASCII characters are their own key symbols.
    if (u < 0x20 || u > 0x7e) continue;
    sendKey(display_, window_, u);
  }
}

// Only sends the request and returns at once; waitForExit tells when and how the program ended.
void DesktopProgram::close() {
  refreshWindow();
  if (window_) sendCloseRequest(display_, window_);
}

std::unique_ptr<DesktopProgram> startOrvane(const XvfbServer& server, const std::string& storage,
                                            const std::vector<std::string>& more,
                                            const std::string& logPath, std::string* problem) {
  std::vector<std::string> arguments = orvaneArguments(storage);
  arguments.insert(arguments.end(), more.begin(), more.end());
  // The socket lies beside the log, so programs with different logs get different control
  // channels.
  const std::string socket = logPath + ".sock";
  auto program = DesktopProgram::start(server, "orvane", arguments, logPath, problem,
                                       {{"ORVANE_TEST_CONTROL", socket}});
  if (!program) return nullptr;
  if (!program->waitForWindow("Orvane", 60)) {
    // The log is read here because returning null destroys the program object, which also stops
    // the process.
    if (problem) *problem = "no window titled Orvane: " + program->log();
    return nullptr;
  }
  std::string why;
  auto control = ControlChannel::connect(socket, 180, &why);
  if (!control) {
    if (problem) *problem = "no control channel: " + why + "\n" + program->log();
    return nullptr;
  }
  // Handed over only once connected, so a program returned from here has a working control().
  // Unlike the fixture's startProgram, this does not wait for the program to be idle.
  program->setControl(std::move(control));
  return program;
}

}  // namespace orvtest
