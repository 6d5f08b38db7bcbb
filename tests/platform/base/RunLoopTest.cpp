#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/base/Clock.h"
#include "platform/base/Mutex.h"
#include "platform/base/RunLoop.h"
#include "platform/base/SerialQueue.h"

namespace {

class RunLoopTest : public ::testing::Test {
 protected:
  base::VirtualClock clock_;
  base::ScopedClockOverride override_{clock_};
  base::RunLoop& loop_ = base::RunLoop::main();

  void TearDown() override {
    loop_.cancelPerforms("a");
    loop_.cancelPerforms("b");
    loop_.pump();
  }
};

TEST_F(RunLoopTest, DelayedPerformsRunOnlyWhenTheirTimeComes) {
  std::vector<std::string> ran;
  loop_.performAfter("a", 2.0, [&] { ran.push_back("a2"); });
  loop_.performAfter("b", 1.0, [&] { ran.push_back("b1"); });
  loop_.pump();
  EXPECT_TRUE(ran.empty());
  clock_.advance(1.0);
  loop_.pump();
  EXPECT_EQ(ran, (std::vector<std::string>{"b1"}));
  clock_.advance(0.999);
  loop_.pump();
  EXPECT_EQ(ran.size(), 1u);
  clock_.advance(0.001);
  loop_.pump();
  EXPECT_EQ(ran, (std::vector<std::string>{"b1", "a2"}));
}

TEST_F(RunLoopTest, CancelledPerformNeverRuns) {
  int ran = 0;
  loop_.performAfter("a", 2.0, [&] { ++ran; });
  clock_.advance(1.0);
  loop_.pump();
  loop_.cancelPerforms("a");
  clock_.advance(5.0);
  loop_.pump();
  EXPECT_EQ(ran, 0);
}

TEST_F(RunLoopTest, CancelBetweenTwoPerformsOfOneKeyLeavesTheSecond) {
  std::vector<int> ran;
  loop_.performAfter("a", 2.0, [&] { ran.push_back(1); });
  loop_.cancelPerforms("a");
  loop_.performAfter("a", 2.0, [&] { ran.push_back(2); });
  loop_.performAfter("b", 2.0, [&] { ran.push_back(3); });  // another key is untouched
  clock_.advance(2.0);
  loop_.pump();
  EXPECT_EQ(ran, (std::vector<int>{2, 3}));
}

TEST_F(RunLoopTest, RepeatingTimerFiresOncePerIntervalAndStopsWhenCancelled) {
  int fired = 0;
  auto id = loop_.addTimer(1.5, true, [&] { ++fired; });
  for (int i = 0; i < 10; ++i) {  // 10 s in steps of 1 s: fires at 1.5, 3, ..., 9
    clock_.advance(1.0);
    loop_.pump();
  }
  EXPECT_EQ(fired, 6);
  // A jump over several intervals fires once, not once per missed interval.
  clock_.advance(30.0);
  loop_.pump();
  EXPECT_EQ(fired, 7);
  loop_.cancelTimer(id);
  clock_.advance(10.0);
  loop_.pump();
  EXPECT_EQ(fired, 7);
}

TEST_F(RunLoopTest, OneShotTimerFiresOnce) {
  int fired = 0;
  loop_.addTimer(1.0, false, [&] { ++fired; });
  clock_.advance(5.0);
  loop_.pump();
  clock_.advance(5.0);
  loop_.pump();
  EXPECT_EQ(fired, 1);
}

TEST_F(RunLoopTest, ExceptionInATaskIsContainedAndTheLoopGoesOn) {
  int after = 0;
  loop_.post([] { throw std::runtime_error("boom"); });
  loop_.post([&] { ++after; });
  loop_.pump();
  EXPECT_EQ(after, 1);
}

TEST_F(RunLoopTest, TaskObserverSeesEveryTaskUntilRemoved) {
  std::vector<std::string> seen;
  std::vector<base::RunLoop::TaskDuration> durations;
  std::string running;
  loop_.setTaskObserver([&](const base::RunLoop::TaskDuration& d) {
    seen.push_back(running);
    durations.push_back(d);
    running = "outer";
  });
  loop_.post([&] { running = "plain"; });
  loop_.post([&] {
    running = "throws";
    throw std::runtime_error("boom");
  });
  loop_.addTimer(1.0, false, [&] { running = "timer"; });
  clock_.advance(1.0);
  loop_.pump();
  // A task that pumps the loop is reported after the task it ran, and took
  // at least as long.
  loop_.post([&] {
    loop_.post([&] { running = "inner"; });
    loop_.pump();
  });
  loop_.pump();
  EXPECT_EQ(seen, (std::vector<std::string>{"plain", "throws", "timer", "inner", "outer"}));
  ASSERT_EQ(durations.size(), 5u);
  for (const auto& d : durations) {
    EXPECT_GE(d.seconds, 0);
    EXPECT_GE(d.processorSeconds, 0);
  }
  EXPECT_GE(durations[4].seconds, durations[3].seconds);

  loop_.setTaskObserver(nullptr);
  loop_.post([] {});
  loop_.pump();
  EXPECT_EQ(seen.size(), 5u);
}

TEST_F(RunLoopTest, ThreadTimerFiresWhenTheVirtualClockMoves) {
  base::RunLoopThread thread("timer-thread");
  thread.start();
  std::atomic<int> fired{0};
  thread.loop().post([&] { thread.loop().performAfter("a", 90.0, [&] { ++fired; }); });
  thread.loop().postAndWait([] {});
  clock_.advance(89.0);
  thread.loop().postAndWait([] {});
  EXPECT_EQ(fired.load(), 0);
  clock_.advance(1.0);
  EXPECT_TRUE(loop_.runUntil([&] { return fired.load() == 1; }, 5.0));
  thread.stop();
  EXPECT_FALSE(thread.isRunning());
}

TEST_F(RunLoopTest, PostAndWaitRunsOnTheTargetThread) {
  base::RunLoopThread thread("worker");
  thread.start();
  std::thread::id seen;
  thread.loop().postAndWait([&] { seen = std::this_thread::get_id(); });
  EXPECT_NE(seen, std::this_thread::get_id());
  EXPECT_NE(seen, std::thread::id());
}

TEST_F(RunLoopTest, RunUntilGivesUpAfterItsTimeout) {
  EXPECT_FALSE(loop_.runUntil([] { return false; }, 0.05));
}

TEST_F(RunLoopTest, PerformFromAnotherThreadWakesALoopWaitingWithoutTimers) {
  base::RunLoopThread thread("idle-thread");
  thread.start();
  thread.loop().postAndWait([] {});  // the loop is up; it now waits with nothing due
  std::atomic<int> fired{0};
  // Due at once on a clock that does not move: only the wake can run it.
  thread.loop().performAfter("a", 0.0, [&] { ++fired; });
  EXPECT_TRUE(loop_.runUntil([&] { return fired.load() == 1; }, 5.0));
  thread.stop();
}

// Records how long the loop asks to wait each time, and waits until woken
// whatever the time asked (the test wakes it).
class RecordingWaiter : public base::RunLoopWaiter {
 public:
  void wait(double seconds) override {
    base::UniqueLock lock(mutex_);
    waits_.push_back(seconds);
    changed_.notify_all();
    lock.wait(changed_, [this]() ORV_REQUIRES(mutex_) { return woken_; });
    woken_ = false;
  }
  void wake() override {
    {
      base::LockGuard lock(mutex_);
      woken_ = true;
    }
    changed_.notify_all();
  }
  // The times asked so far, once there are at least `count` (bounded wait).
  std::vector<double> waitsOnceThereAre(std::size_t count) {
    base::UniqueLock lock(mutex_);
    lock.waitFor(changed_, std::chrono::seconds(10),
                 [&]() ORV_REQUIRES(mutex_) { return waits_.size() >= count; });
    return waits_;
  }

 private:
  base::Mutex mutex_;
  std::condition_variable changed_;
  bool woken_ ORV_GUARDED_BY(mutex_) = false;
  std::vector<double> waits_ ORV_GUARDED_BY(mutex_);
};

// On the real clock an idle loop sleeps until woken, and a loop with a timer
// sleeps until that timer is due: it never wakes just to look at the clock.
TEST(RunLoopWaitTest, AnIdleLoopWaitsForWorkAndATimedOneForItsNextTimer) {
  base::RunLoop loop;
  RecordingWaiter waiter;
  loop.setWaiter(&waiter);
  std::thread runner([&] { loop.run(); });

  std::vector<double> waits = waiter.waitsOnceThereAre(1);
  ASSERT_GE(waits.size(), 1u);
  EXPECT_LT(waits.back(), 0) << "an idle loop must wait until woken";

  loop.performAfter("far", 100.0, [] {});
  waits = waiter.waitsOnceThereAre(2);
  ASSERT_GE(waits.size(), 2u) << "a new timer must wake the loop";
  EXPECT_GT(waits.back(), 99.0);
  EXPECT_LE(waits.back(), 100.0);

  loop.cancelPerforms("far");
  loop.stop();
  runner.join();
  loop.setWaiter(nullptr);
}

TEST(SerialQueueTest, RunsTasksInOrderAndSyncSeesEarlierAsyncWork) {
  base::SerialQueue queue("ordered");
  std::vector<int> seen;
  for (int i = 0; i < 100; ++i) queue.async([&seen, i] { seen.push_back(i); });
  std::size_t count = 0;
  queue.sync([&] { count = seen.size(); });
  EXPECT_EQ(count, 100u);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(seen[i], i);
}

TEST(SerialQueueTest, NestedSyncRunsInlineAndExceptionsReachTheCaller) {
  base::SerialQueue queue("nested");
  bool inner = false;
  queue.sync([&] { queue.sync([&] { inner = queue.isCurrent(); }); });
  EXPECT_TRUE(inner);
  EXPECT_FALSE(queue.isCurrent());
  EXPECT_THROW(queue.sync([] { throw std::runtime_error("x"); }), std::runtime_error);
  // The queue is not left taken by the task that threw.
  bool after = false;
  queue.async([&] { after = true; });
  queue.sync([] {});
  EXPECT_TRUE(after);
}

TEST(SerialQueueTest, SyncOnAnIdleQueueRunsOnTheCallingThreadAsTheQueuesWork) {
  base::SerialQueue queue("idle");
  std::thread::id ranOn;
  bool current = false;
  bool nested = false;
  queue.sync([&] {
    ranOn = std::this_thread::get_id();
    current = queue.isCurrent();
    queue.sync([&] { nested = queue.isCurrent(); });
  });
  EXPECT_EQ(ranOn, std::this_thread::get_id());
  EXPECT_TRUE(current);
  EXPECT_TRUE(nested);
  EXPECT_FALSE(queue.isCurrent());
}

// While a sync runs on its caller's thread, the queue's thread takes nothing:
// neither work queued meanwhile nor a perform the task left on the queue's
// loop; a sync called meanwhile waits its turn behind the work queued before it.
TEST(SerialQueueTest, WorkArrivingWhileASyncRunsOnItsCallersThreadWaitsForIt) {
  using namespace std::chrono_literals;
  base::SerialQueue queue("exclusion");
  std::vector<std::string> order;  // touched only by the queue's work
  std::promise<void> entered;
  std::promise<void> release;
  std::promise<void> performed;
  std::atomic<bool> ranDuringTheSync{false};
  std::atomic<bool> inSync{false};
  std::thread first([&] {
    queue.sync([&] {
      inSync = true;
      order.push_back("first sync");
      base::RunLoop::current()->performAfter("", 0, [&] {
        if (inSync) ranDuringTheSync = true;
        order.push_back("perform");
        performed.set_value();
      });
      entered.set_value();
      release.get_future().wait();
      order.push_back("first sync ends");
      inSync = false;
    });
  });
  entered.get_future().wait();
  queue.async([&] {
    if (inSync) ranDuringTheSync = true;
    order.push_back("async");
  });
  std::thread second([&] { queue.sync([&] { order.push_back("second sync"); }); });
  base::wakeAllRunLoops();  // as when the clock moves: the woken loop still takes nothing
  std::this_thread::sleep_for(30ms);
  release.set_value();
  first.join();
  second.join();
  performed.get_future().wait();
  queue.sync([] {});
  EXPECT_FALSE(ranDuringTheSync);
  ASSERT_EQ(order.size(), 5u);
  EXPECT_EQ(order[0], "first sync");
  EXPECT_EQ(order[1], "first sync ends");
  auto at = [&](const std::string& entry) { return std::find(order.begin(), order.end(), entry); };
  EXPECT_LT(at("async"), at("second sync"));
  EXPECT_NE(at("perform"), order.end());
}

// Several threads mix async and sync work on one queue: every task runs alone,
// each thread's tasks run in the order it gave them, and a sync sees all of
// its thread's earlier work done. The tasks share unguarded state, so the
// thread sanitizer also sees whether the queue orders them.
TEST(SerialQueueTest, ThreadsMixingAsyncAndSyncWorkRunOneTaskAtATimeInTheirOrder) {
  constexpr int kThreads = 4;
  constexpr int kTasks = 1500;
  base::SerialQueue queue("mixed");
  std::atomic<bool> busy{false};
  std::atomic<int> overlaps{0};
  std::vector<int> doneByThread(kThreads, 0);  // touched only by the queue's work
  int outOfOrder = 0;
  int syncsMissingWork = 0;
  auto task = [&](int thread, int index) {
    if (busy.exchange(true)) ++overlaps;
    if (doneByThread[thread] != index) ++outOfOrder;
    doneByThread[thread] = index + 1;
    busy = false;
  };
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kTasks; ++i) {
        if ((i + t) % 3 == 0) {
          queue.sync([&, t, i] {
            if (doneByThread[t] != i) ++syncsMissingWork;
            task(t, i);
            if (i % 7 == 0) queue.sync([] {});  // nested: runs inline
          });
        } else {
          queue.async([&task, t, i] { task(t, i); });
        }
      }
    });
  }
  for (auto& thread : threads) thread.join();
  queue.sync([] {});
  EXPECT_EQ(overlaps.load(), 0);
  EXPECT_EQ(outOfOrder, 0);
  EXPECT_EQ(syncsMissingWork, 0);
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(doneByThread[t], kTasks);
}

TEST(GlobalQueueTest, RunsEveryTaskAndDrainWaitsForThem) {
  std::atomic<int> done{0};
  for (int i = 0; i < 200; ++i) {
    base::dispatchGlobal(i % 2 ? base::QueuePriority::High : base::QueuePriority::Background,
                         [&] { ++done; });
  }
  base::drainGlobalQueues();
  EXPECT_EQ(done.load(), 200);
}

}  // namespace
