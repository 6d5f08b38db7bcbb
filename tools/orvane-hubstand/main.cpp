// orvane-hubstand --db FILE [--port N] [--account NAME] [--account-per-device]
//                 [--verify-all] [--files DIR] [--hotels MAP_ID=FILE]...
//                 [--draw-hotel-photos]
//
// A Hub with accounts and state on 127.0.0.1 (see HubStandIn.h and the
// README). --account-per-device: a device that has not logged in is a user
// of its own (else it joins the account NAME); --verify-all: every new
// e-mail address counts as verified; --files: where pictures and photos are
// kept (default FILE.files); --hotels: the add-on database of a map, whose
// hotels the stand-in offers as the hotel-booking partner (once per map);
// --draw-hotel-photos: for a demonstration, each of those hotels gets two
// photos drawn at start, a front and a room, in place of its folder's files
// ("hotel photos: N hotels in DIR").
// Prints the Hub's address ("hub: http://127.0.0.1:PORT/"), then one line
// per request, and runs until SIGINT or SIGTERM. Exit codes: 0 stopped by a
// signal, 1 the server could not start (a busy port, a database that cannot
// be opened) or the hotel photos could not be written, 2 a wrong command line.
#include <csignal>
#include <cstdio>
#include <mutex>
#include <optional>
#include <string>

#include "common/SignalPipe.h"
#include "orvane-hubstand/HubStandIn.h"
#include "platform/base/CommandLine.h"
#include "platform/base/ProgramMain.h"

namespace {

std::mutex outputMutex;

void printLine(const std::string& line) {
  std::lock_guard lock(outputMutex);
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

constexpr const char* kUsage =
    "usage: orvane-hubstand --db FILE [--port N] [--account NAME] [--account-per-device]\n"
    "                       [--verify-all] [--files DIR] [--hotels MAP_ID=FILE]...\n"
    "                       [--draw-hotel-photos]\n";

}  // namespace

int main(int argc, char** argv) {
  return base::runMain("orvane-hubstand", [&]() -> int {
    const base::CommandLine args(argc, argv,
                                 {"account-per-device", "verify-all", "draw-hotel-photos"});
    const auto port = args.has("port") ? args.wholeNumber("port") : std::optional<std::int64_t>(0);
    if (!args.error().empty() || !args.positional().empty() || !args.value("db") || !port ||
        *port < 0 || *port > 65535 || (args.has("account") && args.value("account", "").empty()) ||
        (args.has("files") && args.value("files", "").empty())) {
      std::fprintf(stderr, "%s", kUsage);
      return 2;
    }
    if (!orvtools::catchSignals({SIGINT, SIGTERM})) {
      std::fprintf(stderr, "orvane-hubstand: no pipe for the signals\n");
      return 1;
    }

    hubstand::HubStandInOptions options;
    options.databasePath = *args.value("db");
    options.port = static_cast<int>(*port);
    options.defaultAccount = args.value("account", options.defaultAccount);
    options.accountPerToken = args.has("account-per-device");
    options.verifyNewAccounts = args.has("verify-all");
    options.filesDirectory = args.value("files", "");
    for (const std::string& hotels : args.values("hotels")) {
      const auto equals = hotels.find('=');
      const auto mapId = equals == std::string::npos
                             ? std::nullopt
                             : base::CommandLine::parseWholeNumber(hotels.substr(0, equals));
      if (!mapId || *mapId <= 0 || equals + 1 == hotels.size() ||
          !options.hotelDatabases.emplace(*mapId, hotels.substr(equals + 1)).second) {
        std::fprintf(stderr, "%s", kUsage);
        return 2;
      }
    }
    hubstand::HubStandIn hub(options);
    if (args.has("draw-hotel-photos")) {
      const auto drawn = hub.drawHotelPhotos();
      if (!drawn.ok()) {
        std::fprintf(stderr, "orvane-hubstand: %s\n", drawn.error().c_str());
        return 1;
      }
      printLine("hotel photos: " + std::to_string(*drawn) + " hotels in " + hub.filesDirectory() +
                "/hotels");
    }
    hub.setRequestObserver(printLine);
    if (const base::Status started = hub.start(); !started.ok()) {
      std::fprintf(stderr, "orvane-hubstand: %s\n", started.error().c_str());
      return 1;
    }
    printLine("hub: " + hub.url());
    orvtools::waitForSignal();
    hub.stop();
    return 0;
  });
}
