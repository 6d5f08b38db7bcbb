// The program entry: parses the options, sets up the directories and reports
// what it uses.
#include <cstdio>
#include <exception>

#include "platform/base/CommandLine.h"
#include "platform/base/Log.h"
#include "platform/base/Paths.h"
#include "platform/base/RunLoop.h"

namespace {

void usage() {
  std::fprintf(stderr, "usage: orvane [--storage DIR] [--resources DIR]\n");
}

int run(int argc, char** argv) {
  base::CommandLine cl(argc, argv, {"help"});
  if (!cl.error().empty() || cl.has("help")) {
    if (!cl.error().empty()) std::fprintf(stderr, "orvane: %s\n", cl.error().c_str());
    usage();
    return cl.has("help") ? 0 : 2;
  }
  base::RunLoop::bindMainToCurrentThread();
  base::Paths paths = base::Paths::compute(cl.value("storage", ""), cl.value("resources", ""),
                                           base::executablePath());
  if (!paths.createDirectories()) return 1;
  base::setPaths(paths);
  std::printf("orvane %s\n", ORV_VERSION);
  std::printf("resources: %s\n", paths.resources.c_str());
  std::printf("storage:   %s\n", paths.documents.c_str());
  std::printf("caches:    %s\n", paths.caches.c_str());
  std::printf("temporary: %s\n", paths.temporary.c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return run(argc, argv);
  } catch (const std::exception& e) {
    base::logError("orvane") << "stopped: " << e.what();
  } catch (...) {
    base::logError("orvane") << "stopped by an unknown error";
  }
  return 1;
}
