// orvane-hubpeer TABLE
//
// Serves the Hub reply table TABLE (the rows of tests/data/hub/*.json, see
// tests/hub/HubPeer.h) on 127.0.0.1 at a free port: prints the Hub's address
// ("hub: http://127.0.0.1:PORT/"), then one line per request, and runs until
// SIGINT or SIGTERM. SIGUSR1 lets the next held answer go. Exit codes: 0 every
// call matched its row, 1 a call failed its row (or the server did not
// start), 2 a wrong command line or a table that cannot be read.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <mutex>
#include <string>

#include <unistd.h>

#include "hub/HubPeer.h"
#include "platform/base/ProgramMain.h"

namespace {

std::mutex outputMutex;
// The signal handler hands each signal to the main thread through this pipe.
int signalPipe[2] = {-1, -1};

extern "C" void onSignal(int signal) {
  const unsigned char byte = static_cast<unsigned char>(signal);
  [[maybe_unused]] const auto written = write(signalPipe[1], &byte, 1);
}

void printLine(const std::string& line) {
  std::lock_guard lock(outputMutex);
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  return base::runMain("orvane-hubpeer", [&]() -> int {
    if (argc != 2 || std::string(argv[1]).rfind("--", 0) == 0) {
      std::fprintf(stderr, "usage: orvane-hubpeer TABLE\n");
      return 2;
    }
    auto rows = hubtest::readHubReplyTable(argv[1]);
    if (!rows) {
      std::fprintf(stderr, "orvane-hubpeer: %s\n", rows.error().c_str());
      return 2;
    }
    if (pipe(signalPipe) != 0) {
      std::fprintf(stderr, "orvane-hubpeer: no pipe for the signals\n");
      return 1;
    }
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGINT, SIGTERM, SIGUSR1}) sigaction(signal, &action, nullptr);

    const std::size_t rowCount = rows->size();
    hubtest::HubPeer peer(std::move(*rows));
    if (peer.url().empty()) {
      std::fprintf(stderr, "orvane-hubpeer: the server could not start\n");
      return 1;
    }
    peer.setRequestObserver(printLine);
    printLine("hub: " + peer.url() + " (" + std::to_string(rowCount) + " rows)");
    for (;;) {
      unsigned char signal = 0;
      const auto got = read(signalPipe[0], &signal, 1);
      if (got < 0 && errno == EINTR) continue;
      if (got == 1 && signal == SIGUSR1) {
        printLine("a held answer released");
        peer.release();
        continue;
      }
      break;
    }
    const auto failures = peer.failures();
    printLine("stopped: " + std::to_string(rowCount - peer.rowsLeft()) + " of " +
              std::to_string(rowCount) + " rows answered, " + std::to_string(failures.size()) +
              " failed calls");
    return failures.empty() ? 0 : 1;
  });
}
