// The map screen over Porto (imported from the OpenStreetMap extract beside
// the project) in the desktop window, as a phone shows it: 320 x 568 points
// at screen scale 2, zoom 16 on the Ribeira, drawn by SDL's software
// renderer under a virtual X server the benchmark starts. The argument is
// the window's desktop pixels a point: 2, one desktop pixel a pixel; 1, a
// window of fewer pixels than the screen's (as a tablet's on a display too
// small for it), into which the tiles drawn at the screen's scale are
// shrunk. The left button is held and the pointer moves 2 points a step;
// each step the window handles the move, runs what the main loop has ready
// and draws the frame.
//   BM_DragWarmTiles  back and forth over 200 points whose tiles are drawn
//                     and kept: frames cost the snapshot and the texture.
//   BM_DragColdTiles  each iteration empties the tile layer and the tile
//                     cache (not timed), then drags 60 steps: every tile in
//                     sight is rendered again on the tile threads meanwhile.
// Counter fps: frames drawn per second of real time. Run it pinned to the
// cores to compare (taskset -c 0-7, taskset -c 0,1). Skipped, with the
// reason, without the extract or the virtual X server.
#include <memory>
#include <string>

#include <SDL.h>
#include <benchmark/benchmark.h>

#include "catalogue/lists/ORVMapsList.h"
#include "catalogue/model/ORVMap.h"
#include "common/MapScreenRoot.h"
#include "mapview/screen/ORVMapViewController.h"
#include "mapview/tiles/ORVTileCache.h"
#include "mapview/tiles/ORVTileCacheThread.h"
#include "places/ORVSearchThread.h"
#include "platform/base/Log.h"
#include "platform/base/RunLoop.h"
#include "platform/base/Status.h"
#include "platform/desktop/DesktopWindow.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/UITesting.h"
#include "shell/ORVLaunchOptions.h"
#include "support/PortoCity.h"
#include "support/XvfbServer.h"

namespace {

constexpr double kTimeoutSeconds = 300;
constexpr int kStepPoints = 2;

struct PortoWindow {
  PortoWindow() {
    base::setMinimumLogLevel(base::LogLevel::Error);
    error = portocity::portoUnavailable();
    if (!error.empty()) return;
    auto server = orvtest::XvfbServer::start(1200, 1400);
    if (!server) {
      error = server.error();
      return;
    }
    xvfb = std::move(*server);
    xvfb->useInThisProcess();
    base::RunLoop::bindMainToCurrentThread();
    ORVLaunchOptions options;
    options.scale = 2;
    options.idiom = "phone";
    if (const base::Status configured = portocity::configureScratchShell(scratch.path(), options);
        !configured) {
      error = configured.error();
      return;
    }
    if (const citygen::Status installed = portocity::installPorto(map); !installed.ok()) {
      error = installed.error();
      return;
    }
    map->setLastLatitude(41.1409);
    map->setLastLongitude(-8.6130);
    map->setLastZoom(16);
    ORVMapsList::saveCoords(*map);
    ORVMapsList::setActive(*map);
    thread = std::make_shared<ORVSearchThread>();
    thread->start();
    thread->setSearchMap(true);
    auto shown = orvtools::showMapScreen(thread);
    if (!shown) {
      error = shown.error();
      return;
    }
    root = *shown;
  }

  // The window at `scale` desktop pixels a point, opened anew when it shows
  // another; false (with the reason in `error`) when it cannot be opened.
  bool showAt(int scale) {
    if (!error.empty()) return false;
    if (window && windowScale == scale) return true;
    window.reset();
    auto opened = desktop::DesktopWindow::open({"Orvane", static_cast<double>(scale), true});
    if (!opened) {
      error = opened.error();
      return false;
    }
    window = std::move(*opened);
    windowScale = scale;
    settle();
    return true;
  }

  ~PortoWindow() {
    window.reset();
    root = {};
    if (thread) thread->stop();
    ORVTileCacheThread::resetSharedInstanceForTesting();
  }

  void settle() {
    ui::testing::waitForTiles(*root.window, kTimeoutSeconds);
    step();
  }

  // One move of the held pointer (or none), then the frame.
  void step() {
    window->wait(0);
    base::RunLoop::main().pump();
    window->drawIfChanged();
  }

  void push(Uint32 type, int x, int y) {
    SDL_Event e{};
    e.type = type;
    if (type == SDL_MOUSEMOTION) {
      e.motion.windowID = window->windowId();
      e.motion.x = x;
      e.motion.y = y;
    } else {
      e.button.windowID = window->windowId();
      e.button.button = SDL_BUTTON_LEFT;
      e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
      e.button.clicks = 1;
      e.button.x = x;
      e.button.y = y;
    }
    SDL_PushEvent(&e);
  }

  void emptyTiles() {
    if (auto cache = ORVTileCacheThread::sharedInstance()) cache->flushPendingWork();
    root.screen->resetTileLayerCache();
    ORVTileCache().cleanCacheForMap(*map);
  }

  portocity::Scratch scratch;
  std::string error;
  std::unique_ptr<orvtest::XvfbServer> xvfb;
  std::shared_ptr<ORVMap> map;
  std::shared_ptr<ORVSearchThread> thread;
  orvtools::MapScreenRoot root;
  std::unique_ptr<desktop::DesktopWindow> window;
  int windowScale = 0;
};

// Porto in a window at `scale` desktop pixels a point; `error` says why not.
PortoWindow& porto(int scale) {
  static PortoWindow p;
  p.showAt(scale);
  return p;
}

// A drag that starts in the middle of the map and swings 200 points to
// either side; returns the frames drawn.
struct Drag {
  explicit Drag(PortoWindow& p) : p(p) {
    p.push(SDL_MOUSEBUTTONDOWN, x * p.windowScale, y * p.windowScale);
    p.step();
  }
  ~Drag() {
    p.push(SDL_MOUSEBUTTONUP, x * p.windowScale, y * p.windowScale);
    p.step();
  }
  void move() {
    if (x >= 320 - 60 || x <= 60) direction = -direction;
    x += direction * kStepPoints;
    p.push(SDL_MOUSEMOTION, x * p.windowScale, y * p.windowScale);
    p.step();
  }

  PortoWindow& p;
  // Points of the window.
  int x = 160;
  int y = 300;
  int direction = 1;
};

// Each drag at the screen's scale (2) and at one pixel a point (a window
// smaller than the screen), timed by the clock for at least 3 s.
void atWindowScales(benchmark::internal::Benchmark* b) {
  b->ArgName("scale")->Arg(2)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
}

void BM_DragWarmTiles(benchmark::State& state) {
  PortoWindow& p = porto(static_cast<int>(state.range(0)));
  if (!p.error.empty()) {
    state.SkipWithError(p.error.c_str());
    return;
  }
  {
    // Every tile of the swing drawn once before timing.
    Drag warm(p);
    for (int i = 0; i < 200; ++i) {
      warm.move();
      if (i % 20 == 0) p.settle();
    }
  }
  p.settle();
  Drag drag(p);
  const auto before = p.window->frameCount();
  for (auto _ : state) drag.move();
  state.counters["fps"] = benchmark::Counter(static_cast<double>(p.window->frameCount() - before),
                                             benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DragWarmTiles)->Apply(atWindowScales);

void BM_DragColdTiles(benchmark::State& state) {
  PortoWindow& p = porto(static_cast<int>(state.range(0)));
  if (!p.error.empty()) {
    state.SkipWithError(p.error.c_str());
    return;
  }
  std::uint64_t frames = 0;
  for (auto _ : state) {
    state.PauseTiming();
    p.emptyTiles();
    Drag drag(p);
    const auto before = p.window->frameCount();
    state.ResumeTiming();
    for (int i = 0; i < 60; ++i) drag.move();
    frames += p.window->frameCount() - before;
    state.PauseTiming();
    p.settle();
    state.ResumeTiming();
  }
  state.counters["fps"] =
      benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DragColdTiles)->Apply(atWindowScales);

}  // namespace
