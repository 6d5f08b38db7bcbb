/*
 * Runs a program from the build's program directory with posix_spawn and follows its end through a
 * pidfd. A successful start leaves one child to be reaped, and waitFor, kill, a new start and the
 * destructor do so through reap, which records how the child ended and forgets its pid. The output
 * pipe outlives the child, so that what it left there can still be read until the next start or
 * destruction.
 */
#include "hub/multidevice/ChildProcess.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/BuildPaths.h"

extern char** environ;

namespace multidevice {

ChildProcess::~ChildProcess() {
  kill();
  if (outputPipe_ >= 0) ::close(outputPipe_);
}

bool ChildProcess::start(const std::string& name, const std::vector<std::string>& arguments,
                         const std::string& outputPath, bool pipeOutput) {
  kill();
  if (outputPipe_ >= 0) ::close(outputPipe_);
  outputPipe_ = -1;
  exitStatus_ = -1;
  signal_ = 0;
  std::vector<std::string> argv = {std::string(ORV_PROGRAM_DIR) + "/" + name};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  std::vector<char*> raw;
  for (auto& argument : argv) raw.push_back(argument.data());
  raw.push_back(nullptr);

  int pipeEnds[2] = {-1, -1};
  if (pipeOutput && ::pipe2(pipeEnds, O_CLOEXEC) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 2, outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  if (pipeOutput) {
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
  } else {
    // The actions run in the order added, so descriptor 2 is already the output file here and both
    // streams share one file offset.
    posix_spawn_file_actions_adddup2(&actions, 2, 1);
  }
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, raw[0], &actions, nullptr, raw.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The child has its own copy of the write end. While this one stayed open, a reader would never
  // see the end of the output.
  if (pipeOutput) ::close(pipeEnds[1]);
  if (spawned != 0) {
    if (pipeOutput) ::close(pipeEnds[0]);
    return false;
  }
  pid_ = pid;
  pidfd_ = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  outputPipe_ = pipeOutput ? pipeEnds[0] : -1;
  return true;
}

bool ChildProcess::waitFor(std::chrono::milliseconds timeout) {
  if (pid_ <= 0) return true;
  if (pidfd_ >= 0) {
    pollfd entry{pidfd_, POLLIN, 0};
    if (::poll(&entry, 1, static_cast<int>(timeout.count())) <= 0) return false;
  }
  reap();
  return true;
}

void ChildProcess::kill() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGKILL);
  reap();
}

void ChildProcess::reap() {
  int status = 0;
  pid_t done = -1;
  do {
    done = ::waitpid(pid_, &status, 0);
  } while (done < 0 && errno == EINTR);
  if (done == pid_) {
    if (WIFEXITED(status)) exitStatus_ = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) signal_ = WTERMSIG(status);
  }
  if (pidfd_ >= 0) ::close(pidfd_);
  pidfd_ = -1;
  pid_ = -1;
}

}  // namespace multidevice
