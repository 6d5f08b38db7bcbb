/*
 * Turns asynchronous signals into bytes in a pipe, so that ordinary code can react to them outside
 * the handler. catchSignals() has to succeed first, since it creates the pipe that the other
 * functions use.
 */
#include "common/SignalPipe.h"

#include <cerrno>
#include <csignal>

#include <unistd.h>

namespace orvtools {
namespace {

int signalPipe[2] = {-1, -1};

// Runs in signal context, where few calls are allowed; write() is one of them.
extern "C" void onSignal(int signal) {
  const unsigned char byte = static_cast<unsigned char>(signal);
  [[maybe_unused]] const auto written = write(signalPipe[1], &byte, 1);
}

}  // namespace

bool catchSignals(std::initializer_list<int> signals) {
  if (pipe(signalPipe) != 0) return false;
  struct sigaction action = {};
  action.sa_handler = onSignal;
  sigemptyset(&action.sa_mask);
  for (int signal : signals) sigaction(signal, &action, nullptr);
  return true;
}

int waitForSignal() {
  for (;;) {
    unsigned char signal = 0;
    const auto got = read(signalPipe[0], &signal, 1);
    // A handler that runs during the read can interrupt it; the next read picks up its byte.
    if (got < 0 && errno == EINTR) continue;
    return got == 1 ? signal : 0;
  }
}

void stopWaiting() {
  const unsigned char none = 0;
  [[maybe_unused]] const auto written = write(signalPipe[1], &none, 1);
}

}  // namespace orvtools
