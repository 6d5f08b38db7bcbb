#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/base/Mutex.h"

namespace base {

// What a run loop waits in instead of its own condition variable, so that a
// thread can serve another source of events (a window system's queue) while
// it waits for work: the loop calls wait() on its thread without holding its
// lock, and wake() from any thread when work arrives or the clock moves.
class RunLoopWaiter {
 public:
  virtual ~RunLoopWaiter() = default;
  // Returns after at most `seconds` of real time (negative: until woken),
  // or as soon as wake() has been called since the last wait returned.
  virtual void wait(double seconds) = 0;
  virtual void wake() = 0;
};

// A queue of work for one thread: posted tasks run in order, delayed performs
// and timers run when the process clock (base::clock()) reaches their time.
// An exception that escapes a task is logged and the loop goes on.
//
// The main run loop belongs to the thread that calls bindMainToCurrentThread()
// (the program's main() and the test main do); "on the main thread" means
// posted to RunLoop::main().
class RunLoop {
 public:
  using Task = std::function<void()>;
  using TimerId = std::uint64_t;

  RunLoop();
  ~RunLoop();
  RunLoop(const RunLoop&) = delete;
  RunLoop& operator=(const RunLoop&) = delete;

  static RunLoop& main();
  static void bindMainToCurrentThread();
  static bool isMainThread();
  // The loop currently running on this thread, or nullptr.
  static RunLoop* current();

  // Any thread.
  void post(Task task);
  // Runs the task on this loop's thread and waits for it; runs it inline when
  // called on that thread. The loop must be running (or be pumped) or this blocks.
  void postAndWait(Task task);
  // Runs the task at once on the calling thread as this loop's work, when the
  // loop is idle: nothing posted or due and no task running. The loop's own
  // thread takes no task until it returns, and current() is this loop
  // meanwhile. Returns false, running nothing, when the loop is busy. An
  // exception thrown by the task reaches the caller.
  bool runHereIfIdle(const Task& task);
  // Runs the task after `delay` seconds. Several performs may share a key;
  // cancelPerforms(key) removes all of them that have not run yet.
  void performAfter(std::string key, double delay, Task task);
  void cancelPerforms(const std::string& key);
  // A one-shot or repeating timer. A repeating timer that missed several
  // intervals (the clock jumped) fires once and is rescheduled from now.
  TimerId addTimer(double interval, bool repeats, Task task);
  void cancelTimer(TimerId id);

  // Runs until stop() is called. Binds the loop to the calling thread.
  void run();
  void stop();
  // Runs everything that is ready now (posted tasks, due timers) without
  // waiting. Returns the number of tasks run. Call on the owning thread.
  std::size_t pump();
  // Pumps until `condition` holds or `timeoutSeconds` of real time pass.
  // Returns the last value of the condition.
  bool runUntil(const std::function<bool()>& condition, double timeoutSeconds = 10.0);

  bool isCurrent() const;
  // Number of tasks and timers waiting (for tests and diagnostics).
  std::size_t pendingCount() const;
  // Seconds of the process clock until the earliest delayed perform or timer
  // is due (0 when one is overdue); negative when none waits. Any thread.
  double secondsUntilNextTimer() const;

  // Wakes the loop so it re-reads the clock. Called when a virtual clock moves.
  void wake();

  // How long one task of this loop took, in seconds: real time, and the
  // processor time of the thread that ran it.
  struct TaskDuration {
    double seconds = 0;
    double processorSeconds = 0;
  };
  using TaskObserver = std::function<void(const TaskDuration&)>;
  // Called after every task this loop runs (posted, delayed or timer), on
  // the thread that ran it, to find tasks that hold the loop too long. A
  // task that pumps the loop itself is reported after the tasks it ran.
  // Null removes it. Any thread.
  void setTaskObserver(TaskObserver observer);

  // run() waits in `waiter` (null: on its own) from now on. Call on the
  // owning thread while the loop is not waiting; the waiter must outlive its
  // installation.
  void setWaiter(RunLoopWaiter* waiter);

 private:
  struct Timer {
    TimerId id;
    double interval;
    bool repeats;
    std::string key;
    Task task;
  };

  // Takes the next ready task, or returns false. Caller holds mutex_.
  bool takeReady(Task& out, double now) ORV_REQUIRES(mutex_);
  // How long a waiter may sleep: until the earliest timer is due (real
  // seconds); negative means "until woken" (work, a new timer, the clock).
  double waitBudget(double now) const ORV_REQUIRES(mutex_);
  void execute(Task& task);
  // Ends a runHereIfIdle() run and wakes the loop for work that came meanwhile.
  void endRunHere();
  void bindToCurrentThread();
  // Wakes the thread waiting in run(), on the condition variable or in the waiter.
  void notifyWaiters();

  mutable base::Mutex mutex_;
  std::condition_variable cv_;
  std::deque<Task> tasks_ ORV_GUARDED_BY(mutex_);
  std::multimap<std::pair<double, std::uint64_t>, Timer> timers_ ORV_GUARDED_BY(mutex_);
  std::uint64_t nextTimerId_ ORV_GUARDED_BY(mutex_) = 1;
  std::uint64_t sequence_ ORV_GUARDED_BY(mutex_) = 0;
  bool stopRequested_ ORV_GUARDED_BY(mutex_) = false;
  bool woken_ ORV_GUARDED_BY(mutex_) = false;
  // Tasks taken by run() or pump() that have not ended (nested pumps count
  // apart); counted off when the taker next looks for work.
  int executing_ ORV_GUARDED_BY(mutex_) = 0;
  // A task runs through runHereIfIdle(); the loop takes nothing meanwhile.
  bool runningElsewhere_ ORV_GUARDED_BY(mutex_) = false;
  std::thread::id owner_ ORV_GUARDED_BY(mutex_);
  RunLoopWaiter* waiter_ ORV_GUARDED_BY(mutex_) = nullptr;
  std::shared_ptr<const TaskObserver> taskObserver_ ORV_GUARDED_BY(mutex_);
};

// Wakes every run loop of the process (the clock moved or was replaced).
void wakeAllRunLoops();

// A dedicated thread with its own run loop. stop() (also called by the
// destructor) ends the loop after the task that is running and joins the thread.
class RunLoopThread {
 public:
  explicit RunLoopThread(std::string name);
  ~RunLoopThread();
  RunLoopThread(const RunLoopThread&) = delete;
  RunLoopThread& operator=(const RunLoopThread&) = delete;

  // Starts the thread; does nothing when it already runs.
  void start();
  void stop();
  bool isRunning() const;
  const std::string& name() const { return name_; }
  RunLoop& loop() { return loop_; }

 private:
  std::string name_;
  RunLoop loop_;
  std::thread thread_;
  mutable base::Mutex threadMutex_;  // guards thread_
};

}  // namespace base
