#include "platform/base/RunLoop.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <exception>
#include <future>
#include <set>

#include <pthread.h>

#include "platform/base/Clock.h"
#include "platform/base/Log.h"
#include "platform/base/Mutex.h"

namespace base {
namespace {

thread_local RunLoop* currentLoop = nullptr;

// The registry outlives every run loop, including those that static objects
// of other units destroy at exit after this unit's statics would be gone.
base::Mutex& registryMutex() {
  static auto* m = new base::Mutex;
  return *m;
}
std::set<RunLoop*>& registry() {
  static auto* r = new std::set<RunLoop*>;
  return *r;
}

base::Mutex mainThreadMutex;
std::thread::id mainThreadId ORV_GUARDED_BY(mainThreadMutex);
bool mainThreadBound ORV_GUARDED_BY(mainThreadMutex) = false;

// The longest single wait for a far timer: keeps the time-outs of condition
// variables and window systems (milliseconds in an int) in range. The loop
// then looks at the clock and waits again.
constexpr double kLongestWait = 24 * 3600.0;

}  // namespace

RunLoop::RunLoop() {
  base::LockGuard lock(registryMutex());
  registry().insert(this);
}

RunLoop::~RunLoop() {
  base::LockGuard lock(registryMutex());
  registry().erase(this);
}

RunLoop& RunLoop::main() {
  static RunLoop* loop = [] {
    auto* l = new RunLoop();  // lives for the whole process; threads may post late
    return l;
  }();
  {
    base::LockGuard lock(mainThreadMutex);
    if (!mainThreadBound) {
      mainThreadBound = true;
      mainThreadId = std::this_thread::get_id();
    }
  }
  return *loop;
}

void RunLoop::bindMainToCurrentThread() {
  {
    base::LockGuard lock(mainThreadMutex);
    mainThreadBound = true;
    mainThreadId = std::this_thread::get_id();
  }
  RunLoop& m = main();
  base::LockGuard lock(m.mutex_);
  m.owner_ = std::this_thread::get_id();
}

bool RunLoop::isMainThread() {
  base::LockGuard lock(mainThreadMutex);
  return mainThreadBound && mainThreadId == std::this_thread::get_id();
}

RunLoop* RunLoop::current() {
  if (currentLoop) return currentLoop;
  if (isMainThread()) return &main();
  return nullptr;
}

void RunLoop::post(Task task) {
  {
    base::LockGuard lock(mutex_);
    tasks_.push_back(std::move(task));
  }
  notifyWaiters();
}

void RunLoop::postAndWait(Task task) {
  if (isCurrent()) {
    execute(task);
    return;
  }
  std::promise<void> done;
  auto future = done.get_future();
  post([&task, &done] {
    try {
      task();
    } catch (...) {
      done.set_exception(std::current_exception());
      return;
    }
    done.set_value();
  });
  future.get();
}

bool RunLoop::runHereIfIdle(const Task& task) {
  {
    base::LockGuard lock(mutex_);
    if (executing_ > 0 || runningElsewhere_ || !tasks_.empty() ||
        (!timers_.empty() && timers_.begin()->first.first <= clock().now())) {
      return false;
    }
    runningElsewhere_ = true;
  }
  // Gives the caller its own loop back and the loop its work, also when the task throws.
  struct Ending {
    RunLoop* loop;
    RunLoop* previous;
    ~Ending() {
      currentLoop = previous;
      loop->endRunHere();
    }
  } ending{this, currentLoop};
  currentLoop = this;
  task();
  return true;
}

void RunLoop::endRunHere() {
  bool pending = false;
  {
    base::LockGuard lock(mutex_);
    runningElsewhere_ = false;
    pending = !tasks_.empty() || !timers_.empty();
    if (pending) woken_ = true;
  }
  if (pending) notifyWaiters();
}

void RunLoop::performAfter(std::string key, double delay, Task task) {
  {
    base::LockGuard lock(mutex_);
    double due = clock().now() + std::max(0.0, delay);
    std::uint64_t id = nextTimerId_++;
    timers_.emplace(std::make_pair(due, sequence_++),
                    Timer{id, 0.0, false, std::move(key), std::move(task)});
    // The waiting loop sleeps until its earliest time: it must look again.
    woken_ = true;
  }
  notifyWaiters();
}

void RunLoop::cancelPerforms(const std::string& key) {
  base::LockGuard lock(mutex_);
  std::erase_if(timers_,
                [&key](const auto& t) { return !t.second.key.empty() && t.second.key == key; });
}

RunLoop::TimerId RunLoop::addTimer(double interval, bool repeats, Task task) {
  TimerId id;
  {
    base::LockGuard lock(mutex_);
    id = nextTimerId_++;
    double due = clock().now() + std::max(0.0, interval);
    timers_.emplace(std::make_pair(due, sequence_++),
                    Timer{id, std::max(interval, 1e-3), repeats, std::string(), std::move(task)});
    woken_ = true;
  }
  notifyWaiters();
  return id;
}

void RunLoop::cancelTimer(TimerId id) {
  base::LockGuard lock(mutex_);
  std::erase_if(timers_, [id](const auto& t) { return t.second.id == id; });
}

bool RunLoop::takeReady(Task& out, double now) {
  if (runningElsewhere_) return false;
  if (!tasks_.empty()) {
    out = std::move(tasks_.front());
    tasks_.pop_front();
    return true;
  }
  if (!timers_.empty() && timers_.begin()->first.first <= now) {
    auto node = timers_.extract(timers_.begin());
    Timer& t = node.mapped();
    if (t.repeats) {
      // Keep the timer: the copy runs now, the original waits for its next time.
      out = t.task;
      double next = node.key().first + t.interval;
      if (next <= now) next = now + t.interval;
      node.key() = std::make_pair(next, sequence_++);
      timers_.insert(std::move(node));
    } else {
      out = std::move(t.task);
    }
    return true;
  }
  return false;
}

double RunLoop::waitBudget(double now) const {
  // Nothing to wake for but work, a new timer or a moved clock, each of
  // which wakes the loop.
  if (timers_.empty() || clock().isVirtual()) return -1.0;
  return std::clamp(timers_.begin()->first.first - now, 0.0, kLongestWait);
}

void RunLoop::setTaskObserver(TaskObserver observer) {
  base::LockGuard lock(mutex_);
  taskObserver_ = observer ? std::make_shared<const TaskObserver>(std::move(observer)) : nullptr;
}

namespace {

double threadProcessorSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

}  // namespace

void RunLoop::execute(Task& task) {
  std::shared_ptr<const TaskObserver> observer;
  {
    base::LockGuard lock(mutex_);
    observer = taskObserver_;
  }
  const auto startTime =
      observer ? std::chrono::steady_clock::now() : std::chrono::steady_clock::time_point();
  const double startProcessor = observer ? threadProcessorSeconds() : 0;
  RunLoop* previous = currentLoop;
  currentLoop = this;
  try {
    task();
  } catch (const std::exception& e) {
    logError("runloop") << "task ended with an exception: " << e.what();
  } catch (...) {
    logError("runloop") << "task ended with an unknown exception";
  }
  currentLoop = previous;
  if (observer) {
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - startTime;
    (*observer)({elapsed.count(), threadProcessorSeconds() - startProcessor});
  }
}

void RunLoop::bindToCurrentThread() {
  base::LockGuard lock(mutex_);
  owner_ = std::this_thread::get_id();
}

void RunLoop::run() {
  bindToCurrentThread();
  RunLoop* previous = currentLoop;
  currentLoop = this;
  bool took = false;  // a task taken has run and is not yet counted off
  for (;;) {
    Task task;
    {
      base::UniqueLock lock(mutex_);
      if (took) --executing_;
      took = false;
      for (;;) {
        if (stopRequested_) {
          stopRequested_ = false;
          currentLoop = previous;
          return;
        }
        if (takeReady(task, clock().now())) {
          ++executing_;
          took = true;
          break;
        }
        // While a task runs elsewhere, the end of that run wakes the loop.
        double budget = runningElsewhere_ ? -1.0 : waitBudget(clock().now());
        woken_ = false;
        auto ready = [this]() ORV_REQUIRES(mutex_) {
          return woken_ || stopRequested_ || (!tasks_.empty() && !runningElsewhere_);
        };
        if (RunLoopWaiter* waiter = waiter_) {
          // The waiter serves its own events meanwhile; work posted after
          // the check above wakes it, so nothing waits longer than it should.
          lock.unlock();
          waiter->wait(budget);
          lock.lock();
        } else if (budget < 0) {
          lock.wait(cv_, ready);
        } else {
          lock.waitFor(cv_, std::chrono::duration<double>(budget), ready);
        }
      }
    }
    execute(task);
  }
}

void RunLoop::stop() {
  {
    base::LockGuard lock(mutex_);
    stopRequested_ = true;
  }
  notifyWaiters();
}

std::size_t RunLoop::pump() {
  std::size_t count = 0;
  // A task that re-posts itself must not keep pump() from returning.
  constexpr std::size_t kMaxTasksPerPump = 100000;
  bool took = false;
  while (count < kMaxTasksPerPump) {
    Task task;
    {
      base::LockGuard lock(mutex_);
      if (took) --executing_;
      took = false;
      if (!takeReady(task, clock().now())) break;
      ++executing_;
      took = true;
    }
    execute(task);
    ++count;
  }
  if (took) {
    base::LockGuard lock(mutex_);
    --executing_;
  }
  return count;
}

bool RunLoop::runUntil(const std::function<bool()>& condition, double timeoutSeconds) {
  using Steady = std::chrono::steady_clock;
  auto deadline = Steady::now() + std::chrono::duration_cast<Steady::duration>(
                                      std::chrono::duration<double>(timeoutSeconds));
  for (;;) {
    if (condition()) return true;
    if (pump() > 0) continue;
    if (Steady::now() >= deadline) return condition();
    base::UniqueLock lock(mutex_);
    double budget = waitBudget(clock().now());
    // Work posted to this loop or a moved clock wakes the waiter; other
    // threads' progress shows only through the condition, so look again soon.
    constexpr double kConditionPoll = 0.005;
    budget = budget < 0 ? kConditionPoll : std::min(budget, kConditionPoll);
    woken_ = false;
    lock.waitFor(cv_, std::chrono::duration<double>(budget), [this]() ORV_REQUIRES(mutex_) {
      return woken_ || (!tasks_.empty() && !runningElsewhere_);
    });
  }
}

bool RunLoop::isCurrent() const {
  if (currentLoop == this) return true;
  base::LockGuard lock(mutex_);
  return owner_ == std::this_thread::get_id();
}

std::size_t RunLoop::pendingCount() const {
  base::LockGuard lock(mutex_);
  return tasks_.size() + timers_.size();
}

double RunLoop::secondsUntilNextTimer() const {
  base::LockGuard lock(mutex_);
  if (timers_.empty()) return -1.0;
  return std::max(0.0, timers_.begin()->first.first - clock().now());
}

void RunLoop::wake() {
  {
    base::LockGuard lock(mutex_);
    woken_ = true;
  }
  notifyWaiters();
}

void RunLoop::notifyWaiters() {
  {
    // Under the lock, so that a waiter being uninstalled is not woken after.
    base::LockGuard lock(mutex_);
    if (waiter_) waiter_->wake();
  }
  cv_.notify_all();
}

void RunLoop::setWaiter(RunLoopWaiter* waiter) {
  base::LockGuard lock(mutex_);
  waiter_ = waiter;
}

void wakeAllRunLoops() {
  base::LockGuard lock(registryMutex());
  for (RunLoop* loop : registry()) loop->wake();
}

RunLoopThread::RunLoopThread(std::string name) : name_(std::move(name)) {}

RunLoopThread::~RunLoopThread() {
  stop();
}

void RunLoopThread::start() {
  base::LockGuard lock(threadMutex_);
  if (thread_.joinable()) return;
  thread_ = std::thread([this] {
    pthread_setname_np(pthread_self(), name_.substr(0, 15).c_str());
    loop_.run();
  });
}

void RunLoopThread::stop() {
  std::thread t;
  {
    base::LockGuard lock(threadMutex_);
    if (!thread_.joinable()) return;
    t = std::move(thread_);
  }
  loop_.stop();
  if (t.get_id() == std::this_thread::get_id()) {
    t.detach();  // stop() from inside the loop: the thread ends on its own after this task
    return;
  }
  t.join();
}

bool RunLoopThread::isRunning() const {
  base::LockGuard lock(threadMutex_);
  return thread_.joinable();
}

}  // namespace base
