#pragma once

#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <sys/types.h>

#include "platform/base/Status.h"

namespace orvtest {

// The scripted Hub peer orvane-hubpeer of this build, serving a reply table
// (the JSON tables of tests/data/hub) on 127.0.0.1, for tests that run a
// program against a Hub. Its output is read as it comes: the address line,
// then one line per request ("row N METHOD path -> answer", or "FAILED: ..."
// for a call that did not match its row or came after the last row).
// Stopped (SIGTERM) when the object goes. Any one thread at a time.
class HubPeerProgram {
 public:
  // Starts it on the table file and waits for its address. Fails with the
  // reason and what it printed: a table it cannot read, a server that does
  // not start, or no address within `timeoutSeconds`. With `keepDir` the
  // bodies of the calls whose rows say "keep" go to keepDir/row-N.body.
  static base::Result<std::unique_ptr<HubPeerProgram>> start(const std::string& tablePath,
                                                             double timeoutSeconds = 15,
                                                             const std::string& keepDir = {});
  ~HubPeerProgram();
  HubPeerProgram(const HubPeerProgram&) = delete;
  HubPeerProgram& operator=(const HubPeerProgram&) = delete;

  // The Hub's address, "http://127.0.0.1:PORT/" (a program's --hub-url).
  const std::string& url() const { return url_; }
  // The rows of the table.
  std::size_t rowCount() const { return rowCount_; }

  // Requests answered by their rows so far.
  std::size_t answered() const;
  // The failed calls so far ("FAILED: row 2 expects POST user/pull, got ...").
  std::vector<std::string> failures() const;
  // Waits until every row is answered; false when a call failed, the peer
  // ended or `timeoutSeconds` passed first (answered() tells how far it got).
  bool waitUntilAllAnswered(double timeoutSeconds = 10);
  // Lets its next held answer go (SIGUSR1).
  void release();
  // Everything it printed so far.
  std::string output() const;

  // Stops it (SIGTERM) and waits for its end: its exit status (0 when every
  // call matched its row), or -1 when it did not end within `timeoutSeconds`
  // (it is then killed). Later calls answer the same.
  int stop(double timeoutSeconds = 10);

 private:
  HubPeerProgram(pid_t pid, int outputFd);
  void readOutput();
  // Waits for output until `predicate` holds (mutex held) or the time ends.
  template <typename Predicate>
  bool waitFor(double timeoutSeconds, Predicate predicate);

  pid_t pid_;
  int outputFd_;
  std::string url_;
  std::size_t rowCount_ = 0;
  int exitStatus_ = -1;
  bool stopped_ = false;

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> lines_;  // guarded by mutex_
  std::string partial_;             // guarded by mutex_
  bool ended_ = false;              // guarded by mutex_: its output closed
  std::thread reader_;
};

}  // namespace orvtest
