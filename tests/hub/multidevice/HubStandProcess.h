#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

#include "hub/multidevice/ChildProcess.h"

namespace multidevice {

// orvane-hubstand as a child process on one state file: started, killed
// (SIGKILL) and started again on the same file and port. A thread of its own
// reads the program's standard output (its address line, then one line per
// request) so that the program never blocks on a full pipe.
class HubStandProcess {
 public:
  HubStandProcess(std::string databasePath, std::string errorsPath);
  ~HubStandProcess();
  HubStandProcess(const HubStandProcess&) = delete;
  HubStandProcess& operator=(const HubStandProcess&) = delete;

  // Starts the program (on a free port the first time, then on the same
  // port; when another program took that port meanwhile, on a free one) and
  // waits until it prints its address; false, with the reason in `error`,
  // when it did not come up in time.
  bool start(std::string& error);
  // SIGKILL: whatever it had not committed is gone.
  void kill();
  // SIGTERM and the exit status (0 expected), or -1 when it did not end in time.
  int stop();
  bool running() const { return child_.running(); }
  int port() const { return port_; }
  std::string url() const;
  // The last lines it printed, for a failure report.
  std::string recentLines() const;

 private:
  bool startOn(int port, std::string& error);
  void readOutput(int descriptor);
  void joinReader();

  std::string databasePath_;
  std::string errorsPath_;
  ChildProcess child_;
  int port_ = 0;
  std::thread reader_;
  mutable std::mutex linesMutex_;
  std::condition_variable linesChanged_;
  std::deque<std::string> lines_;  // guarded by linesMutex_
  std::string address_;            // guarded by linesMutex_: the address line of this start
  bool ended_ = false;             // guarded by linesMutex_: the output reached its end
};

}  // namespace multidevice
