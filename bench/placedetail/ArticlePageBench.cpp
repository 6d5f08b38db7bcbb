// A generated encyclopedia article of about 1 MB (tests/support/ArticlePage.h:
// as heavy as a real one: 238 sections and contents entries, an 80-row
// infobox with tables in it, 40 tables, navigation boxes of tables in tables,
// 8,000 links, 200 pictures half beside the page and half on an in-process
// HTTP server, 700 references, a 300 KB style sheet) opened by the web view 320 pt wide (a
// phone), against the floor of the same text drawn by gfx as plain runs.
// Times are processor time of the whole process (every thread) unless
// named wall; each case states its goal beside the figure (goal_*).
//   BM_OpenArticle    the page opened from its file in a new web view, the
//                     main run loop pumped as the program does:
//                     first_screen_ms  load call to the first draw of the
//                                      visible part (of the page's first
//                                      part, for a long page, or at the
//                                      finish callback)
//                     whole_layout_ms  load call to the last change of the
//                                      page's size (pictures included; the
//                                      first screen when it never changes);
//                                      whole_layout_wall_ms the same in
//                                      elapsed time
//                     finish_ms        load call to the finish callback (the
//                                      whole page's text laid out and shown)
//                     settled_ms       load call to the last main-loop task,
//                                      once none comes for a second
//                     longest_task_ms  the longest main-loop task meanwhile
//                                      (wall; _cpu_ms: its thread's time)
//                     content_width_pt, page_scale, picture_requests (remote
//                     pictures asked of the server), parses and layouts
//                     (of the page, the open through its settling)
//   BM_Floor          every text run of the page measured and drawn once by
//                     gfx (floor_ms); x_floor: first_screen_ms / floor_ms
//                     when BM_OpenArticle ran before it
//   BM_PeakMemory     the high-water resident set of a fresh process (this
//                     program run again with --article-page-open) that opens
//                     the page and draws it (its VmHWM); baseline_mb the
//                     same process set up without opening it
//   BM_PagePicture/W/H
//                     a W x H JPEG fetched for a page and decoded for a
//                     phone's screen (at most 1136 pixels wide), as the web
//                     view's fetch threads do: the page's 1600 x 400
//                     panorama and a 12-megapixel camera photo
//   BM_FirstArticleAfterStart
//                     the page opened by a fresh process (as BM_PeakMemory's)
//                     that opened nothing before: first_screen_ms and
//                     whole_layout_ms as BM_OpenArticle's, the median of
//                     three processes (first_screen_max_ms their highest).
//                     The fonts orvane's start-up loads on a worker
//                     (ORVStartupWarming) are loaded the same way before
//                     the page is opened, as they are in the program, where
//                     an article comes seconds after the start; warm_cpu_ms
//                     is their processor time (median)
//
//   bench/placedetail_article_bench --article-page-open=FILE-URL
// opens one page as BM_OpenArticle does and prints its times and peak.
//
//   bench/placedetail_article_bench --article-page-digest
// opens the page as BM_OpenArticle does, waits for its pictures, and prints
// a digest of the whole page drawn screen by screen (320 x 568), so that two
// builds can be shown to draw the same page.
//
//   bench/placedetail_article_bench --write-article-page=DIR
// writes the page with its local pictures into DIR (remote pictures point
// at a closed port) and the article archive DIR/wikipedia_9001_en.zip.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>
#include <unistd.h>

#include "platform/base/Files.h"
#include "platform/base/Log.h"
#include "platform/base/Paths.h"
#include "platform/base/RunLoop.h"
#include "platform/base/SerialQueue.h"
#include "platform/gfx/BitmapContext.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/ImageIO.h"
#include "platform/gfx/TextLayout.h"
#include "platform/net/ReachabilityMonitor.h"
#include "platform/net/support/TestHttpServer.h"
#include "platform/ui/WebPage.h"
#include "platform/ui/WebResourceLoading.h"
#include "platform/ui/WebView.h"
#include "platform/ui/testing/UITesting.h"
#include "renderer/renderer_entry.h"
#include "support/ArticlePage.h"
#include "support/BuildPaths.h"

namespace {

constexpr double kPhoneWidth = 320;
constexpr double kPhoneHeight = 568;
// Goals of the article page.
constexpr double kGoalFirstScreenMs = 300;
constexpr double kGoalTimesFloor = 5;
constexpr double kGoalWholeLayoutMs = 1000;
constexpr double kGoalPeakMb = 150;
constexpr double kGoalLongestTaskMs = 50;
// Nothing on the main loop for this long (wall) after the finish: the page
// is taken as settled (every picture in or given up).
constexpr double kQuietSeconds = 1.0;
constexpr double kOpenTimeoutSeconds = 600;

const char* const kOpenFlag = "--article-page-open=";
const char* const kIdleFlag = "--article-page-idle=";
const char* const kWriteFlag = "--write-article-page=";
const char* const kDigestFlag = "--article-page-digest";

double processSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double wallSeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// What a process needs to show pages: the main run loop, the font table of
// the source tree, the view kit as on a phone, and its paths in `scratch`.
void setUpProcess(const std::string& scratch) {
  base::setMinimumLogLevel(base::LogLevel::Error);
  base::RunLoop::bindMainToCurrentThread();
  // The remote pictures are served on this machine: whatever routes it has,
  // the network counts as there.
  net::ReachabilityMonitor::setFixedStatus(net::NetworkStatus::ReachableViaWiFi);
  gfx::Font::setFontTablePath(std::string(ORV_SOURCE_DIR) + "/resources/fonts.json");
  ui::testing::resetForTesting();
  base::Paths paths;
  paths.resources = scratch + "/resources";
  paths.documents = scratch + "/Documents";
  paths.caches = scratch + "/Caches";
  paths.temporary = scratch + "/tmp";
  base::files::createDirectories(paths.resources);
  base::files::createDirectories(paths.temporary);
  base::setPaths(paths);
}

std::string articlesDirectory(const std::string& scratch) {
  return scratch + "/articles/wikipedia_9001_en";
}

// The scratch directory of this process and what it serves: the page file
// (beside the viewer's style sheet, as in an article set) and the remote
// pictures. Made once, removed at exit.
struct Setting {
  Setting() {
    char pattern[] = "/tmp/orv-article-bench-XXXXXX";
    if (!::mkdtemp(pattern)) {
      problem = "no scratch directory";
      return;
    }
    scratch = pattern;
    setUpProcess(scratch);
    if (!server.isRunning()) {
      problem = "the picture server did not start";
      return;
    }
    page = orvtest::generateArticlePage(server.url(""));
    for (const auto& [path, bytes] : page.remotePictures) {
      server.serveFile(path, orvtest::TestHttpServer::File(bytes));
    }
    const std::string articles = articlesDirectory(scratch);
    if (!orvtest::writeArticlePage(page, articles, "Lusarnia.html")) {
      problem = "the page was not written";
      return;
    }
    if (auto css = base::files::readFile(std::string(ORV_SOURCE_DIR) + "/resources/article.css")) {
      base::files::writeFileAtomically(scratch + "/articles/article.css", *css);
    }
    base::files::writeFileAtomically(articles + "/Small.html",
                                     "<html><body><h1>Small</h1><p>A short page, "
                                     "<b>bold</b> and <i>italic</i>.</p></body></html>");
  }
  ~Setting() {
    if (!scratch.empty()) base::files::removeAll(scratch);
  }

  std::string url(const std::string& file) const {
    return "file://" + articlesDirectory(scratch) + "/" + file;
  }

  std::string scratch;
  std::string problem;
  orvtest::TestHttpServer server;
  orvtest::ArticlePage page;
};

Setting& setting() {
  static Setting s;
  return s;
}

class FinishDelegate : public ui::WebViewDelegate {
 public:
  void webViewDidFinishLoad(ui::WebView&) override { finished = true; }
  void webViewDidFailLoadWithError(ui::WebView&, const ui::WebViewError& error) override {
    failed = error.description.empty() ? "failed" : error.description;
  }
  bool finished = false;
  std::string failed;
};

struct Opened {
  std::string problem;     // empty when the page showed
  double firstScreen = 0;  // processor seconds
  double firstScreenWall = 0;
  double wholeLayout = 0;
  double wholeLayoutWall = 0;
  double finish = 0;  // processor seconds to the finish callback
  double settled = 0;
  double longestTask = 0;  // wall seconds
  double longestTaskProcessor = 0;
  ui::Size content;
  double pageScale = 1;
};

// The folder of the article set of a page's file URL: the page reads the
// viewer's style sheet beside the set ("../article.css").
std::string readableDirectory(const std::string& fileURL) {
  const std::string path = fileURL.substr(std::strlen("file://"));
  const auto page = path.rfind('/');
  return path.substr(0, path.rfind('/', page - 1));
}

// Opens `url` in a new phone-wide web view as the program would: the load
// asked for, the main run loop pumped until the finish has come and the page
// has a size, the visible part drawn as a task of that loop, then pumped
// until nothing happens for kQuietSeconds. Nothing here waits on a
// synchronous call, so a view that parses, lays out or fetches on other
// threads and hands the result to the main loop is measured the same way.
// `settled`, when given, is called with the view and the screen's bitmap once
// the page has settled.
Opened openPage(const std::string& url, bool settle,
                const std::function<void(ui::WebView&, gfx::BitmapContext&)>& settled = {}) {
  Opened opened;
  base::RunLoop& loop = base::RunLoop::main();
  loop.setTaskObserver([&opened](const base::RunLoop::TaskDuration& d) {
    opened.longestTask = std::max(opened.longestTask, d.seconds);
    opened.longestTaskProcessor = std::max(opened.longestTaskProcessor, d.processorSeconds);
  });
  auto view = std::make_shared<ui::WebView>(ui::Rect(0, 0, kPhoneWidth, kPhoneHeight));
  auto delegate = std::make_shared<FinishDelegate>();
  view->setDelegate(delegate);
  view->addReadableDirectory(readableDirectory(url));
  auto screen = gfx::BitmapContext::create(static_cast<int>(kPhoneWidth),
                                           static_cast<int>(kPhoneHeight), gfx::BitmapFormat::RGBX);

  const double start = processSeconds();
  const double startWall = wallSeconds();
  view->loadRequest(ui::URLRequest::withURL(url));
  // A long page shows its first part before it finishes: the first screen
  // is the first draw of whatever page the view shows.
  loop.runUntil(
      [&] {
        return delegate->finished || !delegate->failed.empty() || view->contentSize().height > 0;
      },
      kOpenTimeoutSeconds);
  // The first screen: a draw (a task of the main loop, as the window's) that
  // finds the page laid out. A view may still be laying out at the finish,
  // or lay out when first drawn: then it is drawn again once it has a size.
  const auto drawWhenLaidOut = [&] {
    for (;;) {
      bool drawn = false;
      loop.post([&] {
        // A window lays its views out before it draws them.
        view->layoutIfNeeded();
        view->drawHierarchy(*screen);
        drawn = true;
      });
      loop.runUntil([&] { return drawn; }, kOpenTimeoutSeconds);
      if (view->contentSize().height > 0) return true;
      if (!loop.runUntil([&] { return view->contentSize().height > 0; }, kOpenTimeoutSeconds)) {
        return false;
      }
    }
  };
  const bool shown = (delegate->finished || view->contentSize().height > 0) && drawWhenLaidOut();
  opened.firstScreen = processSeconds() - start;
  opened.firstScreenWall = wallSeconds() - startWall;
  loop.runUntil([&] { return delegate->finished || !delegate->failed.empty(); },
                kOpenTimeoutSeconds);
  opened.finish = processSeconds() - start;
  if (!delegate->finished || !shown) {
    opened.problem = !delegate->failed.empty() ? delegate->failed
                     : delegate->finished      ? "no size after the finish"
                                               : "no finish";
    loop.setTaskObserver(nullptr);
    return opened;
  }
  opened.wholeLayout = processSeconds() - start;
  opened.wholeLayoutWall = wallSeconds() - startWall;

  ui::Size size = view->contentSize();
  double lastWork = wallSeconds();
  while (settle && wallSeconds() - lastWork < kQuietSeconds &&
         wallSeconds() - startWall < kOpenTimeoutSeconds) {
    if (loop.pump() > 0) {
      lastWork = wallSeconds();
      if (view->contentSize() != size) {
        size = view->contentSize();
        opened.wholeLayout = processSeconds() - start;
        opened.wholeLayoutWall = wallSeconds() - startWall;
      }
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  opened.settled = processSeconds() - start;
  // The part in view drawn again with its pictures, as a window redraws the
  // view when they come.
  if (settle) view->drawHierarchy(*screen);
  if (settled) settled(*view, *screen);
  opened.content = view->contentSize();
  opened.pageScale = view->pageScale();
  loop.setTaskObserver(nullptr);
  view->stopLoading();
  view.reset();
  base::drainGlobalQueues();
  loop.pump();
  return opened;
}

// The first screen of BM_OpenArticle, for BM_Floor's ratio.
double firstScreenSeconds = 0;

void BM_OpenArticle(benchmark::State& state) {
  Setting& s = setting();
  if (!s.problem.empty()) {
    state.SkipWithError(s.problem.c_str());
    return;
  }
  // Fonts, the view kit's own style sheet and the parser's first use are
  // paid by a small page first, as they are by the program's first screens.
  if (const Opened warm = openPage(s.url("Small.html"), false); !warm.problem.empty()) {
    state.SkipWithError(("the small page did not open: " + warm.problem).c_str());
    return;
  }
  Opened opened;
  std::size_t requests = 0;
  ui::testing::WebPageCounts counts;
  int open = 0;
  for (auto _ : state) {
    s.server.clearRequests();
    const ui::testing::WebPageCounts before = ui::testing::webPageCounts();
    // A query of its own (a file read ignores it): every open is a first
    // open, never one of a page the view may keep laid out.
    opened = openPage(s.url("Lusarnia.html?open=" + std::to_string(++open)), true);
    requests = s.server.requests().size();
    const ui::testing::WebPageCounts after = ui::testing::webPageCounts();
    counts = {after.parses - before.parses, after.layouts - before.layouts,
              after.onMainThread - before.onMainThread};
    if (!opened.problem.empty()) {
      state.SkipWithError(("the page did not open: " + opened.problem).c_str());
      return;
    }
  }
  state.counters["first_screen_ms"] = opened.firstScreen * 1e3;
  state.counters["goal_first_screen_ms"] = kGoalFirstScreenMs;
  state.counters["first_screen_wall_ms"] = opened.firstScreenWall * 1e3;
  firstScreenSeconds = opened.firstScreen;
  state.counters["whole_layout_ms"] = opened.wholeLayout * 1e3;
  state.counters["whole_layout_wall_ms"] = opened.wholeLayoutWall * 1e3;
  state.counters["goal_whole_layout_ms"] = kGoalWholeLayoutMs;
  state.counters["finish_ms"] = opened.finish * 1e3;
  state.counters["settled_ms"] = opened.settled * 1e3;
  state.counters["longest_task_ms"] = opened.longestTask * 1e3;
  state.counters["longest_task_cpu_ms"] = opened.longestTaskProcessor * 1e3;
  state.counters["goal_longest_task_ms"] = kGoalLongestTaskMs;
  state.counters["content_width_pt"] = opened.content.width;
  state.counters["content_height_pt"] = opened.content.height;
  state.counters["page_scale"] = opened.pageScale;
  state.counters["picture_requests"] = static_cast<double>(requests);
  state.counters["parses"] = static_cast<double>(counts.parses);
  state.counters["layouts"] = static_cast<double>(counts.layouts);
}
BENCHMARK(BM_OpenArticle)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// The floor: the page's text as plain runs, each measured and drawn once at
// the width of the page's column, one screen of bitmap reused. It runs after
// the page was opened, so that nothing it measures is kept for the open.
void BM_Floor(benchmark::State& state) {
  if (!setting().problem.empty()) {
    state.SkipWithError(setting().problem.c_str());
    return;
  }
  const std::vector<std::string> runs = orvtest::plainTextRuns(setting().page.html);
  auto context = gfx::BitmapContext::create(
      static_cast<int>(kPhoneWidth), static_cast<int>(kPhoneHeight), gfx::BitmapFormat::RGBX);
  gfx::TextStyle style;
  style.font = gfx::UIFont(gfx::UIFont::Face::Regular, 14, "sans-serif");
  double best = 0;
  for (auto _ : state) {
    const double start = processSeconds();
    double y = 0;
    for (const std::string& run : runs) {
      const gfx::Size size = gfx::measureText(run, style, {kPhoneWidth - 16, 0});
      if (y + size.height > kPhoneHeight) y = 0;
      context->drawText(run, gfx::Rect(8, y, kPhoneWidth - 16, size.height), style);
      y += size.height;
    }
    const double spent = processSeconds() - start;
    best = best == 0 ? spent : std::min(best, spent);
  }
  if (firstScreenSeconds > 0) {
    state.counters["x_floor"] = firstScreenSeconds / best;
    state.counters["goal_x_floor"] = kGoalTimesFloor;
  }
  state.counters["floor_ms"] = best * 1e3;
  state.counters["runs"] = static_cast<double>(runs.size());
  state.counters["page_kb"] = static_cast<double>(setting().page.html.size()) / 1024;
}
BENCHMARK(BM_Floor)->Unit(benchmark::kMillisecond)->Iterations(3);

// A photo-like JPEG of `width` x `height`: smooth gradients with a block of
// colour and some grain, at the quality cameras and wikis write.
std::string photoJpeg(int width, int height) {
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) *
                                   static_cast<std::size_t>(height) * 4);
  std::uint32_t grain = 12345;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      std::uint8_t* p = &pixels[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                                 static_cast<std::size_t>(x)) *
                                4];
      grain = grain * 1664525u + 1013904223u;
      const int noise = static_cast<int>(grain >> 28);
      const bool block = x > width / 3 && x < width / 2 && y > height / 4 && y < height / 2;
      p[0] = static_cast<std::uint8_t>(block ? 200 : (x * 255 / width + noise) & 0xff);
      p[1] = static_cast<std::uint8_t>(block ? 40 : (y * 255 / height + noise) & 0xff);
      p[2] = static_cast<std::uint8_t>((x + y) % 96 + noise);
      p[3] = 255;
    }
  }
  const gfx::Image image =
      gfx::Image::fromPixels(width, height, width * 4, gfx::PixelLayout::RGBA, pixels.data());
  const auto bytes = gfx::encodeJpeg(image, 0.85);
  return bytes ? *bytes : std::string();
}

void BM_PagePicture(benchmark::State& state) {
  const std::string bytes =
      photoJpeg(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  // The phone's longer side, 568 points, at two pixels a point.
  constexpr double kMaxPixelWidth = kPhoneHeight * 2;
  double width = 0;
  for (auto _ : state) {
    const gfx::Image picture = ui::decodePagePicture(bytes, kMaxPixelWidth);
    width = picture.width();
    benchmark::DoNotOptimize(picture);
  }
  state.counters["pixel_width"] = width;
}
BENCHMARK(BM_PagePicture)->Args({1600, 400})->Args({4000, 3000})->Unit(benchmark::kMillisecond);

// What this program run again with `flag` (a fresh process) reports of
// its open: its peak resident set, as the child reads it (VmHWM: a spawned
// child's own rusage would carry its parent's high-water mark across the
// exec), and the processor times of the open. Negative when it failed or
// the child did not say.
struct ChildFigures {
  double peakMb = -1;
  double firstScreenMs = -1;
  double wholeLayoutMs = -1;
  double wholeLayoutWallMs = -1;
  double warmMs = 0;
};

ChildFigures runChild(const std::string& flag) {
  ChildFigures figures;
  char self[4096];
  const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
  if (length <= 0) return figures;
  self[length] = '\0';
  const std::string command =
      std::string("'") + self + "' '" + flag + setting().url("Lusarnia.html") + "'";
  FILE* child = ::popen(command.c_str(), "r");
  if (!child) return figures;
  char line[256];
  double kb = -1, firstScreen = -1, wholeLayout = -1, wholeLayoutWall = -1, warm = 0;
  while (std::fgets(line, sizeof line, child)) {
    double value = 0;
    if (std::sscanf(line, "warm_cpu_ms %lf", &value) == 1) warm = value;
    if (std::sscanf(line, "peak_kb %lf", &value) == 1) kb = value;
    if (std::sscanf(line, "first_screen_cpu_ms %lf", &value) == 1) firstScreen = value;
    if (std::sscanf(line, "whole_layout_cpu_ms %lf", &value) == 1) wholeLayout = value;
    if (std::sscanf(line, "whole_layout_wall_ms %lf", &value) == 1) wholeLayoutWall = value;
  }
  if (::pclose(child) != 0) return figures;
  figures.peakMb = kb > 0 ? kb / 1024 : -1;
  figures.firstScreenMs = firstScreen;
  figures.wholeLayoutMs = wholeLayout;
  figures.wholeLayoutWallMs = wholeLayoutWall;
  figures.warmMs = warm;
  return figures;
}

void BM_PeakMemory(benchmark::State& state) {
  if (!setting().problem.empty()) {
    state.SkipWithError(setting().problem.c_str());
    return;
  }
  double peak = 0, baseline = 0;
  for (auto _ : state) {
    baseline = runChild(kIdleFlag).peakMb;
    peak = runChild(kOpenFlag).peakMb;
  }
  if (peak < 0 || baseline < 0) {
    state.SkipWithError("the child process failed");
    return;
  }
  state.counters["peak_mb"] = peak;
  state.counters["baseline_mb"] = baseline;
  state.counters["goal_peak_mb"] = kGoalPeakMb;
}
BENCHMARK(BM_PeakMemory)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// The first article after start: the page opened by a fresh process that
// has shown nothing before, so that the first use of the fonts, the view
// kit's style sheet and the parser fall on it. Each run is a process of its
// own; the median of the runs is kept, the machine being shared.
void BM_FirstArticleAfterStart(benchmark::State& state) {
  if (!setting().problem.empty()) {
    state.SkipWithError(setting().problem.c_str());
    return;
  }
  constexpr int kRuns = 3;
  std::vector<double> firstScreens, wholeLayouts, wholeLayoutWalls, warms;
  for (auto _ : state) {
    for (int run = 0; run < kRuns; ++run) {
      const ChildFigures figures = runChild(kOpenFlag);
      if (figures.firstScreenMs < 0 || figures.wholeLayoutMs < 0) {
        state.SkipWithError("the child process failed");
        return;
      }
      firstScreens.push_back(figures.firstScreenMs);
      wholeLayouts.push_back(figures.wholeLayoutMs);
      wholeLayoutWalls.push_back(figures.wholeLayoutWallMs);
      warms.push_back(figures.warmMs);
    }
  }
  const auto median = [](std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
  };
  state.counters["first_screen_ms"] = median(firstScreens);
  state.counters["first_screen_max_ms"] =
      *std::max_element(firstScreens.begin(), firstScreens.end());
  state.counters["goal_first_screen_ms"] = kGoalFirstScreenMs;
  state.counters["whole_layout_ms"] = median(wholeLayouts);
  state.counters["whole_layout_wall_ms"] = median(wholeLayoutWalls);
  state.counters["goal_whole_layout_ms"] = kGoalWholeLayoutMs;
  state.counters["warm_cpu_ms"] = median(warms);
}
BENCHMARK(BM_FirstArticleAfterStart)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// The child of BM_PeakMemory and BM_FirstArticleAfterStart: opens `url`
// (or, idle, only sets up as for it) and draws it, in a scratch directory
// of its own.
int childMain(const std::string& url, bool open) {
  char pattern[] = "/tmp/orv-article-child-XXXXXX";
  if (!::mkdtemp(pattern)) return 2;
  const std::string scratch = pattern;
  setUpProcess(scratch);
  // What orvane's start-up loads on its worker (ORVStartupWarming), ended
  // before the page opens; the page is drawn at scale 1.
  const double warmBefore = processSeconds();
  std::thread([] {
    renderer_warmLabelFonts();
    ui::warmPageFonts(1);
  }).join();
  std::printf("warm_cpu_ms %.0f\n", (processSeconds() - warmBefore) * 1e3);
  int status = 0;
  if (open) {
    const Opened opened = openPage(url, true);
    if (opened.problem.empty()) {
      std::printf("first_screen_cpu_ms %.0f\nwhole_layout_cpu_ms %.0f\nwhole_layout_wall_ms %.0f\n",
                  opened.firstScreen * 1e3, opened.wholeLayout * 1e3, opened.wholeLayoutWall * 1e3);
    } else {
      std::fprintf(stderr, "the page did not open: %s\n", opened.problem.c_str());
      status = 1;
    }
  }
  base::files::removeAll(scratch);
  // The high-water mark of the resident set, for the parent.
  if (auto proc = base::files::readFile("/proc/self/status")) {
    const auto at = proc->find("VmHWM:");
    if (at != std::string::npos) {
      std::printf("peak_kb %ld\n", std::strtol(proc->c_str() + at + 6, nullptr, 10));
    }
  }
  return status;
}

int writePage(const std::string& directory) {
  const orvtest::ArticlePage generated = orvtest::generateArticlePage("http://127.0.0.1:9");
  if (!orvtest::writeArticlePage(generated, directory, "Lusarnia.html") ||
      !orvtest::writeArticleArchive(generated, directory + "/wikipedia_9001_en.zip", 9001, "en",
                                    "Lusarnia")) {
    return 1;
  }
  const auto& c = generated.counts;
  std::printf(
      "%s/Lusarnia.html: %zu bytes, style %zu bytes in %d rules, %d contents entries, "
      "%d infobox rows, %d tables, %d links, %d pictures (%zu local), %d references\n",
      directory.c_str(), generated.html.size(), c.styleBytes, c.styleRules, c.contentsEntries,
      c.infoboxRows, c.dataTables, c.links, c.pictures, generated.localPictures.size(),
      c.references);
  return 0;
}

// Prints the number of screens of the whole page, its size and a digest of
// their pixels (FNV-1a over each screen's rows in turn).
int printDigest() {
  if (!setting().problem.empty()) {
    std::fprintf(stderr, "%s\n", setting().problem.c_str());
    return 1;
  }
  std::uint64_t digest = 1469598103934665603ull;
  int screens = 0;
  const Opened opened = openPage(
      setting().url("Lusarnia.html"), true, [&](ui::WebView& view, gfx::BitmapContext& screen) {
        const double height = view.contentSize().height;
        for (double y = 0; y < height; y += kPhoneHeight, ++screens) {
          view.setContentOffset({0, y});
          screen.clearAll();
          view.drawHierarchy(screen);
          const std::uint8_t* pixels = screen.pixelData();
          const std::size_t rowBytes = static_cast<std::size_t>(kPhoneWidth) * 4;
          for (int row = 0; row < static_cast<int>(kPhoneHeight); ++row) {
            const std::uint8_t* at = pixels + static_cast<std::size_t>(row) * screen.bytesPerRow();
            for (std::size_t i = 0; i < rowBytes; ++i) {
              digest = (digest ^ at[i]) * 1099511628211ull;
            }
          }
        }
      });
  if (!opened.problem.empty()) {
    std::fprintf(stderr, "the page did not open: %s\n", opened.problem.c_str());
    return 1;
  }
  std::printf("screens %d size %.0f x %.0f scale %.4f digest %016llx\n", screens,
              opened.content.width, opened.content.height, opened.pageScale,
              static_cast<unsigned long long>(digest));
  return 0;
}

bool startsWith(const char* text, const char* prefix) {
  return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && startsWith(argv[1], kWriteFlag)) {
    return writePage(argv[1] + std::strlen(kWriteFlag));
  }
  if (argc == 2 && startsWith(argv[1], kOpenFlag)) {
    return childMain(argv[1] + std::strlen(kOpenFlag), true);
  }
  if (argc == 2 && startsWith(argv[1], kIdleFlag)) {
    return childMain(argv[1] + std::strlen(kIdleFlag), false);
  }
  if (argc == 2 && std::strcmp(argv[1], kDigestFlag) == 0) return printDigest();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
