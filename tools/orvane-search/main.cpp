// orvane-search [options] --map ID TEXT...
// orvane-search [options] --catalogue TEXT [--country CC [--state S]]
//
// Shows the search thread at work on the installed maps of a storage
// directory. With --map, each TEXT is typed into the search bar 0.2 s after
// the previous one, as a traveller types, and every list the thread delivers
// is printed: one line per place or house number with its id, name, category
// and district (places near typed coordinates, too). On maps searched through
// their database only the last text is searched (0.7 s after it) and its list
// comes 0.1 s later; maps with a place index search each text at once. With
// --catalogue, the extended search thread searches the downloadable-maps
// catalogue by map name (restricted to a country, and a state) and prints the
// sections found. Exit code 1 when the map is not installed or the catalogue
// is missing.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/ORVProgramServices.h"
#include "catalogue/lists/ORVMapCatalogue.h"
#include "catalogue/lists/ORVMapDatabasePool.h"
#include "catalogue/lists/ORVMapSections.h"
#include "catalogue/model/ORVMap.h"
#include "common/InstalledMaps.h"
#include "guide/ORVGuideStructureNearby.h"
#include "places/ORVAddressMapObject.h"
#include "places/ORVExtendedSearchThread.h"
#include "places/ORVGenericMapObject.h"
#include "places/ORVQuarrixIndexFactory.h"
#include "places/ORVSearchThread.h"
#include "platform/base/CommandLine.h"
#include "platform/base/Files.h"
#include "platform/base/ProgramMain.h"
#include "platform/base/RunLoop.h"
#include "platform/base/Status.h"
#include "shell/ORVAppConfigurationFactory.h"
#include "shell/ORVApplicationBundle.h"
#include "shell/ORVCLLocation.h"
#include "shell/ORVDocumentStorage.h"
#include "shell/ORVLaunchOptions.h"
#include "shell/ORVShellSetup.h"

namespace {

constexpr const char* kUsage =
    "usage: orvane-search [options] --map ID TEXT...\n"
    "       orvane-search [options] --catalogue TEXT [--country CC [--state S]]\n"
    "  --map ID                 search an installed map; each TEXT is typed 0.2 s after the\n"
    "                           previous one and every list delivered is printed\n"
    "  --catalogue TEXT         search the downloadable-maps catalogue by map name\n"
    "  --country CC, --state S  restrict the catalogue search to a country and a state\n"
    "  --first N                print only the first N results of each list\n"
    "options:\n";

constexpr double kKeystrokeInterval = 0.2;
// How long the program waits for a list after the last keystroke.
constexpr double kDeliveryTimeout = 10.0;

// Keeps what the thread delivers.
class Printer : public ORVSearchThreadDelegate {
 public:
  void getSearchResultsFromThread(const ORVSearchResults& results) override {
    lists.push_back(results);
  }
  void getMapSearchResultsFromThread(const ORVSectionedList<ORVMap>& found) override {
    sections = found;
  }
  std::vector<ORVSearchResults> lists;
  std::optional<ORVSectionedList<ORVMap>> sections;
};

std::string idText(const ORVGenericMapObject& place) {
  if (dynamic_cast<const ORVAddressMapObject*>(&place)) {
    // House numbers of a place index carry no row id.
    const std::int64_t row = place.orvaneId().value_or(0);
    return row > 0 ? "address " + std::to_string(row) : "address";
  }
  if (place.orvaneId()) return std::to_string(*place.orvaneId());
  if (place.uniqueId()) return "u" + std::to_string(*place.uniqueId());
  return "-";
}

void printList(std::size_t number, const ORVSearchResults& list, std::size_t first) {
  std::printf("list %zu: %zu results\n", number, list.size());
  for (std::size_t i = 0; i < list.size() && i < first; ++i) {
    const auto& place = list[i];
    if (!place) continue;
    std::string line = "  " + idText(*place) + "  " + place->nameLocalized().value_or("?");
    if (const auto type = place->mapObjectTypeNameLocalized(); type && !type->empty()) {
      line += "  (" + *type + ")";
    }
    if (const auto& district = place->locationDescription(); district && !district->empty()) {
      line += "  " + *district;
    }
    std::printf("%s\n", line.c_str());
  }
}

// The downloadable-maps catalogue of the storage directory; before the
// program's first start there, the one of the application package.
std::optional<std::string> catalogueFile() {
  const std::string name = ORVAppConfigurationFactory::mapListDownloadFile();
  const std::string stored = base::files::join(ORVDocumentStorage::storagePath(), name);
  if (base::files::exists(stored)) return stored;
  const auto dot = name.rfind('.');
  return ORVApplicationBundle::pathForResource(name.substr(0, dot), name.substr(dot + 1));
}

int searchMap(std::int64_t mapId, const std::vector<std::string>& texts, std::size_t first) {
  std::shared_ptr<ORVMap> map;
  for (const auto& installed : ORVMapDatabasePool::sharedInstance()->maps().value_or(ORVMapSet{})) {
    if (installed->mapId() == mapId) map = installed;
  }
  if (!map) {
    std::fprintf(stderr, "orvane-search: no installed map %lld\n", static_cast<long long>(mapId));
    return 1;
  }
  auto thread = std::make_shared<ORVSearchThread>();
  auto printer = std::make_shared<Printer>();
  // Typed coordinates list the guide's nearby list there, as in the program.
  thread->setNearbyPlaces(&ORVGuideStructureNearby::placesAroundLocationInMap);
  thread->start();
  // The pool tells the search thread of the active map, as at start-up.
  ORVMapDatabasePool::sharedInstance()->setSearchThread(thread);
  ORVMapDatabasePool::sharedInstance()->setActiveMap(map);
  thread->setSearchMap(true);
  thread->setDelegate(printer);
  thread->setLocation(ORVCLLocation::sharedInstance()->currentLocation());
  std::printf("searching %s (map %lld, %s)\n", map->name().value_or("?").c_str(),
              static_cast<long long>(map->mapId()),
              map->supportsQuarrix() ? "place index" : "map database");
  auto& main = base::RunLoop::main();
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (i > 0) main.runUntil([] { return false; }, kKeystrokeInterval);
    std::printf("typed \"%s\"\n", texts[i].c_str());
    thread->performSearchText({texts[i], std::nullopt, 1});
  }
  const std::size_t before = printer->lists.size();
  const bool delivered = main.runUntil(
      [&] { return printer->lists.size() > before || (map->supportsQuarrix() && before > 0); },
      kDeliveryTimeout);
  // A list of the last text on an index map may still be on its way.
  main.runUntil([] { return false; }, 0.3);
  for (std::size_t i = 0; i < printer->lists.size(); ++i)
    printList(i + 1, printer->lists[i], first);
  ORVMapDatabasePool::sharedInstance()->setSearchThread(nullptr);
  thread->stop();
  if (!delivered && printer->lists.empty()) {
    std::fprintf(stderr, "orvane-search: no list was delivered\n");
    return 1;
  }
  return 0;
}

int searchCatalogue(const std::string& text, const std::optional<std::string>& country,
                    const std::optional<std::string>& state) {
  const auto path = catalogueFile();
  if (!path) {
    std::fprintf(stderr, "orvane-search: no catalogue\n");
    return 1;
  }
  auto thread = std::make_shared<ORVExtendedSearchThread>();
  auto printer = std::make_shared<Printer>();
  thread->setDownloadableMapsListDB(*path);
  thread->setCountry(country);
  thread->setState(country ? state : std::nullopt);
  thread->setDelegate(printer);
  thread->start();
  thread->performSearchMap(text);
  base::RunLoop::main().runUntil([&] { return printer->sections.has_value(); }, kDeliveryTimeout);
  thread->stop();
  if (!printer->sections) {
    std::fprintf(stderr, "orvane-search: no result was delivered\n");
    return 1;
  }
  std::size_t count = 0;
  for (const auto& [key, maps] : *printer->sections) {
    std::printf("%s\n", key.c_str());
    for (const auto& map : maps) {
      ++count;
      std::printf("  %lld  %s  %s%s%s\n", static_cast<long long>(map->mapId()),
                  map->name_localized().value_or(map->name().value_or("?")).c_str(),
                  map->country().value_or("").c_str(), map->state() ? " " : "",
                  map->state().value_or("").c_str());
    }
  }
  std::printf("%zu maps\n", count);
  return 0;
}

int run(int argc, char** argv) {
  base::CommandLine args(argc, argv, {"help"});
  const auto& words = args.positional();
  const bool byMap = args.value("map").has_value();
  const auto catalogueText = args.value("catalogue");
  const auto first =
      args.value("first") ? args.wholeNumber("first") : std::optional<std::int64_t>(1 << 30);
  const bool wellFormed =
      first && *first >= 0 &&
      (byMap ? (!words.empty() && !catalogueText && args.wholeNumber("map").has_value())
             : (catalogueText.has_value() && words.empty()));
  if (!args.error().empty() || args.has("help") || !wellFormed) {
    if (!args.error().empty()) std::fprintf(stderr, "orvane-search: %s\n", args.error().c_str());
    std::fprintf(stderr, "%s%s", kUsage, ORVLaunchOptions::usage());
    return args.has("help") ? 0 : 2;
  }
  const auto options = ORVLaunchOptions::fromCommandLine(args);
  if (!options) {
    std::fprintf(stderr, "orvane-search: %s\n%s", options.error().c_str(), kUsage);
    return 2;
  }
  base::RunLoop::bindMainToCurrentThread();
  if (const base::Status configured = ORVShellSetup::configure(*options); !configured) {
    std::fprintf(stderr, "orvane-search: %s\n", configured.error().c_str());
    return 1;
  }
  ORVQuarrixIndexFactory::install();
  ORVProgramServices::installHubStore();
  if (!orvtools::openInstalledMaps("orvane-search")) return 1;
  // A map's address pattern comes from its country's row of the catalogue.
  if (!ORVMapCatalogue::catalogueFilePath()) {
    if (const auto path = catalogueFile()) ORVMapCatalogue::initDBDownload(*path);
  }
  if (options->location) {
    ORVCLLocation::sharedInstance()->startUpdatingLocation();
    base::RunLoop::main().runUntil(
        [] { return ORVCLLocation::sharedInstance()->currentLocation().has_value(); }, 2.0);
  }
  if (byMap) return searchMap(*args.wholeNumber("map"), words, static_cast<std::size_t>(*first));
  return searchCatalogue(*catalogueText, args.value("country"), args.value("state"));
}

}  // namespace

int main(int argc, char** argv) {
  return base::runMain("orvane-search", [&] { return run(argc, argv); });
}
