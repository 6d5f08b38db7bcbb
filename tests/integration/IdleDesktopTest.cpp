// An idle program sleeps: under a virtual X server, orvane over an installed
// town draws its map and is then left alone; over the next seconds none of
// its threads (main loop, tile cache, search, sync, analytics, queues,
// drawing threads, network watch) wakes more than a few times, as each
// waits for its work or for the one timer it needs. The context switches of
// each thread are read from /proc. The program is started and waited idle
// for through its control channel, which then stays silent. The program
// still ends cleanly when its window is closed.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <sys/types.h>

#include "DesktopTown.h"
#include "platform/gfx/Image.h"
#include "support/DesktopControl.h"
#include "support/DesktopFixture.h"
#include "support/DesktopProgram.h"

namespace {

struct ThreadSwitches {
  std::string name;
  long long switches = 0;  // voluntary and involuntary context switches so far
};

// Every thread of the process by id; empty once it has ended.
std::map<std::string, ThreadSwitches> readThreads(pid_t pid) {
  std::map<std::string, ThreadSwitches> threads;
  std::error_code error;
  const std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
  for (const auto& entry : std::filesystem::directory_iterator(tasks, error)) {
    std::ifstream status(entry.path() / "status");
    ThreadSwitches thread;
    std::string line;
    while (std::getline(status, line)) {
      std::istringstream fields(line);
      std::string key;
      fields >> key;
      if (key == "Name:") {
        std::getline(fields >> std::ws, thread.name);
      } else if (key == "voluntary_ctxt_switches:" || key == "nonvoluntary_ctxt_switches:") {
        long long n = 0;
        fields >> n;
        thread.switches += n;
      }
    }
    if (!thread.name.empty()) threads[entry.path().filename().string()] = thread;
  }
  return threads;
}

// Switches of each thread between two readings; a thread born meanwhile
// counts all of its own.
std::map<std::string, ThreadSwitches> switchesBetween(
    const std::map<std::string, ThreadSwitches>& before,
    const std::map<std::string, ThreadSwitches>& after) {
  std::map<std::string, ThreadSwitches> delta;
  for (const auto& [id, thread] : after) {
    const auto earlier = before.find(id);
    delta[id] = {thread.name,
                 thread.switches - (earlier == before.end() ? 0 : earlier->second.switches)};
  }
  return delta;
}

long long total(const std::map<std::string, ThreadSwitches>& threads) {
  long long sum = 0;
  for (const auto& [id, thread] : threads) sum += thread.switches;
  return sum;
}

std::string describe(const std::map<std::string, ThreadSwitches>& threads) {
  std::string text;
  for (const auto& [id, thread] : threads) {
    text += "  " + id + " \"" + thread.name + "\": " + std::to_string(thread.switches) + "\n";
  }
  return text;
}

class IdleDesktop : public orvtest::DesktopFixture {
 protected:
  IdleDesktop() : DesktopFixture("idle") {}
};

TEST_F(IdleDesktop, ThreadsOfAnIdleProgramBarelyWake) {
  ASSERT_EQ(desktoptown::install(storage_, dir_.file("install.log")), "");
  const auto started = std::chrono::steady_clock::now();
  auto program = startProgram("orvane.log");
  ASSERT_TRUE(program);
  ASSERT_FALSE(screenshot(*program, "map").isNull());

  // Idleness is watched over real time, so the test sleeps here by design.
  // First the work of the start settles (tiles written to the cache, the
  // sync's first check, due 4 s after the start): the program counts as
  // settled once that check is due and two seconds in a row passed in which
  // its threads together switched at most a few times, or after 20 s.
  using std::chrono::seconds;
  std::this_thread::sleep_until(started + seconds(6));
  auto previous = readThreads(program->pid());
  for (int i = 0, quietSeconds = 0; i < 20 && quietSeconds < 2; ++i) {
    std::this_thread::sleep_for(seconds(1));
    auto now = readThreads(program->pid());
    const long long switches = total(switchesBetween(previous, now));
    previous = std::move(now);
    quietSeconds = switches <= 3 ? quietSeconds + 1 : 0;
  }

  // Then five seconds left alone. A thread may wake for a timer it needs (a
  // cache write, a sync check, an analytics flush) once or twice, but not
  // every second.
  constexpr long long kMostSwitchesPerThread = 3;
  const auto start = readThreads(program->pid());
  ASSERT_FALSE(start.empty()) << "cannot read the program's threads in /proc";
  std::this_thread::sleep_for(seconds(5));
  const auto delta = switchesBetween(start, readThreads(program->pid()));
  ASSERT_TRUE(program->running()) << program->log();
  for (const auto& [id, thread] : delta) {
    EXPECT_LE(thread.switches, kMostSwitchesPerThread)
        << "thread " << id << " \"" << thread.name << "\" woke while the program was idle";
  }
  std::cout << "context switches per thread in 5 s of idleness:\n" << describe(delta);

  stopProgram(*program);
}

}  // namespace
