/*
 * Drives a download task by hand, with no transfer behind it, to show how its reports reach the
 * callbacks. A report call only queues work; the callback runs when the loop that receives it
 * does, which is the main loop unless the callbacks name another. Recorder stores what arrives,
 * and drain() runs the main loop so that a test can look before and after delivery.
 */
#include <vector>

#include <gtest/gtest.h>

#include "platform/base/RunLoop.h"
#include "platform/net/DownloadTask.h"

namespace {

struct Recorder {
  std::vector<net::DownloadProgress> progress;
  int finished = 0;
  std::vector<net::HttpError> failures;

  // The callbacks hold a pointer to this Recorder, so it has to stay in place until the loop has
  // run the last report.
  net::DownloadCallbacks callbacks() {
    net::DownloadCallbacks c;
    c.progress = [this](const net::DownloadProgress& p) { progress.push_back(p); };
    c.finished = [this] { ++finished; };
    c.failed = [this](const net::HttpError& e) { failures.push_back(e); };
    return c;
  }
};

std::shared_ptr<net::DownloadTask> makeTask(Recorder& recorder) {
  return std::make_shared<net::DownloadTask>(net::DownloadRequest{}, recorder.callbacks());
}

void drain() {
  // Repeats until a pass runs nothing, so that work queued during one pass is run as well.
  while (base::RunLoop::main().pump() > 0) {
  }
}

TEST(DownloadTask, ReportsArriveOnTheLoopAndProgressIsMergedToTheLatest) {
  Recorder recorder;
  auto task = makeTask(recorder);
  // The third value is bytesRead, the one compared below.
  task->reportProgress({0, 100, 10});
  task->reportProgress({0, 100, 20});
  task->reportProgress({0, 100, 30});
  EXPECT_TRUE(recorder.progress.empty()) << "nothing runs before the loop does";
  drain();
  ASSERT_EQ(recorder.progress.size(), 1u);
  EXPECT_EQ(recorder.progress[0].bytesRead, 30u);

  // The earlier progress has been delivered, so this one has nothing to merge with and arrives as
  // a second report.
  task->reportProgress({0, 100, 40});
  task->reportFinished();
  drain();
  ASSERT_EQ(recorder.progress.size(), 2u) << "progress queued before the outcome still arrives";
  EXPECT_EQ(recorder.progress[1].bytesRead, 40u);
  EXPECT_EQ(recorder.finished, 1);
}

TEST(DownloadTask, OnlyTheFirstOutcomeIsReported) {
  Recorder recorder;
  auto task = makeTask(recorder);
  task->reportFailure({net::ErrorCode::TimedOut, "timed out", 0});
  task->reportFinished();
  task->reportFailure({net::ErrorCode::Unknown, "later", 0});
  // Progress that comes after an outcome is dropped, unlike progress queued before it.
  task->reportProgress({0, 1, 1});
  drain();
  EXPECT_EQ(recorder.finished, 0);
  ASSERT_EQ(recorder.failures.size(), 1u);
  EXPECT_EQ(recorder.failures[0].code, net::ErrorCode::TimedOut);
  EXPECT_TRUE(recorder.progress.empty());
  EXPECT_TRUE(task->hasEnded());
}

TEST(DownloadTask, CancelReportsARecognisableFailureOnceAndWakesTheTransfer) {
  Recorder recorder;
  auto task = makeTask(recorder);
  int woken = 0;
  // Stands for the transfer that has to be woken; the second cancel() must not call it again.
  task->setCancelHandler([&] { ++woken; });
  task->cancel();
  task->cancel();
  drain();
  EXPECT_EQ(woken, 1);
  EXPECT_TRUE(task->isCancelled());
  ASSERT_EQ(recorder.failures.size(), 1u);
  EXPECT_EQ(recorder.failures[0].code, net::ErrorCode::Cancelled);
  // Pins the number as well as the name, so renumbering the code fails here.
  EXPECT_EQ(recorder.failures[0].codeValue(), -999);
}

TEST(DownloadTask, DetachDropsEvenReportsAlreadyQueued) {
  Recorder recorder;
  auto task = makeTask(recorder);
  task->reportProgress({0, 10, 5});
  task->cancel();
  // Both the progress and the cancellation are waiting in the loop by now, so detaching has to
  // take effect at delivery and not just for later reports.
  task->detach();
  drain();
  EXPECT_TRUE(recorder.progress.empty());
  EXPECT_TRUE(recorder.failures.empty());
}

TEST(DownloadTask, ReportsGoToTheLoopNamedInTheCallbacks) {
  base::RunLoopThread thread("download-callbacks");
  thread.start();
  // Written on the other thread and read on this one, hence atomic.
  std::atomic<bool> onThatLoop{false};
  std::atomic<bool> done{false};
  net::DownloadCallbacks callbacks;
  callbacks.loop = &thread.loop();
  callbacks.finished = [&] {
    onThatLoop = thread.loop().isCurrent();
    done = true;
  };
  auto task = std::make_shared<net::DownloadTask>(net::DownloadRequest{}, callbacks);
  task->reportFinished();
  // An empty job queued behind the finish report: once it has run, the report before it has run
  // too, and the locals captured by reference are no longer in use.
  thread.loop().postAndWait([] {});
  EXPECT_TRUE(done.load());
  EXPECT_TRUE(onThatLoop.load());
}

}  // namespace
