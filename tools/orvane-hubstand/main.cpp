// orvane-hubstand --db FILE [--port N] [--account NAME]
//
// A Hub with accounts and state on 127.0.0.1 (see HubStandIn.h and the
// README): prints the Hub's address ("hub: http://127.0.0.1:PORT/"), then one
// line per request, and runs until SIGINT or SIGTERM. Exit codes: 0 stopped by
// a signal, 1 the server could not start (a busy port, a database that cannot
// be opened), 2 a wrong command line.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <mutex>
#include <string>

#include <unistd.h>

#include "orvane-hubstand/HubStandIn.h"
#include "platform/base/CommandLine.h"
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

constexpr const char* kUsage = "usage: orvane-hubstand --db FILE [--port N] [--account NAME]\n";

}  // namespace

int main(int argc, char** argv) {
  return base::runMain("orvane-hubstand", [&]() -> int {
    const base::CommandLine args(argc, argv);
    const auto port = args.has("port") ? args.wholeNumber("port") : std::optional<std::int64_t>(0);
    if (!args.error().empty() || !args.positional().empty() || !args.value("db") || !port ||
        *port < 0 || *port > 65535 || (args.has("account") && args.value("account", "").empty())) {
      std::fprintf(stderr, "%s", kUsage);
      return 2;
    }
    if (pipe(signalPipe) != 0) {
      std::fprintf(stderr, "orvane-hubstand: no pipe for the signals\n");
      return 1;
    }
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGINT, SIGTERM}) sigaction(signal, &action, nullptr);

    hubstand::HubStandInOptions options;
    options.databasePath = *args.value("db");
    options.port = static_cast<int>(*port);
    options.defaultAccount = args.value("account", options.defaultAccount);
    hubstand::HubStandIn hub(options);
    hub.setRequestObserver(printLine);
    if (const base::Status started = hub.start(); !started.ok()) {
      std::fprintf(stderr, "orvane-hubstand: %s\n", started.error().c_str());
      return 1;
    }
    printLine("hub: " + hub.url());
    for (;;) {
      unsigned char signal = 0;
      const auto got = read(signalPipe[0], &signal, 1);
      if (got < 0 && errno == EINTR) continue;
      break;
    }
    hub.stop();
    return 0;
  });
}
