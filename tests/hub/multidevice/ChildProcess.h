#pragma once

#include <chrono>
#include <string>
#include <vector>

#include <sys/types.h>

namespace multidevice {

// A program of this build run as a child process that the test can wait for
// with a time-out and kill. Its standard output and error go to one file, or,
// with `pipeOutput`, standard output goes to a pipe the caller reads.
class ChildProcess {
 public:
  ChildProcess() = default;
  ~ChildProcess();  // kills a child still running
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // Starts bin/`name` with `arguments`. False when it could not be started.
  bool start(const std::string& name, const std::vector<std::string>& arguments,
             const std::string& outputPath, bool pipeOutput = false);

  bool running() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }
  // A descriptor that becomes readable when the child has ended (for poll),
  // or -1 when none runs.
  int exitDescriptor() const { return pidfd_; }
  // The read end of the output pipe (with `pipeOutput`), or -1.
  int outputDescriptor() const { return outputPipe_; }

  // Waits up to `timeout` for the child to end and reaps it; true when it
  // ended (or none was running).
  bool waitFor(std::chrono::milliseconds timeout);
  // SIGKILL, then reaps it.
  void kill();

  // How the last child ended: its exit status, or -1 with the signal.
  int exitStatus() const { return exitStatus_; }
  int signal() const { return signal_; }

 private:
  void reap();

  pid_t pid_ = -1;
  int pidfd_ = -1;
  int outputPipe_ = -1;
  int exitStatus_ = -1;
  int signal_ = 0;
};

}  // namespace multidevice
