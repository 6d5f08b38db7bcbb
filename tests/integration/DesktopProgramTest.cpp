// The program on a desktop: under a virtual X server that the test starts,
// `orvane` over an installed town opens its window with the map screen; the
// screenshot is kept; closing the window (as a window manager asks) ends the
// program cleanly, with the tiles it drew written to its tile cache.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "mapview/TileTestCity.h"
#include "platform/base/Database.h"
#include "platform/base/Files.h"
#include "platform/gfx/Image.h"
#include "platform/gfx/ImageIO.h"
#include "support/ProgramRun.h"
#include "support/TempDir.h"
#include "support/XvfbServer.h"

// Xlib last: it defines macros (Status, Bool, None) that other headers name.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#undef Status

namespace {

std::string resources() {
  return std::string(ORV_BUILD_DIR) + "/share/orvane";
}

tiletest::TestMap town() {
  return {101, "north_town", {60.190, 24.910}, {60.150, 24.990}, 44};
}

// A program of the build started in the background, killed if still running
// when the object goes.
class Background {
 public:
  Background(const std::string& name, const std::vector<std::string>& arguments,
             const std::string& logPath) {
    const std::string path = std::string(ORV_PROGRAM_DIR) + "/" + name;
    std::vector<std::string> all{path};
    all.insert(all.end(), arguments.begin(), arguments.end());
    pid_ = fork();
    if (pid_ == 0) {
      const int log = open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (log >= 0) {
        dup2(log, 1);
        dup2(log, 2);
      }
      std::vector<char*> argv;
      for (auto& a : all) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(path.c_str(), argv.data());
      _exit(127);
    }
  }
  ~Background() {
    if (pid_ > 0 && !exited_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  // The exit status once it ends within `seconds`; -1 on time-out or signal.
  int waitForExit(double seconds) {
    const auto end = std::chrono::steady_clock::now() +
                     std::chrono::milliseconds(static_cast<int>(seconds * 1000));
    while (std::chrono::steady_clock::now() < end) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        exited_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return -1;
  }
  bool running() {
    if (exited_) return false;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) exited_ = true;
    return !exited_;
  }

 private:
  pid_t pid_ = -1;
  bool exited_ = false;
};

// A window can go between two requests (the program ends or makes it
// again); such errors are answered by the requests' results, not by exiting.
int ignoreXErrors(Display*, XErrorEvent*) {
  return 0;
}

// The first top-level window with this name, or 0.
Window findWindow(Display* display, const std::string& name) {
  Window root = DefaultRootWindow(display);
  Window parent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  Window found = 0;
  if (!XQueryTree(display, root, &root, &parent, &children, &count)) return 0;
  for (unsigned i = 0; i < count && !found; ++i) {
    char* title = nullptr;
    if (XFetchName(display, children[i], &title) && title) {
      if (name == title) found = children[i];
      XFree(title);
    }
  }
  if (children) XFree(children);
  return found;
}

// The window's pixels as the X server shows them.
gfx::Image capture(Display* display, Window window) {
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display, window, &attributes)) return {};
  XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(attributes.width),
                            static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
  if (!image) return {};
  std::vector<std::uint8_t> rgbx(static_cast<std::size_t>(image->width) * image->height * 4);
  for (int y = 0; y < image->height; ++y) {
    for (int x = 0; x < image->width; ++x) {
      const unsigned long p = XGetPixel(image, x, y);
      std::uint8_t* out = &rgbx[(static_cast<std::size_t>(y) * image->width + x) * 4];
      out[0] = static_cast<std::uint8_t>((p & image->red_mask) >> 16);
      out[1] = static_cast<std::uint8_t>((p & image->green_mask) >> 8);
      out[2] = static_cast<std::uint8_t>(p & image->blue_mask);
      out[3] = 255;
    }
  }
  const int w = image->width;
  const int h = image->height;
  XDestroyImage(image);
  return gfx::Image::fromPixels(w, h, w * 4, gfx::PixelLayout::RGBX, rgbx.data());
}

TEST(DesktopProgram, OrvaneShowsTheMapScreenInAWindowAndEndsCleanlyWhenItIsClosed) {
  auto server = orvtest::XvfbServer::start(1400, 1400);
  ASSERT_TRUE(server) << "the test needs a virtual X server: " << server.error();
  orvtest::TempDir dir;
  const std::string storage = dir.file("storage");
  const std::string maps = storage + "/Documents";
  ASSERT_TRUE(base::files::createDirectories(maps));
  ASSERT_TRUE(tiletest::writeMapFiles(maps, town()).ok());
  ASSERT_TRUE(tiletest::writeStyle(maps).ok());
  const std::vector<std::string> common{"--storage", storage, "--resources", resources()};
  std::vector<std::string> install = common;
  install.insert(install.end(), {"--headless", "--install", "north_town.orvdb", "--map-id", "101",
                                 "--map-name", "North Town", "--country", "FI"});
  const orvtest::ToolRun installed = orvtest::runProgram("orvane", install, dir.file("install.log"),
                                                         orvtest::Captured::OutputAndErrors);
  ASSERT_EQ(installed.exitStatus, 0) << installed.output;

  // The window, on the virtual display only.
  setenv("DISPLAY", (*server)->display().c_str(), 1);
  unsetenv("WAYLAND_DISPLAY");
  Display* display = XOpenDisplay((*server)->display().c_str());
  ASSERT_NE(display, nullptr);
  XSetErrorHandler(ignoreXErrors);
  // SDL's software renderer, as on a machine without a GPU (SDL reads its
  // settings from the environment too).
  setenv("SDL_RENDER_DRIVER", "software", 1);
  setenv("SDL_FRAMEBUFFER_ACCELERATION", "0", 1);
  Background program("orvane", common, dir.file("orvane.log"));
  unsetenv("DISPLAY");
  unsetenv("SDL_RENDER_DRIVER");
  unsetenv("SDL_FRAMEBUFFER_ACCELERATION");
  Window window = 0;
  for (int i = 0; i < 600 && !window && program.running(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    window = findWindow(display, "Orvane");
  }
  ASSERT_NE(window, 0u) << "no window titled Orvane: "
                        << base::files::readFile(dir.file("orvane.log")).value_or("");

  // Once every tile is in, the picture stops changing. (SDL may make the
  // window again when it sets up its renderer: it is looked up each time.)
  gfx::Image shot;
  for (int i = 0; i < 120; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    if (const Window again = findWindow(display, "Orvane")) window = again;
    gfx::Image next = capture(display, window);
    if (i >= 4 && !shot.isNull() && next.samePixels(shot)) break;
    shot = next;
  }
  ASSERT_FALSE(shot.isNull());
  EXPECT_EQ(shot.width(), 640);
  EXPECT_EQ(shot.height(), 1136);
  gfx::writePngFile(shot, orvtest::outputDirectory("desktop") + "/orvane-window.png");
  // The red navigation bar under the status bar, and the map below it.
  const gfx::Rgba8 bar = shot.pixel(10, 60);
  EXPECT_GT(bar.r, 200);
  EXPECT_LT(bar.g, 120);
  const gfx::Rgba8 land = shot.pixel(320, 600);
  EXPECT_FALSE(land.r > 200 && land.g < 120) << "no map below the bar";

  // The window manager's close: the program stops its loop and ends.
  XEvent close{};
  close.xclient.type = ClientMessage;
  close.xclient.window = window;
  close.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  close.xclient.format = 32;
  close.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  close.xclient.data.l[1] = CurrentTime;
  XSendEvent(display, window, False, NoEventMask, &close);
  XFlush(display);
  const int status = program.waitForExit(60);
  XCloseDisplay(display);
  const std::string log = base::files::readFile(dir.file("orvane.log")).value_or("");
  EXPECT_EQ(status, 0) << log;
  EXPECT_EQ(log.find("error"), std::string::npos) << log;
  // The tiles drawn for the window are in the tile cache.
  std::int64_t tiles = 0;
  for (const char* name : {"lowCache54.sqlite", "highCache54.sqlite"}) {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(storage)) {
      if (entry.path().filename() != name) continue;
      base::Database db;
      ASSERT_TRUE(db.open(entry.path().string(), base::OpenMode::ReadOnly));
      auto rows = db.query("SELECT count(*) AS n FROM TILES");
      if (rows.next()) tiles += rows.int64Value("n");
    }
  }
  EXPECT_GT(tiles, 0) << "no tile was written to the tile cache";
}

}  // namespace
