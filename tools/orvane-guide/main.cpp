// orvane-guide [options] --map ID COMMAND [ARGUMENTS] [--sort N]
//
// Shows an installed map the way the guide browses it. "tree" prints the
// category tree of the guide's list mode (--poi: of the map screen's search,
// POI-search mode): one line per node, indented by level, with its name, id,
// place count and the type ids it lists, the "All" and "Other" nodes among
// them, and the number of object types counted on the root. The list
// commands print a guide list's places in the chosen order, one line each
// (id, name, category, district, distance from --location when one is
// given), after the sort fields the sort and filter bar offers for the list;
// --sort N picks field N (from 0) as a tap on the bar would, else the list
// stays in the order it loads. Exit code 1 when the map is not installed.
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/ORVProgramServices.h"
#include "catalogue/lists/ORVMapDatabasePool.h"
#include "catalogue/model/ORVMap.h"
#include "common/InstalledMaps.h"
#include "guide/ORVFilterBarUtil.h"
#include "guide/ORVGuideStructure.h"
#include "guide/ORVGuideStructureCityArticle.h"
#include "guide/ORVGuideStructureGenerator.h"
#include "guide/ORVGuideStructureNearby.h"
#include "guide/ORVGuideStructureTopPlaceForScores.h"
#include "guide/ORVGuideStructureWikiPlus.h"
#include "places/ORVMapObject.h"
#include "places/ORVMapObjectFactoryReturnObject.h"
#include "places/ORVQuarrixIndexFactory.h"
#include "platform/base/CommandLine.h"
#include "platform/base/ProgramMain.h"
#include "platform/base/RunLoop.h"
#include "platform/base/Status.h"
#include "platform/device/Location.h"
#include "shell/ORVCLLocation.h"
#include "shell/ORVLaunchOptions.h"
#include "shell/ORVShellSetup.h"

namespace {

constexpr const char* kUsage =
    "usage: orvane-guide [options] --map ID COMMAND [ARGUMENTS] [--sort N]\n"
    "  --map ID                 an installed map\n"
    "  --sort N                 order a list by sort field N (from 0) of those offered\n"
    "commands:\n"
    "  tree [--poi]             the category tree in list mode (--poi: search mode)\n"
    "  list ID...               the places of these categories or object types\n"
    "  nearby                   the places around --location\n"
    "  top                      the top places by score (maps with a place index)\n"
    "  wiki                     the places with a Wikipedia article\n"
    "  city                     the place of the city's article, with its abstract\n"
    "options:\n";

std::optional<std::int64_t> wholeNumber(const std::string& text) {
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::string idList(const std::optional<std::vector<std::int64_t>>& ids) {
  if (!ids) return "";
  std::string text = "  types";
  for (const std::int64_t id : *ids) text += " " + std::to_string(id);
  return text;
}

void printTree(const ORVGuideStructure& node, int depth) {
  std::printf(
      "%s%s  #%lld  %lld places%s\n", std::string(static_cast<std::size_t>(depth) * 2, ' ').c_str(),
      node.name().c_str(), static_cast<long long>(node.database_id()),
      static_cast<long long>(node.subObjectCounts()), idList(node.mapObjectObjTypeIDs()).c_str());
  for (const auto& child : node.childGuideStructures()) printTree(*child, depth + 1);
}

void printPlaces(const ORVPlaceList& places) {
  const auto& here = ORVCLLocation::sharedInstance()->currentLocation();
  for (const auto& place : places) {
    if (!place) continue;
    std::string line = place->orvaneId()   ? std::to_string(*place->orvaneId())
                       : place->uniqueId() ? "u" + std::to_string(*place->uniqueId())
                                           : "-";
    line += "  " + place->nameLocalized().value_or("-");
    line += "  (" + place->mapObjectTypeNameLocalized().value_or("-") + ")  " +
            place->locationDescription().value_or("-");
    if (here && place->hasLocation()) {
      char metres[32];
      std::snprintf(metres, sizeof metres, "  %.0f m",
                    device::distanceBetween(place->coordinate(), here->coordinate));
      line += metres;
    }
    std::printf("%s\n", line.c_str());
  }
  std::printf("%zu places\n", places.size());
}

// The node of a list command; null (with a line on standard error) when it
// cannot be made.
std::shared_ptr<ORVGuideStructure> listNode(const std::vector<std::string>& words,
                                            const std::shared_ptr<ORVMap>& map) {
  const std::string& command = words[0];
  std::shared_ptr<ORVGuideStructure> node;
  if (command == "list") {
    node = std::make_shared<ORVGuideStructure>("list");
    std::vector<std::int64_t> ids;
    for (std::size_t i = 1; i < words.size(); ++i) ids.push_back(*wholeNumber(words[i]));
    node->setBuiltTypeIDs(ids);
  } else if (command == "nearby") {
    const auto& here = ORVCLLocation::sharedInstance()->currentLocation();
    if (!here) {
      std::fprintf(stderr, "orvane-guide: nearby needs --location\n");
      return nullptr;
    }
    auto nearby = std::make_shared<ORVGuideStructureNearby>("Nearby");
    nearby->setDatabase_id(ORVGuideStructure::kNearbyId);
    nearby->setLocation(*here);
    node = nearby;
  } else if (command == "top") {
    node = std::make_shared<ORVGuideStructureTopPlaceForScores>("Top Places");
    node->setDatabase_id(ORVGuideStructure::kTopPlacesForScoresId);
  } else if (command == "wiki") {
    node = std::make_shared<ORVGuideStructureWikiPlus>("Wikipedia");
  } else if (command == "city") {
    node = std::make_shared<ORVGuideStructureCityArticle>("City");
  }
  if (node) node->setGuideStructureMap(map);
  return node;
}

// `sort` -1: the order of the load.
int runList(const std::vector<std::string>& words, const std::shared_ptr<ORVMap>& map,
            std::int64_t sort) {
  const auto node = listNode(words, map);
  if (!node) return 2;
  auto util = ORVFilterBarUtilFactory::getFilterBarUtil();
  const auto fields = util->availableSortBarFieldWithGuideStructure(node);
  std::string offered;
  for (const auto& field : fields.value_or(std::vector<std::string>{})) {
    offered += (offered.empty() ? "" : " | ") + field;
  }
  std::printf("sort fields: %s\n", offered.empty() ? "none" : offered.c_str());
  const auto result = node->mapObjectFactoryObj();
  ORVPlaceList places = result ? result->mapObjects() : ORVPlaceList{};
  if (sort >= 0) {
    if (!fields || sort >= static_cast<std::int64_t>(fields->size())) {
      std::fprintf(stderr, "orvane-guide: no sort field %lld\n", static_cast<long long>(sort));
      return 2;
    }
    std::printf("sorted by: %s\n", (*fields)[static_cast<std::size_t>(sort)].c_str());
    places = sort == util->relevanceSortOptionIndex()
                 ? util->sortMapObjectsByRelevance(places, node, false)
                 : util->sortMapObjectsByNameOrDistance(places, node, sort, false);
  }
  printPlaces(places);
  if (const auto city = std::dynamic_pointer_cast<ORVGuideStructureCityArticle>(node)) {
    std::printf("abstract: %s\n", city->wikiabstract().value_or("-").c_str());
  }
  return 0;
}

bool wellFormed(const std::vector<std::string>& words) {
  const std::string& command = words[0];
  if (command == "list") {
    if (words.size() < 2) return false;
    for (std::size_t i = 1; i < words.size(); ++i) {
      if (!wholeNumber(words[i])) return false;
    }
    return true;
  }
  for (const char* plain : {"tree", "nearby", "top", "wiki", "city"}) {
    if (command == plain) return words.size() == 1;
  }
  return false;
}

int run(int argc, char** argv) {
  base::CommandLine args(argc, argv, {"help", "poi"});
  const auto& words = args.positional();
  // -1: no sort asked for; -2: a sort that is not a field number.
  const std::int64_t sort = args.value("sort") ? args.wholeNumber("sort").value_or(-2) : -1;
  if (!args.error().empty() || args.has("help") || words.empty() || !wellFormed(words) ||
      !args.wholeNumber("map") || (args.value("sort") && sort < 0)) {
    if (!args.error().empty()) std::fprintf(stderr, "orvane-guide: %s\n", args.error().c_str());
    std::fprintf(stderr, "%s%s", kUsage, ORVLaunchOptions::usage());
    return args.has("help") ? 0 : 2;
  }
  const auto options = ORVLaunchOptions::fromCommandLine(args);
  if (!options) {
    std::fprintf(stderr, "orvane-guide: %s\n%s", options.error().c_str(), kUsage);
    return 2;
  }
  base::RunLoop::bindMainToCurrentThread();
  if (const base::Status configured = ORVShellSetup::configure(*options); !configured) {
    std::fprintf(stderr, "orvane-guide: %s\n", configured.error().c_str());
    return 1;
  }
  ORVQuarrixIndexFactory::install();
  ORVProgramServices::installHubStore();
  if (!orvtools::openInstalledMaps("orvane-guide")) return 1;
  if (options->location) {
    ORVCLLocation::sharedInstance()->startUpdatingLocation();
    base::RunLoop::main().runUntil(
        [] { return ORVCLLocation::sharedInstance()->currentLocation().has_value(); }, 2.0);
  }
  const std::int64_t mapId = *args.wholeNumber("map");
  std::shared_ptr<ORVMap> map;
  for (const auto& installed : ORVMapDatabasePool::sharedInstance()->maps().value_or(ORVMapSet{})) {
    if (installed->mapId() == mapId) map = installed;
  }
  if (!map) {
    std::fprintf(stderr, "orvane-guide: no installed map %lld\n", static_cast<long long>(mapId));
    return 1;
  }
  ORVMapDatabasePool::sharedInstance()->setActiveMap(map);
  if (words[0] == "tree") {
    const auto root =
        ORVGuideStructureGenerator().getRootGuideStructureForMapForPOISearch(map, args.has("poi"));
    printTree(*root, 0);
    std::printf("%zu object types counted\n", root->allCategoriesCount().size());
    return 0;
  }
  return runList(words, map, sort);
}

}  // namespace

int main(int argc, char** argv) {
  return base::runMain("orvane-guide", [&] { return run(argc, argv); });
}
