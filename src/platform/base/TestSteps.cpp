#include "platform/base/TestSteps.h"

#include <atomic>
#include <climits>
#include <mutex>

#include <signal.h>
#include <unistd.h>

#include "platform/base/Files.h"
#include "platform/base/Log.h"

namespace base::teststeps {
namespace {

std::atomic<bool> armed{false};

std::mutex& stepsMutex() {
  static std::mutex mutex;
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
  std::lock_guard lock(stepsMutex());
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
  std::lock_guard lock(stepsMutex());
  killStep() = std::move(step);
  armed = true;
}

void failWritesFrom(std::string step) {
  std::lock_guard lock(stepsMutex());
  failStep() = std::move(step);
  armed = true;
}

void resetForTesting() {
  std::lock_guard lock(stepsMutex());
  killStep().clear();
  failStep().clear();
  armed = false;
}

}  // namespace base::teststeps
