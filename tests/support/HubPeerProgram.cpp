/*
 * Runs orvane-hubpeer as a child process and follows its progress by the lines it prints. A reader
 * thread splits the piped output into lines_ under mutex_ and signals changed_; the waiting
 * methods sleep on that condition and judge progress by the line prefixes. start() returns once
 * the address line has been parsed, and stop() ends the child, joins the reader and closes the
 * pipe.
 */
#include "support/HubPeerProgram.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <thread>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/BuildPaths.h"
#include "support/ProgramRun.h"

extern char** environ;

namespace orvtest {

namespace {

using Steady = std::chrono::steady_clock;

// A line of a request its row answered ("row 3 POST user/pull -> ...").
bool isAnsweredLine(const std::string& line) {
  return line.rfind("row ", 0) == 0;
}

bool isFailureLine(const std::string& line) {
  return line.rfind("FAILED: ", 0) == 0;
}

// Reaps the process within `seconds`: its exit status, -1 otherwise.
int reap(pid_t pid, double seconds) {
  const auto end = deadlineIn(seconds);
  for (;;) {
    int status = 0;
    // WNOHANG makes waitpid return 0 while the child still runs, so the loop can check the
    // deadline between naps of 20 ms.
    const pid_t got = waitpid(pid, &status, WNOHANG);
    if (got == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (got < 0 && errno != EINTR) return -1;
    if (Steady::now() >= end) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

}  // namespace

HubPeerProgram::HubPeerProgram(pid_t pid, int outputFd) : pid_(pid), outputFd_(outputFd) {
  // The thread starts in the body, when the mutex, the condition and the line buffers it uses are
  // already constructed.
  reader_ = std::thread([this] { readOutput(); });
}

base::Result<std::unique_ptr<HubPeerProgram>> HubPeerProgram::start(const std::string& tablePath,
                                                                    double timeoutSeconds,
                                                                    const std::string& keepDir) {
  int fds[2];
  // Close-on-exec: no other program started meanwhile holds the pipe open.
  if (pipe2(fds, O_CLOEXEC) != 0) return base::Status::failure("orvane-hubpeer: no pipe");
  std::string path = std::string(ORV_PROGRAM_DIR) + "/orvane-hubpeer";
  // posix_spawn takes an argv of non-const char pointers, so the strings are copied into locals
  // that outlive the call.
  std::string table = tablePath;
  std::string keepOption = "--keep";
  std::string keep = keepDir;
  char* plainArgv[] = {path.data(), table.data(), nullptr};
  char* keepingArgv[] = {path.data(), keepOption.data(), keep.data(), table.data(), nullptr};
  char** argv = keepDir.empty() ? plainArgv : keepingArgv;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The duplicates on 1 and 2 do not inherit close-on-exec, so the child keeps them while the
  // original pipe ends close at its exec.
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  // While this process held a write end, the reader would see no end of file and the join in
  // stop() would block.
  close(fds[1]);
  if (spawned != 0) {
    close(fds[0]);
    return base::Status::failure("cannot start " + path);
  }
  std::unique_ptr<HubPeerProgram> peer(new HubPeerProgram(pid, fds[0]));
  std::string address;
  peer->waitFor(timeoutSeconds, [&] {
    // lines_ is read without locking here because waitFor calls the predicate with mutex_ held.
    for (const auto& line : peer->lines_) {
      if (line.rfind("hub: ", 0) == 0) {
        address = line;
        return true;
      }
    }
    return false;
  });
  // "hub: http://127.0.0.1:PORT/ (N rows)"
  const auto space = address.find(' ', 5);
  if (address.empty() || space == std::string::npos) {
    peer->stop(5);
    return base::Status::failure("orvane-hubpeer gave no address: " + peer->output());
  }
  peer->url_ = address.substr(5, space - 5);
  peer->rowCount_ = std::strtoul(address.c_str() + space + 2, nullptr, 10);
  return peer;
}

HubPeerProgram::~HubPeerProgram() {
  stop(5);
}

void HubPeerProgram::readOutput() {
  char buffer[4096];
  for (;;) {
    // The read blocks without the mutex, so other threads can look at the lines while the child is
    // silent.
    const ssize_t n = read(outputFd_, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    std::lock_guard lock(mutex_);
    if (n <= 0) {
      // A last line without a newline still counts as a line. Setting ended_ then wakes waiters
      // that would otherwise sleep until their deadline.
      if (!partial_.empty()) lines_.push_back(partial_);
      partial_.clear();
      ended_ = true;
      changed_.notify_all();
      return;
    }
    // One read may end in the middle of a line: "row 1 x\nro" stores "row 1 x" and keeps "ro" for
    // the next chunk.
    partial_.append(buffer, static_cast<std::size_t>(n));
    for (auto newline = partial_.find('\n'); newline != std::string::npos;
         newline = partial_.find('\n')) {
      lines_.push_back(partial_.substr(0, newline));
      partial_.erase(0, newline + 1);
    }
    changed_.notify_all();
  }
}

template <typename Predicate>
bool HubPeerProgram::waitFor(double timeoutSeconds, Predicate predicate) {
  std::unique_lock lock(mutex_);
  // The end of the output also ends the wait, so the predicate is asked again afterwards to tell
  // success from a child that just stopped. It can run many times and must give the same answer
  // for the same lines.
  return changed_.wait_until(lock, deadlineIn(timeoutSeconds), [&] {
    return predicate() || ended_;
  }) && predicate();
}

std::size_t HubPeerProgram::answered() const {
  std::lock_guard lock(mutex_);
  std::size_t count = 0;
  for (const auto& line : lines_) count += isAnsweredLine(line) ? 1 : 0;
  return count;
}

std::vector<std::string> HubPeerProgram::failures() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> out;
  for (const auto& line : lines_) {
    if (isFailureLine(line)) out.push_back(line);
  }
  return out;
}

bool HubPeerProgram::waitUntilAllAnswered(double timeoutSeconds) {
  bool failed = false;
  const bool all = waitFor(timeoutSeconds, [&] {
    // The count starts afresh at each wake-up because the predicate goes over the whole of lines_
    // again. A failed call ends the wait at once instead of using up the time.
    std::size_t count = 0;
    for (const auto& line : lines_) {
      if (isFailureLine(line)) failed = true;
      count += isAnsweredLine(line) ? 1 : 0;
    }
    return failed || count >= rowCount_;
  });
  return all && !failed;
}

std::string HubPeerProgram::output() const {
  std::lock_guard lock(mutex_);
  std::string out;
  for (const auto& line : lines_) out += line + "\n";
  return out + partial_;
}

void HubPeerProgram::release() {
  // After stop() the process id may belong to another process, so no signal is sent.
  if (!stopped_) kill(pid_, SIGUSR1);
}

int HubPeerProgram::stop(double timeoutSeconds) {
  // The destructor calls stop() too; after an explicit stop it returns here, without a second
  // signal, join or close.
  if (stopped_) return exitStatus_;
  stopped_ = true;
  kill(pid_, SIGTERM);
  exitStatus_ = reap(pid_, timeoutSeconds);
  if (exitStatus_ < 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  // Its output closes with it.
  if (reader_.joinable()) reader_.join();
  // The reader uses this descriptor until end of file, so it is closed after the join.
  close(outputFd_);
  return exitStatus_;
}

}  // namespace orvtest
