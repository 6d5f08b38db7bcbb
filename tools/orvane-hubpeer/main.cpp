// orvane-hubpeer TABLE
//
// Serves the Hub reply table TABLE (the rows of tests/data/hub/*.json, see
// tests/hub/HubPeer.h) on 127.0.0.1 at a free port: prints the Hub's address
// ("hub: http://127.0.0.1:PORT/"), then one line per request, and runs until
// SIGINT or SIGTERM. SIGUSR1 lets the next held answer go. Exit codes: 0 every
// call matched its row, 1 a call failed its row (or the server did not
// start), 2 a wrong command line or a table that cannot be read.
#include <csignal>
#include <cstdio>
#include <mutex>
#include <string>

#include "common/SignalPipe.h"
#include "hub/HubPeer.h"
#include "platform/base/ProgramMain.h"

namespace {

std::mutex outputMutex;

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
    if (!orvtools::catchSignals({SIGINT, SIGTERM, SIGUSR1})) {
      std::fprintf(stderr, "orvane-hubpeer: no pipe for the signals\n");
      return 1;
    }

    const std::size_t rowCount = rows->size();
    hubtest::HubPeer peer(std::move(*rows));
    if (peer.url().empty()) {
      std::fprintf(stderr, "orvane-hubpeer: the server could not start\n");
      return 1;
    }
    peer.setRequestObserver(printLine);
    printLine("hub: " + peer.url() + " (" + std::to_string(rowCount) + " rows)");
    // SIGUSR1 lets the next held answer go; any other signal stops.
    while (orvtools::waitForSignal() == SIGUSR1) {
      printLine("a held answer released");
      peer.release();
    }
    const auto failures = peer.failures();
    printLine("stopped: " + std::to_string(rowCount - peer.rowsLeft()) + " of " +
              std::to_string(rowCount) + " rows answered, " + std::to_string(failures.size()) +
              " failed calls");
    return failures.empty() ? 0 : 1;
  });
}
