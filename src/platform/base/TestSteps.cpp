/*
 * Holds one step name to kill at and one to fail writes from, and compares each step reached with
 * both. The names are guarded by a mutex; the atomic flag in front of it spares unarmed programs
 * the lock.
 */
#include "platform/base/TestSteps.h"

#include <atomic>
#include <climits>
#include <mutex>

#include <signal.h>
#include <unistd.h>

#include "platform/base/Files.h"
#include "platform/base/Log.h"
#include "platform/base/Mutex.h"

namespace base::teststeps {
namespace {

std::atomic<bool> armed{false};

base::Mutex& stepsMutex() {
  static base::Mutex mutex;
  return mutex;
}

// Guarded by stepsMutex().
std::string& killStep() {
  static std::string step;
  return step;
}
std::string& failStep() {
  static std::string step;
  return step;
}

}  // namespace

void reached(std::string_view step) {
  if (!armed.load()) return;
  base::LockGuard lock(stepsMutex());
  // An empty name means not armed, so a step with an empty name does not match it. SIGKILL cannot
  // be caught: no destructor or exit handler runs.
  if (!killStep().empty() && step == killStep()) {
    logWarning("teststeps") << "killed at the step \"" << step << "\"";
    ::kill(::getpid(), SIGKILL);
  }
  if (!failStep().empty() && step == failStep()) {
    logWarning("teststeps") << "every write fails from the step \"" << step << "\" on";
    files::failNextWritesForTesting(INT_MAX);
  }
}

void killAt(std::string step) {
  base::LockGuard lock(stepsMutex());
  killStep() = std::move(step);
  // Set after the name and under the lock, so a thread that sees the flag finds the name in place.
  armed = true;
}

void failWritesFrom(std::string step) {
  base::LockGuard lock(stepsMutex());
  failStep() = std::move(step);
  armed = true;
}

void resetForTesting() {
  base::LockGuard lock(stepsMutex());
  killStep().clear();
  failStep().clear();
  armed = false;
}

}  // namespace base::teststeps
