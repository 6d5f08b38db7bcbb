#pragma once

#include <functional>
#include <memory>
#include <string>

namespace base {

class RunLoopThread;

// Work items that run one at a time, in order, on the queue's own thread
// (started on first use). sync() called from inside the queue runs inline,
// so nested use does not deadlock; sync() on an idle queue runs the task on
// the calling thread, the queue's thread taking no work until it ends. The
// destructor finishes the work already queued, then joins the thread.
class SerialQueue {
 public:
  using Task = std::function<void()>;

  explicit SerialQueue(std::string name);
  ~SerialQueue();
  SerialQueue(const SerialQueue&) = delete;
  SerialQueue& operator=(const SerialQueue&) = delete;

  // Any thread.
  void async(Task task);
  // Runs the task as the queue's work after the work queued before it and
  // waits for it: on the calling thread when the queue is idle, otherwise on
  // the queue's thread. An exception thrown by the task reaches the caller.
  void sync(Task task);
  // True while the calling thread is running a task of this queue.
  bool isCurrent() const;
  const std::string& name() const;

 private:
  std::unique_ptr<RunLoopThread> thread_;
};

enum class QueuePriority { High, Default, Low, Background };

// Fire-and-forget work on a small shared pool of threads; higher priorities
// are taken first. Any thread.
void dispatchGlobal(QueuePriority priority, std::function<void()> task);
// Blocks until every global task queued so far has finished (tests, shutdown).
void drainGlobalQueues();

}  // namespace base
