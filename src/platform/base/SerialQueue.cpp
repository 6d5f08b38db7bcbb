/*
 * Serial queues here are a thin layer over a RunLoopThread: async() posts to its loop, and sync()
 * picks the cheapest place to run a task without breaking the order. Global tasks take another
 * path, through one process-wide pool with a deque per priority. dispatch() fills the deques, the
 * work() threads empty them, and a count of unfinished tasks lets drain() wait. One mutex guards
 * all of the pool's state.
 */
#include "platform/base/SerialQueue.h"

#include <algorithm>
#include <array>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include <pthread.h>

#include "platform/base/GlobalQueueLoad.h"
#include "platform/base/Log.h"
#include "platform/base/Mutex.h"
#include "platform/base/RunLoop.h"

namespace base {

SerialQueue::SerialQueue(std::string name)
    : thread_(std::make_unique<RunLoopThread>(std::move(name))) {}

SerialQueue::~SerialQueue() {
  // A queue that was never used has no running loop, and postAndWait() would block on it. The
  // empty task runs after those queued before it, so its end means that they have ended.
  if (thread_->isRunning()) {
    // Let the queued work finish before the thread stops.
    thread_->loop().postAndWait([] {});
  }
  thread_->stop();
}

void SerialQueue::async(Task task) {
  thread_->start();
  thread_->loop().post(std::move(task));
}

void SerialQueue::sync(Task task) {
  // Posting from inside the queue and waiting would wait for the very task that is calling.
  if (isCurrent()) {
    task();
    return;
  }
  thread_->start();
  // An idle queue runs the task here, as its work: no hop to its thread and
  // back, and still one task at a time, in order.
  if (thread_->loop().runHereIfIdle(task)) return;
  // The loop logs an exception that escapes a task, so it is caught here and carried back to the
  // caller. The captured references stay valid because postAndWait() returns only after the task.
  std::exception_ptr error;
  thread_->loop().postAndWait([&] {
    try {
      task();
    } catch (...) {
      error = std::current_exception();
    }
  });
  if (error) std::rethrow_exception(error);
}

bool SerialQueue::isCurrent() const {
  return RunLoop::current() == &thread_->loop();
}

const std::string& SerialQueue::name() const {
  return thread_->name();
}

namespace {

// The shared pool behind dispatchGlobal(). Its threads are joined at process
// exit; work still queued then is dropped.
class GlobalPool {
 public:
  static GlobalPool& instance() {
    static GlobalPool pool;
    return pool;
  }

  ~GlobalPool() {
    {
      base::LockGuard lock(mutex_);
      stopping_ = true;
    }
    cv_.notify_all();
    for (auto& t : threads_) t.join();
  }

  void dispatch(QueuePriority priority, std::function<void()> task) {
    {
      base::LockGuard lock(mutex_);
      if (stopping_) return;
      queues_[static_cast<std::size_t>(priority)].push_back(std::move(task));
      ++outstanding_;
      startThreadsLocked();
    }
    cv_.notify_one();
  }

  std::size_t outstanding() {
    base::LockGuard lock(mutex_);
    return outstanding_;
  }

  void drain() {
    base::UniqueLock lock(mutex_);
    // Waits for the count to reach zero, so tasks dispatched during the wait prolong it. A global
    // task must not call this: its own count would hold it up.
    lock.wait(idle_, [this]() ORV_REQUIRES(mutex_) { return outstanding_ == 0; });
  }

 private:
  void startThreadsLocked() ORV_REQUIRES(mutex_) {
    if (!threads_.empty()) return;
    // hardware_concurrency() may return 0 when unknown, which gives 2 threads; 3 gives 3 and 16
    // gives 4.
    unsigned n = std::clamp(std::thread::hardware_concurrency(), 2u, 4u);
    for (unsigned i = 0; i < n; ++i) {
      threads_.emplace_back([this] { work(); });
      pthread_setname_np(threads_.back().native_handle(), "global-queue");
    }
  }

  void work() {
    for (;;) {
      std::function<void()> task;
      {
        base::UniqueLock lock(mutex_);
        lock.wait(cv_, [this]() ORV_REQUIRES(mutex_) {
          return stopping_ ||
                 std::any_of(queues_.begin(), queues_.end(), [](auto& q) { return !q.empty(); });
        });
        if (stopping_) return;
        // The index is the enum's value, so High (0) is looked at first: a High task is taken
        // before Low ones queued earlier.
        for (auto& q : queues_) {
          if (!q.empty()) {
            task = std::move(q.front());
            q.pop_front();
            break;
          }
        }
      }
      try {
        task();
      } catch (const std::exception& e) {
        logError("queue") << "global task ended with an exception: " << e.what();
      } catch (...) {
        logError("queue") << "global task ended with an unknown exception";
      }
      {
        // Counted off after the task has ended, not when it is taken, so drain() covers running
        // tasks too.
        base::LockGuard lock(mutex_);
        --outstanding_;
        if (outstanding_ == 0) idle_.notify_all();
      }
    }
  }

  base::Mutex mutex_;
  std::condition_variable cv_;
  std::condition_variable idle_;
  std::array<std::deque<std::function<void()>>, 4> queues_ ORV_GUARDED_BY(mutex_);
  std::size_t outstanding_ ORV_GUARDED_BY(mutex_) = 0;
  std::vector<std::thread> threads_ ORV_GUARDED_BY(mutex_);
  bool stopping_ ORV_GUARDED_BY(mutex_) = false;
};

}  // namespace

void dispatchGlobal(QueuePriority priority, std::function<void()> task) {
  GlobalPool::instance().dispatch(priority, std::move(task));
}

void drainGlobalQueues() {
  GlobalPool::instance().drain();
}

std::size_t globalTasksOutstanding() {
  return GlobalPool::instance().outstanding();
}

}  // namespace base
