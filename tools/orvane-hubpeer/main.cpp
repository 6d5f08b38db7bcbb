// orvane-hubpeer [--keep DIR] TABLE
//
// Serves the Hub reply table TABLE (the rows of tests/data/hub/*.json, see
// tests/hub/HubPeer.h) on 127.0.0.1 at a free port: prints the Hub's address
// ("hub: http://127.0.0.1:PORT/"), then one line per request, and runs until
// SIGINT or SIGTERM. With --keep DIR the body of each call whose row says
// "keep" is written to DIR/row-N.body (N the row's number) before its line,
// which then names the file. SIGUSR1 lets the next held answer go. Exit codes: 0 every
// call matched its row, 1 a call failed its row (or the server did not
// start), 2 a wrong command line or a table that cannot be read.
#include <csignal>
#include <cstdio>
#include <mutex>
#include <optional>
#include <string>

#include "common/SignalPipe.h"
#include "hub/HubPeer.h"
#include "platform/base/Files.h"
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
    std::optional<std::string> keepDir;
    int tableAt = 1;
    if (argc == 4 && std::string(argv[1]) == "--keep") {
      keepDir = argv[2];
      tableAt = 3;
    }
    if (argc != tableAt + 1 || std::string(argv[tableAt]).rfind("--", 0) == 0) {
      std::fprintf(stderr, "usage: orvane-hubpeer [--keep DIR] TABLE\n");
      return 2;
    }
    if (keepDir && !base::files::createDirectories(*keepDir)) {
      std::fprintf(stderr, "orvane-hubpeer: cannot make %s\n", keepDir->c_str());
      return 2;
    }
    auto rows = hubtest::readHubReplyTable(argv[tableAt]);
    if (!rows) {
      std::fprintf(stderr, "orvane-hubpeer: %s\n", rows.error().c_str());
      return 2;
    }
    if (!orvtools::catchSignals({SIGINT, SIGTERM, SIGUSR1})) {
      std::fprintf(stderr, "orvane-hubpeer: no pipe for the signals\n");
      return 1;
    }

    const std::size_t rowCount = rows->size();
    // Made before the peer, whose server thread uses them until it ends.
    std::mutex keptMutex;
    std::size_t keptWritten = 0;  // guarded by keptMutex
    hubtest::HubPeer peer(std::move(*rows));
    if (peer.url().empty()) {
      std::fprintf(stderr, "orvane-hubpeer: the server could not start\n");
      return 1;
    }
    peer.setRequestObserver([&](const std::string& line) {
      std::lock_guard lock(keptMutex);
      const auto kept = peer.keptBodies();
      std::string named;
      for (; keptWritten < kept.size(); ++keptWritten) {
        const auto& body = kept[keptWritten];
        if (!keepDir) continue;
        const std::string path = *keepDir + "/row-" + std::to_string(body.row) + ".body";
        named += base::files::writeFileAtomically(path, body.body)
                     ? " (body in " + path + ")"
                     : " (body not written to " + path + ")";
      }
      printLine(line + named);
    });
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
