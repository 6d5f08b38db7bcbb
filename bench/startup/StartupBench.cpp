// The time from starting `orvane` to Porto's first map frame on a second
// start. Set-up, once and not timed: Porto imported from the OpenStreetMap
// extract beside the project into a scratch storage, installed as the active
// map (`orvane --headless --install`, as `make run` does) and started once to
// its first map frame, so that the catalogue is copied, the first-use defaults
// are written and the tile cache holds the frame's tiles. Before that start
// the user defaults record the first-run tutorial as shown, as an earlier
// start of the user would have: otherwise the tutorial, not the map, is the
// first root and no map frame comes. Each iteration then
// times, from fork to exit, one
//   orvane --headless --exit-after-first-frame --network none --storage DIR
// (all of start-up, the root interface, the map screen on the whole city, the
// frame that shows every tile in sight, and the orderly end), the child pinned
// to the first N cores (sched_setaffinity):
//   BM_SecondStartToFirstMapFrame/8, /2
// With --network none no Hub is asked. Skipped, with the reason, without the
// extract, the program or the cores.
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include "citygen/OsmCityBuilder.h"
#include "platform/base/Files.h"
#include "support/BuildPaths.h"
#include "support/PortoCity.h"
#include "support/UserDefaults.h"

namespace {

const std::string kProgram = std::string(ORV_PROGRAM_DIR) + "/orvane";

// Runs orvane with `arguments` on the first `cores` cores, its output thrown
// away; its exit status (-1 when it did not end normally) and wall time.
struct Run {
  int exitStatus = -1;
  double seconds = 0;
};

Run runOrvane(const std::vector<std::string>& arguments, int cores) {
  std::vector<std::string> argv{kProgram};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  std::vector<char*> raw;
  for (auto& a : argv) raw.push_back(a.data());
  raw.push_back(nullptr);
  cpu_set_t set;
  CPU_ZERO(&set);
  for (int core = 0; core < cores; ++core) CPU_SET(core, &set);

  Run run;
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    if (sched_setaffinity(0, sizeof set, &set) != 0) _exit(126);
    const int quiet = open("/dev/null", O_WRONLY);
    dup2(quiet, STDOUT_FILENO);
    dup2(quiet, STDERR_FILENO);
    execv(raw[0], raw.data());
    _exit(127);
  }
  if (pid < 0) return run;
  int status = 0;
  pid_t ended = -1;
  do {
    ended = waitpid(pid, &status, 0);
  } while (ended < 0 && errno == EINTR);
  if (ended != pid) return run;
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (WIFEXITED(status)) run.exitStatus = WEXITSTATUS(status);
  return run;
}

// Porto installed in a scratch storage and started once.
struct SecondStart {
  SecondStart() {
    error = portocity::portoUnavailable();
    if (!error.empty()) return;
    if (!base::files::exists(kProgram)) {
      error = "no program " + kProgram;
      return;
    }
    const std::string maps = scratch.path() + "/storage/Documents";
    if (!base::files::createDirectories(maps)) {
      error = "cannot make " + maps;
      return;
    }
    citygen::OsmImportReport report;
    if (const citygen::Status imported = portocity::importPorto(maps, report); !imported.ok()) {
      error = imported.error();
      return;
    }
    const int all = static_cast<int>(std::thread::hardware_concurrency());
    const Run installed =
        runOrvane({"--headless", "--storage", storage(), "--network", "none", "--install",
                   "porto.orvdb", "--map-id", "9001", "--map-name", "Porto", "--country", "PT"},
                  all);
    if (installed.exitStatus != 0) {
      error = "orvane could not install Porto";
      return;
    }
    error = orvtest::storeUserDefaults(storage(), {{"generalTutorialDidRunKey", true}});
    if (!error.empty()) return;
    const Run first = runOrvane(arguments(), all);
    if (first.exitStatus != 0) error = "orvane drew no first map frame";
  }

  std::string storage() const { return scratch.path() + "/storage"; }
  std::vector<std::string> arguments() const {
    return {"--headless", "--exit-after-first-frame", "--network", "none", "--storage", storage()};
  }

  portocity::Scratch scratch;
  std::string error;
};

SecondStart& porto() {
  static SecondStart start;
  return start;
}

void BM_SecondStartToFirstMapFrame(benchmark::State& state) {
  const int cores = static_cast<int>(state.range(0));
  SecondStart& p = porto();
  if (!p.error.empty()) {
    state.SkipWithError(p.error.c_str());
    return;
  }
  if (static_cast<int>(std::thread::hardware_concurrency()) < cores) {
    state.SkipWithError("fewer cores than the benchmark pins the program to");
    return;
  }
  for (auto _ : state) {
    const Run run = runOrvane(p.arguments(), cores);
    if (run.exitStatus != 0) {
      state.SkipWithError("orvane did not end at its first map frame");
      return;
    }
    state.SetIterationTime(run.seconds);
  }
}
BENCHMARK(BM_SecondStartToFirstMapFrame)
    ->Arg(8)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(10)
    ->Repetitions(5);

}  // namespace
