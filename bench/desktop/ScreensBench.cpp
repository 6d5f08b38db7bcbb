// How fast orvane's window answers a traveller's taps: the program of this
// build in its window on a virtual X server the benchmark starts, with SDL's
// software renderer, over Porto imported from the OpenStreetMap extract
// beside the project with its English articles (set-up once, not timed).
// Each iteration starts the program afresh and brings it to the screen
// before the tap (not timed), then taps as the user would and times, from the
// tap (or from the start):
//   first    the first picture of the window that differs from the one before
//            the tap in over 500 pixels: the next screen begins to show
//   settled  the first picture of a run that stays alike for 0.3 s (pictures
//            50 ms apart): the screen is complete
// The iteration time is `settled`; `first` (the mean), `first_max` and
// `settled_max` (the slowest iteration's) are counters (seconds).
//   BM_StartToMap            tablet: from starting the program to the settled
//                            map, not nearly one flat colour (first: the
//                            first picture of the window)
//   BM_SkipIntroductionToMap phone: "skip introduction" on the first start's
//                            introduction to the map
//   BM_BrowseToTopPlaces     tablet: the toolbar's Browse, once the map has
//                            settled, to its Top Places
//   BM_AbstractToArticle     tablet: the Palácio da Bolsa's abstract in its
//                            place popover to the article viewer
//   BM_MapSwitchInMyMaps     tablet: in "My Maps" over Porto, Monaco's row
//                            to the map screen on Monaco
//   BM_SignUpToSavedPlaces   tablet: the e-mail sign-up's "Join", opened from
//                            the saved places' banner against the scripted
//                            Hub peer, to the saved places signed up
// Each tap is a click at the middle of the tapped view where the program's
// control channel finds it (by identifier, as the window tests find views);
// the pictures before and after each go to build/test-output/desktop/bench/.
// Skipped, with the reason, without the extract, the programs or the
// virtual X server.
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "platform/base/Database.h"
#include "platform/base/Files.h"
#include "platform/gfx/Image.h"
#include "support/BuildPaths.h"
#include "support/DesktopControl.h"
#include "support/DesktopProgram.h"
#include "support/HubPeerProgram.h"
#include "support/PortoCity.h"
#include "support/ProgramRun.h"
#include "support/TempDir.h"
#include "support/XvfbServer.h"

namespace {

constexpr double kTimeoutSeconds = 60;
constexpr int kChangedPixels = 500;

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// When the window first changed and when it settled, in seconds from
// `start`; -1 for what did not come within the time-out.
struct Opening {
  double first = -1;
  double settled = -1;
};

// Whether the window below its bars is nearly all one flat colour, as
// before the map's first picture or on a blank page: a grid of samples, over
// 97 % of them alike (a page of text has more of its samples on letters).
bool nearlyFlat(const gfx::Image& shot) {
  const int top = 70, bottom = shot.height() - 30;
  if (bottom <= top) return false;
  const gfx::Rgba8 middle = shot.pixel(shot.width() / 2, (top + bottom) / 2);
  int samples = 0, alike = 0;
  for (int y = top; y < bottom; y += 16) {
    for (int x = 0; x < shot.width(); x += 16) {
      const gfx::Rgba8 p = shot.pixel(x, y);
      ++samples;
      alike += p.r == middle.r && p.g == middle.g && p.b == middle.b;
    }
  }
  return alike * 100 > samples * 97;
}

bool sameSize(const gfx::Image& a, const gfx::Image& b) {
  return a.width() == b.width() && a.height() == b.height();
}

// Captures every 50 ms from `start` on: `first` is the first picture that
// differs from `before` (without `before`, any picture); `settled` the first
// picture of a run that stays alike for 0.3 s after it (a spinner or a fade
// changes the picture within that). With `notFlat`, pictures of nearly one
// colour do not count as settled. The settled picture goes to `settledShot`
// when given.
Opening watch(orvtest::DesktopProgram& program, const gfx::Image& before, Clock::time_point start,
              bool notFlat = false, gfx::Image* settledShot = nullptr) {
  constexpr double kSteadySeconds = 0.3;
  Opening opening;
  gfx::Image runShot;
  double runAt = 0;
  while (secondsSince(start) < kTimeoutSeconds) {
    const gfx::Image shot = program.capture();
    const double at = secondsSince(start);
    if (!shot.isNull()) {
      if (opening.first < 0) {
        const bool changed = before.isNull() || !sameSize(before, shot) ||
                             orvtest::changedPixels(before, shot, 0, 0, shot.width(),
                                                    shot.height()) > kChangedPixels;
        if (changed) opening.first = at;
      }
      if (opening.first >= 0) {
        const bool alike =
            !runShot.isNull() && sameSize(runShot, shot) &&
            orvtest::changedPixels(runShot, shot, 0, 0, shot.width(), shot.height()) == 0;
        if (!alike || (notFlat && nearlyFlat(shot))) {
          runShot = shot;
          runAt = at;
        } else if (at - runAt >= kSteadySeconds) {
          opening.settled = runAt;
          if (settledShot) *settledShot = shot;
          return opening;
        }
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return opening;
}

// Taps at window pixels (x, y) and watches the window answer (a picture of
// nearly one colour, as the grey cover while Browse loads or the article
// viewer's blank page, is not the settled screen); the picture
// before the tap and the settled one go to build/test-output/desktop/bench/
// `name`-before.png and -after.png.
Opening tap(orvtest::DesktopProgram& program, int x, int y, const std::string& name) {
  const gfx::Image before = program.captureWhenSteady(kTimeoutSeconds, 0.3);
  const auto start = Clock::now();
  program.click(x, y);
  gfx::Image after;
  const Opening opening = watch(program, before, start, true, &after);
  if (!before.isNull()) orvtest::saveScreenshot(before, "bench/" + name + "-before");
  if (!after.isNull()) orvtest::saveScreenshot(after, "bench/" + name + "-after");
  return opening;
}

// Taps view `id` as tap() does, at the middle of its frame once the program
// is idle with the view on screen; nothing, with the reason in `problem`,
// when the view did not show.
std::optional<Opening> tapView(orvtest::DesktopProgram& program, const std::string& id,
                               const std::string& name, std::string& problem) {
  orvtest::ControlChannel& c = program.control();
  const auto frame = c.waitForView(id) ? c.frame(id) : std::nullopt;
  if (!frame) {
    problem = "no view " + id + ": " + c.error();
    return std::nullopt;
  }
  return tap(program, frame->x + frame->width / 2, frame->y + frame->height / 2, name);
}

// Waits until the map of a program just started is settled: not the black
// window before its first picture nor the map's flat colour before its
// tiles. A tap sent earlier lands while the program is still starting and
// times the start with it.
bool waitForSettledMap(orvtest::DesktopProgram& program) {
  return watch(program, {}, Clock::now(), true).settled >= 0;
}

// Porto with its articles in a storage, and the virtual X server.
struct Porto {
  Porto() {
    error = portocity::portoUnavailable();
    if (!error.empty()) return;
    if (!base::files::createDirectories(storage() + "/Documents")) {
      error = "cannot make " + storage();
      return;
    }
    error = orvtest::importAndInstallPortoWithArticles(storage(), dir.path());
    if (!error.empty()) return;
    // No sync and no usage question in the middle of the taps.
    error =
        orvtest::storeUserDefaults(storage(), {{"hubSyncEnabled", false}, {"usagetrmsgnew", true}});
    if (!error.empty()) return;
    auto server = orvtest::XvfbServer::start(1400, 1400);
    if (!server) {
      error = "no virtual X server: " + server.error();
      return;
    }
    xvfb = std::move(*server);
  }

  std::string storage() const { return dir.file("storage"); }

  // orvane in its window on the storage; null with `error` set when it did
  // not start.
  std::unique_ptr<orvtest::DesktopProgram> start(const std::vector<std::string>& more) {
    std::string problem;
    auto program = orvtest::startOrvane(*xvfb, storage(), more, dir.file("orvane.log"), &problem);
    if (!program) error = problem;
    return program;
  }

  static void end(std::unique_ptr<orvtest::DesktopProgram> program) {
    if (!program) return;
    program->close();
    program->waitForExit(kTimeoutSeconds);
  }

  orvtest::TempDir dir;
  std::string error;
  std::unique_ptr<orvtest::XvfbServer> xvfb;
};

Porto& porto() {
  static Porto p;
  return p;
}

const std::vector<std::string> kTablet{"--idiom", "tablet", "--window-scale", "1"};

// The iterations' first changes and the slowest of them and of their
// settled pictures: the goals hold for every tap, not for the mean.
struct Tally {
  double firstSum = 0;
  double firstMax = 0;
  double settledMax = 0;
};

// Records one opening; false (the benchmark skipped) when it did not come.
bool record(benchmark::State& state, const Opening& opening, Tally& tally) {
  if (opening.first < 0 || opening.settled < 0) {
    state.SkipWithError("the window did not answer within the time-out");
    return false;
  }
  state.SetIterationTime(opening.settled);
  tally.firstSum += opening.first;
  tally.firstMax = std::max(tally.firstMax, opening.first);
  tally.settledMax = std::max(tally.settledMax, opening.settled);
  return true;
}

void finish(benchmark::State& state, const Tally& tally) {
  state.counters["first"] = benchmark::Counter(tally.firstSum, benchmark::Counter::kAvgIterations);
  state.counters["first_max"] = tally.firstMax;
  state.counters["settled_max"] = tally.settledMax;
}

void BM_StartToMap(benchmark::State& state) {
  Porto& p = porto();
  if (!p.error.empty()) return state.SkipWithError(p.error.c_str());
  Tally tally;
  for (auto _ : state) {
    const auto start = Clock::now();
    auto program = p.start(kTablet);
    if (!program) return state.SkipWithError(p.error.c_str());
    gfx::Image map;
    const Opening opening = watch(*program, {}, start, true, &map);
    if (!map.isNull()) orvtest::saveScreenshot(map, "bench/start-map");
    Porto::end(std::move(program));
    if (!record(state, opening, tally)) return;
  }
  finish(state, tally);
}
BENCHMARK(BM_StartToMap)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

void BM_SkipIntroductionToMap(benchmark::State& state) {
  Porto& p = porto();
  if (!p.error.empty()) return state.SkipWithError(p.error.c_str());
  orvtest::setTutorialRunBeforeOrvaneStarts(false);
  Tally tally;
  for (auto _ : state) {
    state.PauseTiming();
    if (const std::string stored =
            orvtest::storeUserDefaults(p.storage(), {{"generalTutorialDidRunKey", false}});
        !stored.empty()) {
      orvtest::setTutorialRunBeforeOrvaneStarts(true);
      return state.SkipWithError(stored.c_str());
    }
    auto program = p.start({});
    if (!program) {
      orvtest::setTutorialRunBeforeOrvaneStarts(true);
      return state.SkipWithError(p.error.c_str());
    }
    std::string problem;
    const auto opening = tapView(*program, "tutorial.skip", "skip-introduction", problem);
    Porto::end(std::move(program));
    state.ResumeTiming();
    if (!opening) {
      state.SkipWithError(problem.c_str());
      break;
    }
    if (!record(state, *opening, tally)) break;
  }
  orvtest::setTutorialRunBeforeOrvaneStarts(true);
  finish(state, tally);
}
BENCHMARK(BM_SkipIntroductionToMap)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

void BM_BrowseToTopPlaces(benchmark::State& state) {
  Porto& p = porto();
  if (!p.error.empty()) return state.SkipWithError(p.error.c_str());
  Tally tally;
  for (auto _ : state) {
    auto program = p.start(kTablet);
    if (!program) return state.SkipWithError(p.error.c_str());
    if (!waitForSettledMap(*program)) {
      Porto::end(std::move(program));
      return state.SkipWithError("the map did not settle");
    }
    std::string problem;
    const auto opening = tapView(*program, "map.browse", "browse", problem);
    Porto::end(std::move(program));
    if (!opening) return state.SkipWithError(problem.c_str());
    if (!record(state, *opening, tally)) return;
  }
  finish(state, tally);
}
BENCHMARK(BM_BrowseToTopPlaces)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

void BM_AbstractToArticle(benchmark::State& state) {
  Porto& p = porto();
  if (!p.error.empty()) return state.SkipWithError(p.error.c_str());
  Tally tally;
  for (auto _ : state) {
    auto program = p.start(kTablet);
    if (!program) return state.SkipWithError(p.error.c_str());
    // The Palácio da Bolsa from the search, its callout, then its place
    // popover, where the abstract lies.
    if (!waitForSettledMap(*program)) {
      Porto::end(std::move(program));
      return state.SkipWithError("the map did not settle");
    }
    program->zoomInWithDoubleClicks(384, 540, 3);
    orvtest::ControlChannel& c = program->control();
    const bool ready = c.type("map.search", "Bolsa") && c.waitForView("search.result.0") &&
                       c.tap("search.result.0") && c.waitForView("map.callout") &&
                       c.tap("map.callout") && c.waitForView("place.abstract") && c.waitForIdle();
    if (!ready) {
      const std::string why = "the place popover did not show: " + c.error();
      Porto::end(std::move(program));
      return state.SkipWithError(why.c_str());
    }
    std::string problem;
    const auto opening = tapView(*program, "place.abstract", "abstract", problem);
    Porto::end(std::move(program));
    if (!opening) return state.SkipWithError(problem.c_str());
    if (!record(state, *opening, tally)) return;
  }
  finish(state, tally);
}
BENCHMARK(BM_AbstractToArticle)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

// Porto's storage copied, with Monaco installed beside it as map 40 of
// France (the catalogue's current version); Porto is made the active map
// again before each start.
struct TwoMaps {
  TwoMaps() {
    Porto& p = porto();
    error = p.error;
    if (!error.empty()) return;
    std::error_code failed;
    std::filesystem::copy(p.storage(), storage(), std::filesystem::copy_options::recursive, failed);
    if (failed) {
      error = "cannot copy the storage: " + failed.message();
      return;
    }
    const std::string portoFile = orvtest::portoExtract();
    const std::string extract = portoFile.substr(0, portoFile.rfind('/') + 1) + "monaco.osm.pbf";
    std::vector<std::string> arguments{
        "osm",    "--in",      extract,  "--out",  storage() + "/Documents",
        "--name", "Monaco",    "--base", "monaco", "--map-id",
        "40",     "--country", "FR"};
    for (const char* input : {"categories", "style", "wikipedia", "hotels", "scores"}) {
      arguments.push_back(std::string("--") + input);
      arguments.push_back(std::string(ORV_SOURCE_DIR) + "/data/osm/" + input + ".json");
    }
    const orvtest::ToolRun imported = orvtest::runProgram(
        "citygen", arguments, dir.file("citygen.log"), orvtest::Captured::OutputAndErrors);
    if (imported.exitStatus != 0) {
      error = "citygen: " + imported.output;
      return;
    }
    error = orvtest::installMap(storage(), "monaco.orvdb", "40", "Monaco", "FR",
                                dir.file("install.log"));
  }

  std::string storage() const { return dir.file("storage"); }

  bool makePortoActive() {
    base::Database db;
    return db.open(storage() + "/Documents/Lumivo.sqlite", base::OpenMode::ReadWrite) &&
           db.update("UPDATE MAPS SET ACTIVE = (MAP_ID = 9001)");
  }

  orvtest::TempDir dir;
  std::string error;
};

void BM_MapSwitchInMyMaps(benchmark::State& state) {
  static TwoMaps maps;
  if (!maps.error.empty()) return state.SkipWithError(maps.error.c_str());
  Porto& p = porto();
  Tally tally;
  for (auto _ : state) {
    state.PauseTiming();
    if (!maps.makePortoActive()) return state.SkipWithError("cannot make Porto the active map");
    std::string problem;
    auto program = orvtest::startOrvane(*p.xvfb, maps.storage(), kTablet,
                                        maps.dir.file("orvane.log"), &problem);
    if (!program) return state.SkipWithError(problem.c_str());
    // "My Maps" in the toolbar, then Monaco's row in its list.
    orvtest::ControlChannel& c = program->control();
    const bool listed =
        waitForSettledMap(*program) && c.tapWhenShown("map.myMaps") && c.waitForText("Monaco");
    const auto monaco = listed ? orvtest::myMapsRowNamed(c, "Monaco") : std::nullopt;
    if (!monaco) {
      const std::string why = "My Maps did not list Monaco: " + c.error();
      Porto::end(std::move(program));
      return state.SkipWithError(why.c_str());
    }
    const auto opening = tapView(*program, *monaco, "map-switch", problem);
    Porto::end(std::move(program));
    state.ResumeTiming();
    if (!opening) return state.SkipWithError(problem.c_str());
    if (!record(state, *opening, tally)) return;
  }
  finish(state, tally);
}
BENCHMARK(BM_MapSwitchInMyMaps)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

void BM_SignUpToSavedPlaces(benchmark::State& state) {
  Porto& p = porto();
  if (!p.error.empty()) return state.SkipWithError(p.error.c_str());
  // The window tests' sign-up table: the first sync at start (its first
  // rows), then the sign-up and the sync that follows.
  constexpr std::size_t kStartRows = 15;
  const std::string table = std::string(ORV_SOURCE_DIR) + "/tests/data/hub/login-desktop.json";
  Tally tally;
  // Counted over the whole process: a repetition of this case runs the
  // function again over the same directory.
  static int round = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // A fresh account each time: Porto's storage copied, syncing.
    const std::string storage = p.dir.file("sign-up-" + std::to_string(++round));
    std::error_code failed;
    std::filesystem::copy(p.storage(), storage, std::filesystem::copy_options::recursive, failed);
    if (failed)
      return state.SkipWithError(("cannot copy the storage: " + failed.message()).c_str());
    if (const std::string stored = orvtest::storeUserDefaults(storage, {{"hubSyncEnabled", true}});
        !stored.empty()) {
      return state.SkipWithError(stored.c_str());
    }
    auto peer = orvtest::HubPeerProgram::start(table);
    if (!peer) return state.SkipWithError(peer.error().c_str());
    const std::string socket = p.dir.file("sign-up.sock");
    std::string problem;
    auto program = orvtest::DesktopProgram::start(
        *p.xvfb, "orvane",
        {"--storage", storage, "--resources", orvtest::packageResources(), "--network", "wifi",
         "--hub-url", (*peer)->url(), "--idiom", "tablet", "--window-scale", "1"},
        p.dir.file("sign-up.log"), &problem, {{"ORVANE_TEST_CONTROL", socket}});
    if (!program || !program->waitForWindow("Orvane", kTimeoutSeconds)) {
      return state.SkipWithError(("orvane did not start: " + problem).c_str());
    }
    auto control = orvtest::ControlChannel::connect(socket, kTimeoutSeconds, &problem);
    if (!control) return state.SkipWithError(problem.c_str());
    program->setControl(std::move(control));
    orvtest::ControlChannel& c = program->control();
    const bool ready =
        orvtest::pollUntil(kTimeoutSeconds, [&] { return (*peer)->answered() >= kStartRows; }) &&
        c.tapWhenShown("map.bookmarks") && c.waitForView("savedPlaces.signUpBanner") &&
        c.tap("savedPlaces.signUpBanner") && c.waitForView("loginOverview.email") &&
        c.tap("loginOverview.email") && c.tapTitled("alert.button.", "Yes") &&
        c.waitForView("signUp.userName") && c.type("signUp.userName", "Marta Silva") &&
        c.type("signUp.email", "marta@example.org") && c.type("signUp.password", "ribeira2026") &&
        c.waitForIdle();
    const auto join = ready ? c.frame("signUp.join") : std::nullopt;
    if (!join) {
      const std::string why = "the sign-up form did not show: " + c.error();
      Porto::end(std::move(program));
      return state.SkipWithError(why.c_str());
    }
    state.ResumeTiming();
    const Opening opening =
        tap(*program, join->x + join->width / 2, join->y + join->height / 2, "sign-up");
    state.PauseTiming();
    Porto::end(std::move(program));
    (*peer)->stop();
    state.ResumeTiming();
    if (!record(state, opening, tally)) return;
  }
  finish(state, tally);
}
BENCHMARK(BM_SignUpToSavedPlaces)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

}  // namespace

// Its own main: the test helpers' library brings the test programs' main.
BENCHMARK_MAIN();
