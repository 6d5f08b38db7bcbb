// orvane-article [start-up options] --map ID --install ARCHIVE [--lang CODE]
//
// Installs the offline articles of an installed map from an article archive
// on this machine ("wikipedia_<map id>_<lang>.zip", as citygen writes it
// beside a package), the way the article service installs a downloaded one:
// unpacked into the article directory and recorded in the local maps list.
// --lang stores the first preferred language (which chooses the content
// language, and so the article set the program reads).
#include <cstdio>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "ArticleInstall.h"
#include "catalogue/lists/ORVMapDatabasePool.h"
#include "catalogue/model/ORVMap.h"
#include "common/InstalledMaps.h"
#include "platform/base/CommandLine.h"
#include "platform/base/ProgramMain.h"
#include "platform/base/RunLoop.h"
#include "platform/base/Status.h"
#include "platform/base/UserDefaults.h"
#include "shell/ORVLaunchOptions.h"
#include "shell/ORVShellSetup.h"

namespace {

constexpr const char* kUsage =
    "usage: orvane-article [options] --map ID --install ARCHIVE [--lang CODE]\n"
    "  --map ID           the installed map\n"
    "  --install ARCHIVE  install the map's article archive (wikipedia_<id>_<lang>.zip)\n"
    "  --lang CODE        the first preferred language (stored, as the system setting)\n"
    "options:\n";

int fail(const std::string& problem) {
  std::fprintf(stderr, "orvane-article: %s\n", problem.c_str());
  return 1;
}

int run(int argc, char** argv) {
  const base::CommandLine args(argc, argv, {"help"});
  if (args.has("help")) {
    std::printf("%s%s", kUsage, ORVLaunchOptions::usage());
    return 0;
  }
  const auto mapId = args.wholeNumber("map");
  std::string problem = args.error();
  if (problem.empty() && !mapId) problem = "say which map: --map ID";
  if (problem.empty() && !args.value("install")) problem = "say what to do: --install ARCHIVE";
  const auto options = ORVLaunchOptions::fromCommandLine(args);
  if (problem.empty() && !options) problem = options.error();
  if (!problem.empty()) {
    std::fprintf(stderr, "orvane-article: %s\n%s%s", problem.c_str(), kUsage,
                 ORVLaunchOptions::usage());
    return 2;
  }
  base::RunLoop::bindMainToCurrentThread();
  if (const base::Status configured = ORVShellSetup::configure(*options); !configured) {
    return fail(configured.error());
  }
  if (const auto language = args.value("lang")) {
    if (!base::UserDefaults::standard().setObject("AppleLanguages",
                                                  nlohmann::json::array({*language}))) {
      return fail("--lang needs a language code in UTF-8");
    }
  }
  if (!orvtools::openInstalledMaps("orvane-article")) return 1;
  std::shared_ptr<ORVMap> map;
  for (const auto& installed : ORVMapDatabasePool::sharedInstance()->maps().value_or(ORVMapSet{})) {
    if (installed->mapId() == *mapId) map = installed;
  }
  if (!map) return fail("map " + std::to_string(*mapId) + " is not installed");
  const std::string archive = *args.value("install");
  if (const base::Status installed = orvarticle::installArticleArchive(*map, archive); !installed) {
    return fail(installed.error());
  }
  std::printf("installed %s into %s/%s\n", archive.c_str(), ORVMap::wikiDirectoryPath().c_str(),
              map->getWikipediaDirectory().c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  return base::runMain("orvane-article", [&] { return run(argc, argv); });
}
