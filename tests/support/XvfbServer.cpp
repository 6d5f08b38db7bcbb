/*
 * Runs Xvfb as a child process and learns its display number through a pipe. start() forks, the
 * child executes Xvfb with the pipe's write end, and the parent reads until a newline, the end of
 * the pipe or the deadline. A started server belongs to the returned object, whose destructor ends
 * the process.
 */
#include "support/XvfbServer.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace orvtest {

namespace {

// Asks politely for up to 100 x 50 ms, about five seconds, then kills. Both paths wait for the
// child, so no zombie stays behind.
void stopProcess(pid_t pid) {
  kill(pid, SIGTERM);
  for (int i = 0; i < 100; ++i) {
    if (waitpid(pid, nullptr, WNOHANG) == pid) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

}  // namespace

base::Result<std::unique_ptr<XvfbServer>> XvfbServer::start(int width, int height,
                                                            double timeoutSeconds, Gl gl) {
  int fds[2];
  if (pipe(fds) != 0) return base::Status::failure("Xvfb: no pipe for its display number");
  const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
  // The descriptor number goes to Xvfb as text. pipe() sets no close-on-exec flag, so the write
  // end stays open across execlp.
  const std::string fd = std::to_string(fds[1]);
  const pid_t pid = fork();
  if (pid < 0) {
    close(fds[0]);
    close(fds[1]);
    return base::Status::failure("Xvfb: cannot fork");
  }
  if (pid == 0) {
    // The server goes with the test, also when the test ends abruptly.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    close(fds[0]);
    const int null = open("/dev/null", O_RDWR);
    if (null >= 0) {
      dup2(null, 0);
      dup2(null, 1);
      dup2(null, 2);
    }
    // -displayfd: Xvfb picks the first free display and writes its number
    // to the pipe once it accepts connections.
    if (gl == Gl::LeftOut) {
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten",
             "tcp", "-noreset", "-extension", "GLX", static_cast<char*>(nullptr));
    } else {
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten",
             "tcp", "-noreset", static_cast<char*>(nullptr));
    }
    // Reached when execlp fails. _exit skips the exit handlers and buffered output copied from the
    // test process; the closed pipe then tells the parent.
    _exit(127);
  }
  // The parent must drop its own write end, or read() would never report the end of the pipe when
  // Xvfb dies early.
  close(fds[1]);
  std::string number;
  std::string problem;
  const auto deadline = std::chrono::steady_clock::now() +
                        std::chrono::milliseconds(static_cast<int>(timeoutSeconds * 1000));
  for (;;) {
    // Counted anew in each round, so interruptions and partial reads cannot stretch the total
    // wait.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                          deadline - std::chrono::steady_clock::now())
                          .count();
    if (left <= 0) {
      problem = "Xvfb did not report a display within " + std::to_string(timeoutSeconds) + " s";
      break;
    }
    pollfd p{fds[0], POLLIN, 0};
    const int ready = poll(&p, 1, static_cast<int>(left));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) continue;
    char buffer[32];
    const ssize_t n = read(fds[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      problem = "Xvfb ended before reporting a display (is the xvfb package installed?)";
      break;
    }
    // The number may arrive in pieces; only the newline shows that it is complete.
    number.append(buffer, static_cast<std::size_t>(n));
    if (number.find('\n') != std::string::npos) break;
  }
  close(fds[0]);
  if (!problem.empty()) {
    stopProcess(pid);
    return base::Status::failure(problem);
  }
  number = number.substr(0, number.find('\n'));
  return std::unique_ptr<XvfbServer>(new XvfbServer(pid, ":" + number));
}

XvfbServer::~XvfbServer() {
  stopProcess(pid_);
}

void XvfbServer::useInThisProcess() const {
  setenv("DISPLAY", display_.c_str(), 1);
  // Clients that prefer Wayland would otherwise open their windows on the user's own desktop.
  unsetenv("WAYLAND_DISPLAY");
  setenv("SDL_VIDEODRIVER", "x11", 1);
}

}  // namespace orvtest
