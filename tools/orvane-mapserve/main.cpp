// orvane-mapserve --root DIR
//
// A map file server on 127.0.0.1 at a free port: every file below DIR is
// served at its path below DIR ("DIR/indexed/v6/porto.v45.zip" at
// "/indexed/v6/porto.v45.zip"), to GET and HEAD, with an ETag and byte
// ranges, so that an interrupted download resumes. The files are read once,
// at the start. Prints the server's address ("maps: http://127.0.0.1:PORT"),
// then runs until SIGINT or SIGTERM. Exit codes: 0 stopped by a signal, 1 the
// server could not start or a file could not be read, 2 a wrong command line.
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "common/SignalPipe.h"
#include "platform/base/CommandLine.h"
#include "platform/base/Files.h"
#include "platform/base/ProgramMain.h"
#include "platform/net/support/TestHttpServer.h"

int main(int argc, char** argv) {
  return base::runMain("orvane-mapserve", [&]() -> int {
    const base::CommandLine args(argc, argv);
    const auto root = args.value("root");
    if (!args.error().empty() || !args.positional().empty() || !root || root->empty() ||
        !std::filesystem::is_directory(*root)) {
      std::fprintf(stderr, "usage: orvane-mapserve --root DIR\n");
      return 2;
    }
    if (!orvtools::catchSignals({SIGINT, SIGTERM})) {
      std::fprintf(stderr, "orvane-mapserve: no pipe for the signals\n");
      return 1;
    }
    orvtest::TestHttpServer server;
    if (!server.isRunning()) {
      std::fprintf(stderr, "orvane-mapserve: the server did not start\n");
      return 1;
    }
    std::error_code error;
    int files = 0;
    for (auto entry = std::filesystem::recursive_directory_iterator(*root, error);
         !error && entry != std::filesystem::recursive_directory_iterator();
         entry.increment(error)) {
      if (!entry->is_regular_file()) continue;
      const auto bytes = base::files::readFile(entry->path().string());
      if (!bytes) {
        std::fprintf(stderr, "orvane-mapserve: cannot read %s\n", entry->path().c_str());
        return 1;
      }
      const std::string path =
          "/" + std::filesystem::relative(entry->path(), *root).generic_string();
      // The size and modification time tell one version of a file from the next.
      const auto modified = entry->last_write_time().time_since_epoch().count();
      server.serveFile(
          path, orvtest::TestHttpServer::File(*bytes).withETag(
                    "\"" + std::to_string(bytes->size()) + "-" + std::to_string(modified) + "\""));
      ++files;
    }
    if (error) {
      std::fprintf(stderr, "orvane-mapserve: cannot list %s: %s\n", root->c_str(),
                   error.message().c_str());
      return 1;
    }
    std::printf("maps: %s (%d files)\n", server.url("").c_str(), files);
    std::fflush(stdout);
    orvtools::waitForSignal();
    return 0;
  });
}
