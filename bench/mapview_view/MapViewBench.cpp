// The map view over Porto (imported from the OpenStreetMap extract beside
// the project) as a tablet shows it: 768 x 1024 points at screen scale 2,
// zoom 16, centred on the Ribeira. One iteration makes the map view, waits
// until its tiled layer has drawn every tile in sight on its threads, and
// composites the window into a snapshot.
//   BM_PortoViewFirstInProcess  the first frame of a new process: each
//                          iteration starts this program again on the
//                          storage Porto was imported into, with the tile
//                          cache emptied; the new process opens the map and
//                          times its first frame (nothing of the process has
//                          drawn before: glyphs, styles, renderers and heap
//                          are all cold). Process start-up and the opening
//                          of the map are not timed, nor the fonts and the
//                          tile bitmaps' pages orvane's start-up loads on a
//                          worker before its first frame
//                          (ORVStartupWarming), loaded here the same way
//                          first; counter warm_cpu_ms is their processor
//                          time. The view stays up after the frame (taking
//                          it down is not timed) and is redrawn three times
//                          in the same process as BM_PortoViewRedrawn
//                          redraws it:
//                          redrawn_ms and redrawn_cpu_ms are the median
//                          redraw, wall_ratio and cpu_ratio the median over
//                          the processes of first frame over redraw (the
//                          two taken under the same load of the machine).
//   BM_PortoViewColdCache  the tile cache emptied before each iteration:
//                          every tile is rendered by a new view's drawing
//                          threads, whose renderers start cold (the first
//                          frame after opening the map in a process that
//                          has drawn a map before)
//   BM_PortoViewRedrawn    one view kept; the tile cache emptied and the
//                          view's tiles dropped before each iteration: every
//                          tile is rendered again by the same drawing
//                          threads, whose renderers are warm. The two above
//                          over this one are how much dearer a cold frame is
//                          than the same frame drawn warm.
//   BM_PortoViewWarmCache  every tile in the tile cache: read and decoded
// Counters: the tiles in sight; "faults", the process's page faults an
// iteration (every thread's: the drawing threads' fresh memory shows here);
// "cpu_per_wall", the process's processor time over the wall time (how many
// cores the drawing kept busy); "cpu_ms", the process's processor time an
// iteration (every thread's; steadier than wall time on a busy machine).
//   BM_OneTileScrollMarkerLayout/14 and /17
//                          5,000 places spread over Porto, every second one
//                          pinned, in the map view's annotation manager, at
//                          zoom 14 and 17, with the column of tiles through
//                          the middle of the map first in sight: one
//                          iteration scrolls the map by one tile (right,
//                          then back left) and runs the layout pass that
//                          removes the markers of the column that left sight
//                          or places those of the column that came into it. Every tile query walks
//                          every annotation, and every marker lookup walks
//                          the markers on the map.
//                          Counters: markers on the map, tiles in sight.
// Skipped, with the reason, without the extract.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "catalogue/model/ORVMap.h"
#include "mapview/tiles/ORVMapTileDataSource.h"
#include "mapview/tiles/ORVTileCache.h"
#include "mapview/tiles/ORVTileCacheThread.h"
#include "mapview/view/ORVAnnotationManager.h"
#include "mapview/view/ORVMapTiledLayerView.h"
#include "mapview/view/ORVMapTiledScrollView.h"
#include "places/ORVMapObject.h"
#include "places/ORVPlaceAnnotationRecord.h"
#include "platform/base/Files.h"
#include "platform/base/Log.h"
#include "platform/base/RunLoop.h"
#include "platform/base/Status.h"
#include "platform/base/UserDefaults.h"
#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TiledLayer.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/WebPage.h"
#include "platform/ui/Window.h"
#include "renderer/renderer_entry.h"
#include "shell/ORVLaunchOptions.h"
#include "shell/ORVShellSetup.h"
#include "support/PortoCity.h"

namespace {

constexpr double kZoom = 16;
const device::Coordinate kRibeira{41.1409, -8.6130};
constexpr double kTimeoutSeconds = 300;

// Porto installed in a scratch storage directory, with a tile source over it.
// With a `root`, the storage of an earlier Porto (of another process) is
// opened instead: Porto is registered there, not imported again.
struct Porto {
  explicit Porto(const std::string& root = "") : root_(root) {
    base::setMinimumLogLevel(base::LogLevel::Error);
    error = portocity::portoUnavailable();
    if (!error.empty()) return;
    if (root.empty()) scratch.emplace();
    base::RunLoop::bindMainToCurrentThread();
    ORVLaunchOptions options;
    options.scale = 2;
    options.idiom = "tablet";
    if (const base::Status configured = portocity::configureScratchShell(path(), options);
        !configured) {
      error = configured.error();
      return;
    }
    ui::Application& app = ui::Application::sharedApplication();
    app.setScreenScale(2);
    app.setUserInterfaceIdiom(ui::UserInterfaceIdiom::Pad);
    app.setStatusBarHidden(true);

    const citygen::Status installed =
        root.empty() ? portocity::installPorto(map) : portocity::registerPorto(map);
    if (!installed.ok()) {
      error = installed.error();
      return;
    }
    source = std::make_shared<ORVMapTileDataSource>();
    source->setMapCordinateTopLeftBottomRightMinResolutionMaxResolution(
        map->coordinateTL(), map->coordinateBR(), 10, 18);
  }

  ~Porto() {
    source.reset();
    ORVTileCacheThread::resetSharedInstanceForTesting();
  }

  const std::string& path() const { return scratch ? scratch->path() : root_; }

  // A view on screen: its window, the view, and the tiles in sight (0 when
  // they were not all drawn in time).
  struct Shown {
    std::shared_ptr<ui::Window> window;
    std::shared_ptr<ORVMapTiledScrollView> view;
    std::size_t tiles = 0;
  };

  // One whole view: made, every tile in sight drawn, composited; kept.
  Shown show() {
    const ui::Rect screen = ui::Screen::mainScreen().bounds();
    Shown shown;
    shown.window = std::make_shared<ui::Window>(screen);
    auto root = std::make_shared<ui::ViewController>();
    shown.window->setRootViewController(root);
    shown.window->makeKeyAndVisible();
    shown.view = ORVMapTiledScrollView::create(screen, 0, source, {}, false, false);
    root->view()->addSubview(shown.view);
    shown.view->setZoom(kZoom);
    shown.view->setCenterCoordinate(kRibeira);
    shown.window->layoutIfNeeded();
    ui::TiledLayer& layer = *shown.view->mapView()->tiledLayer();
    if (!layer.waitUntilTilesInSightDrawn(kTimeoutSeconds)) return shown;
    shown.tiles = layer.tilesInSight().size();
    benchmark::DoNotOptimize(shown.window->snapshot());
    return shown;
  }

  // One whole view, made and shown as show() does, then taken down. The
  // number of tiles in sight, or 0 when they were not all drawn in time.
  std::size_t showView() { return show().tiles; }

  // The tiles of a view shown dropped (redraw() draws them again).
  void dropTiles(const Shown& shown) {
    emptyTileCache();
    shown.view->mapView()->tiledLayer()->clearContents();
  }

  // The tiles of a view shown after dropTiles(): drawn again by its drawing
  // threads, and the window composited. False when they were not all drawn
  // in time.
  bool redraw(const Shown& shown) {
    ui::TiledLayer& layer = *shown.view->mapView()->tiledLayer();
    if (!layer.waitUntilTilesInSightDrawn(kTimeoutSeconds)) return false;
    benchmark::DoNotOptimize(shown.window->snapshot());
    return true;
  }

  // Writes what waits for the cache thread, then forgets every cached tile.
  void emptyTileCache() {
    if (auto thread = ORVTileCacheThread::sharedInstance()) thread->flushPendingWork();
    source->tilecache().cleanCacheForMap(*map);
  }

  std::optional<portocity::Scratch> scratch;
  std::string root_;
  std::string error;
  std::shared_ptr<ORVMap> map;
  std::shared_ptr<ORVMapTileDataSource> source;
};

Porto& porto() {
  static Porto p;
  return p;
}

// The page faults (minor and major) of the whole process so far.
double pageFaults() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_minflt + usage.ru_majflt);
}

// The processor time of every thread of the process so far, seconds.
double processSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
  };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

double wallSeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// What the first frame of a process cost it.
struct FirstFrame {
  double wall = 0;
  double cpu = 0;
  double faults = 0;
  std::size_t tiles = 0;
  double warmCpu = 0;  // the start-up's font loading
  // The same view redrawn afterwards in the same process (the median of
  // kRedrawsInProcess), as BM_PortoViewRedrawn redraws it.
  double redrawnWall = 0;
  double redrawnCpu = 0;
};

constexpr int kRedrawsInProcess = 3;

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

constexpr const char* kFirstFrameOption = "--first-frame-in-process";

// In the new process: opens Porto in the storage under `root`, draws the
// first frame and writes what it cost to standard output. The exit status.
int firstFrameInThisProcess(const std::string& root) {
  Porto p(root);
  if (!p.error.empty()) {
    std::fprintf(stderr, "%s\n", p.error.c_str());
    return 1;
  }
  FirstFrame frame;
  // What orvane's start-up loads on its worker (ORVStartupWarming), ended
  // before the frame as it is in the program, whose first frame comes
  // seconds after its start.
  const double warmBefore = processSeconds();
  std::thread([] {
    renderer_warmLabelFonts();
    const ui::Rect screen = ui::Screen::mainScreen().bounds();
    ORVMapTileDataSource::prepareTileBitmaps(2, screen.width * 2, screen.height * 2);
    ui::warmPageFonts(2);
  }).join();
  frame.warmCpu = processSeconds() - warmBefore;
  const double faultsBefore = pageFaults();
  const double cpuBefore = processSeconds();
  const double wallBefore = wallSeconds();
  const Porto::Shown shown = p.show();
  frame.wall = wallSeconds() - wallBefore;
  frame.cpu = processSeconds() - cpuBefore;
  frame.faults = pageFaults() - faultsBefore;
  if (shown.tiles == 0) return 1;
  frame.tiles = shown.tiles;
  // The frame drawn warm in the same process, so that the two compare under
  // the same load of the machine.
  std::vector<double> walls;
  std::vector<double> cpus;
  for (int i = 0; i < kRedrawsInProcess; ++i) {
    p.dropTiles(shown);
    const double cpu = processSeconds();
    const double wall = wallSeconds();
    if (!p.redraw(shown)) return 1;
    walls.push_back(wallSeconds() - wall);
    cpus.push_back(processSeconds() - cpu);
  }
  frame.redrawnWall = median(walls);
  frame.redrawnCpu = median(cpus);
  std::printf("%.9f %.9f %.0f %zu %.9f %.9f %.9f\n", frame.wall, frame.cpu, frame.faults,
              frame.tiles, frame.warmCpu, frame.redrawnWall, frame.redrawnCpu);
  return 0;
}

// Starts this program again on Porto's storage and reads what its first
// frame cost; nothing when it failed.
std::optional<FirstFrame> firstFrameInNewProcess(const std::string& root) {
  int out[2];
  if (pipe(out) != 0) return std::nullopt;
  std::string self = "/proc/self/exe";
  std::string option = kFirstFrameOption;
  std::string where = root;
  char* argv[] = {self.data(), option.data(), where.data(), nullptr};
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], STDOUT_FILENO);
    close(out[0]);
    close(out[1]);
    execv(argv[0], argv);
    _exit(127);
  }
  close(out[1]);
  std::string text;
  if (pid > 0) {
    char buffer[256];
    ssize_t n = 0;
    while ((n = read(out[0], buffer, sizeof buffer)) != 0) {
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) break;
      text.append(buffer, static_cast<std::size_t>(n));
    }
  }
  close(out[0]);
  if (pid < 0) return std::nullopt;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return std::nullopt;
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  FirstFrame frame;
  if (std::sscanf(text.c_str(), "%lf %lf %lf %zu %lf %lf %lf", &frame.wall, &frame.cpu,
                  &frame.faults, &frame.tiles, &frame.warmCpu, &frame.redrawnWall,
                  &frame.redrawnCpu) != 7) {
    return std::nullopt;
  }
  return frame;
}

void BM_PortoViewFirstInProcess(benchmark::State& state) {
  Porto& p = porto();
  if (!p.error.empty()) {
    state.SkipWithError(p.error.c_str());
    return;
  }
  FirstFrame total;
  std::size_t tiles = 0;
  std::vector<double> cpuRatios;
  std::vector<double> wallRatios;
  for (auto _ : state) {
    p.emptyTileCache();
    const std::optional<FirstFrame> frame = firstFrameInNewProcess(p.path());
    if (!frame) {
      state.SkipWithError("the new process drew no first frame");
      return;
    }
    state.SetIterationTime(frame->wall);
    total.wall += frame->wall;
    total.cpu += frame->cpu;
    total.faults += frame->faults;
    total.warmCpu += frame->warmCpu;
    total.redrawnWall += frame->redrawnWall;
    total.redrawnCpu += frame->redrawnCpu;
    cpuRatios.push_back(frame->cpu / frame->redrawnCpu);
    wallRatios.push_back(frame->wall / frame->redrawnWall);
    tiles = frame->tiles;
  }
  state.counters["tiles"] = static_cast<double>(tiles);
  state.counters["faults"] = benchmark::Counter(total.faults, benchmark::Counter::kAvgIterations);
  state.counters["cpu_per_wall"] = total.wall > 0 ? total.cpu / total.wall : 0;
  state.counters["cpu_ms"] =
      benchmark::Counter(total.cpu * 1000, benchmark::Counter::kAvgIterations);
  state.counters["warm_cpu_ms"] =
      benchmark::Counter(total.warmCpu * 1000, benchmark::Counter::kAvgIterations);
  state.counters["redrawn_ms"] =
      benchmark::Counter(total.redrawnWall * 1000, benchmark::Counter::kAvgIterations);
  state.counters["redrawn_cpu_ms"] =
      benchmark::Counter(total.redrawnCpu * 1000, benchmark::Counter::kAvgIterations);
  if (!cpuRatios.empty()) {
    state.counters["cpu_ratio"] = median(cpuRatios);
    state.counters["wall_ratio"] = median(wallRatios);
  }
}
BENCHMARK(BM_PortoViewFirstInProcess)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(8);

void BM_PortoViewColdCache(benchmark::State& state) {
  Porto& p = porto();
  if (!p.error.empty()) {
    state.SkipWithError(p.error.c_str());
    return;
  }
  // One frame first, untimed: what is timed is new drawing threads in a
  // process that has drawn (a new process is BM_PortoViewFirstInProcess).
  p.emptyTileCache();
  if (p.showView() == 0) {
    state.SkipWithError("the tiles in sight were not drawn");
    return;
  }
  std::size_t tiles = 0;
  double faults = 0;
  double cpu = 0;
  double wall = 0;
  for (auto _ : state) {
    state.PauseTiming();
    p.emptyTileCache();
    const double before = pageFaults();
    const double cpuBefore = processSeconds();
    const double wallBefore = wallSeconds();
    state.ResumeTiming();
    tiles = p.showView();
    cpu += processSeconds() - cpuBefore;
    wall += wallSeconds() - wallBefore;
    faults += pageFaults() - before;
    if (tiles == 0) {
      state.SkipWithError("the tiles in sight were not drawn");
      return;
    }
  }
  state.counters["tiles"] = static_cast<double>(tiles);
  state.counters["faults"] = benchmark::Counter(faults, benchmark::Counter::kAvgIterations);
  state.counters["cpu_per_wall"] = wall > 0 ? cpu / wall : 0;
  state.counters["cpu_ms"] = benchmark::Counter(cpu * 1000, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_PortoViewColdCache)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

void BM_PortoViewRedrawn(benchmark::State& state) {
  Porto& p = porto();
  if (!p.error.empty()) {
    state.SkipWithError(p.error.c_str());
    return;
  }
  const ui::Rect screen = ui::Screen::mainScreen().bounds();
  auto window = std::make_shared<ui::Window>(screen);
  auto root = std::make_shared<ui::ViewController>();
  window->setRootViewController(root);
  window->makeKeyAndVisible();
  auto view = ORVMapTiledScrollView::create(screen, 0, p.source, {}, false, false);
  root->view()->addSubview(view);
  view->setZoom(kZoom);
  view->setCenterCoordinate(kRibeira);
  window->layoutIfNeeded();
  ui::TiledLayer& layer = *view->mapView()->tiledLayer();
  // The first frame warms the drawing threads' renderers.
  p.emptyTileCache();
  if (!layer.waitUntilTilesInSightDrawn(kTimeoutSeconds)) {
    state.SkipWithError("the tiles in sight were not drawn");
    return;
  }
  double faults = 0;
  double cpu = 0;
  double wall = 0;
  for (auto _ : state) {
    state.PauseTiming();
    p.emptyTileCache();
    layer.clearContents();
    const double before = pageFaults();
    const double cpuBefore = processSeconds();
    const double wallBefore = wallSeconds();
    state.ResumeTiming();
    if (!layer.waitUntilTilesInSightDrawn(kTimeoutSeconds)) {
      state.SkipWithError("the tiles in sight were not drawn");
      return;
    }
    benchmark::DoNotOptimize(window->snapshot());
    cpu += processSeconds() - cpuBefore;
    wall += wallSeconds() - wallBefore;
    faults += pageFaults() - before;
  }
  state.counters["tiles"] = static_cast<double>(layer.tilesInSight().size());
  state.counters["faults"] = benchmark::Counter(faults, benchmark::Counter::kAvgIterations);
  state.counters["cpu_per_wall"] = wall > 0 ? cpu / wall : 0;
  state.counters["cpu_ms"] = benchmark::Counter(cpu * 1000, benchmark::Counter::kAvgIterations);
  view->removeFromSuperview();
}
BENCHMARK(BM_PortoViewRedrawn)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

void BM_PortoViewWarmCache(benchmark::State& state) {
  Porto& p = porto();
  if (!p.error.empty()) {
    state.SkipWithError(p.error.c_str());
    return;
  }
  p.emptyTileCache();
  if (p.showView() == 0) {
    state.SkipWithError("the tiles in sight were not drawn");
    return;
  }
  if (auto thread = ORVTileCacheThread::sharedInstance()) thread->flushPendingWork();
  std::size_t tiles = 0;
  const double before = pageFaults();
  const double cpuBefore = processSeconds();
  const double wallBefore = wallSeconds();
  for (auto _ : state) {
    tiles = p.showView();
    if (tiles == 0) {
      state.SkipWithError("the tiles in sight were not drawn");
      return;
    }
  }
  const double cpu = processSeconds() - cpuBefore;
  const double wall = wallSeconds() - wallBefore;
  state.counters["tiles"] = static_cast<double>(tiles);
  state.counters["faults"] =
      benchmark::Counter(pageFaults() - before, benchmark::Counter::kAvgIterations);
  state.counters["cpu_per_wall"] = wall > 0 ? cpu / wall : 0;
  state.counters["cpu_ms"] = benchmark::Counter(cpu * 1000, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_PortoViewWarmCache)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

// The user's record of a place, as the saved-places store would keep it.
class PinRecord : public ORVPlaceAnnotationRecord {
 public:
  explicit PinRecord(bool pinned) : pinned_(pinned) {}
  std::optional<bool> pinned() const override { return pinned_; }
  void setPinned(std::optional<bool> pinned) override { pinned_ = pinned; }
  void setBookmarked(bool) override {}
  std::int32_t currentState() const override { return kStateInSync; }
  void setCurrentState(std::int32_t) override {}
  void setPersisted(bool) override {}

 private:
  std::optional<bool> pinned_;
};

// A place of the map with its pin colour.
class BenchPlace : public ORVMapObject {
 public:
  using ORVMapObject::ORVMapObject;
  std::optional<ORVColor> color() override { return ORVColor{0.2, 0.5, 0.9, 1}; }
};

void BM_OneTileScrollMarkerLayout(benchmark::State& state) {
  Porto& p = porto();
  if (!p.error.empty()) {
    state.SkipWithError(p.error.c_str());
    return;
  }
  // 5,000 places spread over the map, the same ones every run.
  std::mt19937 random(30);
  const device::Coordinate tl = p.map->coordinateTL();
  const device::Coordinate br = p.map->coordinateBR();
  std::uniform_real_distribution<double> latitude(br.latitude, tl.latitude);
  std::uniform_real_distribution<double> longitude(tl.longitude, br.longitude);
  std::vector<std::shared_ptr<ORVAnnotation>> places;
  for (int i = 0; i < 5000; ++i) {
    auto place =
        std::make_shared<BenchPlace>("place", "place", latitude(random), longitude(random));
    place->setOrvaneId(i + 1);
    place->setMapObjectAnnotation(std::make_shared<PinRecord>(i % 2 == 0));
    places.push_back(place);
  }

  const ui::Rect screen = ui::Screen::mainScreen().bounds();
  auto window = std::make_shared<ui::Window>(screen);
  auto root = std::make_shared<ui::ViewController>();
  window->setRootViewController(root);
  window->makeKeyAndVisible();
  auto view = ORVMapTiledScrollView::create(screen, 0, p.source, {}, false, false);
  root->view()->addSubview(view);
  view->setAnnotationManager(std::make_shared<ORVAnnotationManager>());
  view->setZoom(static_cast<double>(state.range(0)));
  // The column of tiles through the middle of the map is the first in
  // sight: the first scroll takes it out of sight, the next brings it back.
  const device::Coordinate middle{(tl.latitude + br.latitude) / 2,
                                  (tl.longitude + br.longitude) / 2};
  view->setCenterCoordinate(middle);
  const double tile = view->scaleNormalizedByResolution() * ORVTileGrid::kTileSide;
  const double column = std::floor(view->pointForCoordinate(middle).x / tile) * tile;
  view->setContentOffset({column, view->contentOffset().y});
  view->addAnnotations(places);
  window->layoutIfNeeded();
  double direction = 1;
  for (auto _ : state) {
    const ui::Point offset = view->contentOffset();
    view->setContentOffset({offset.x + direction * tile, offset.y});
    view->layoutIfNeeded();
    direction = -direction;
  }
  std::size_t markers = 0;
  for (const auto& sub : view->subviews()) markers += sub == view->mapView() ? 0 : 1;
  state.counters["markers"] = static_cast<double>(markers);
  state.counters["tiles"] =
      static_cast<double>((view->lastVisibleRow() - view->firstVisibleRow() + 1) *
                          (view->lastVisibleColumn() - view->firstVisibleColumn() + 1));
  view->removeFromSuperview();
}
BENCHMARK(BM_OneTileScrollMarkerLayout)->Arg(14)->Arg(17)->Unit(benchmark::kMillisecond);

}  // namespace

// The benchmarks, or one first frame when started by
// BM_PortoViewFirstInProcess.
int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == kFirstFrameOption) {
    return firstFrameInThisProcess(argv[2]);
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
