// orvane-places [options] --map ID [--lang CODE] COMMAND [ARGUMENTS]
//
// Asks the place queries of an installed map and prints the places they
// answer, in the order they answer them: one line per place with its id (the
// map-database id, or "u" and the global id for places of a place index),
// display name, category and district, its distance when the command names a
// position, and for index maps the title and category marked where the
// search matched ("<em>...</em>"). Lists of index maps come in pages of 100,
// ordered by the distance from the device's position (--location) when they
// are around a position:
// --page N prints page N, with the page count. --lang CODE stores CODE as the
// first preferred language, as the system setting would; the content
// language follows it. The user's own places (pinned, rated, noted, listed)
// come from the Hub database through the program's Hub store and data facade.
// Exit code 1 when the map is not installed.
#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/ORVProgramServices.h"
#include "catalogue/lists/ORVMapDatabasePool.h"
#include "catalogue/model/ORVMap.h"
#include "common/InstalledMaps.h"
#include "places/ORVAddonPublicMapObject.h"
#include "places/ORVAddressMapObject.h"
#include "places/ORVAddressMapObjectSearchInterface.h"
#include "places/ORVMapObject.h"
#include "places/ORVMapObjectFactory.h"
#include "places/ORVPersonalList.h"
#include "places/ORVPublicMapObject.h"
#include "places/ORVQuarrixCreationObjectFactory.h"
#include "places/ORVQuarrixIndexFactory.h"
#include "places/ORVSearchEngineFactory.h"
#include "platform/base/CommandLine.h"
#include "platform/base/ProgramMain.h"
#include "platform/base/RunLoop.h"
#include "platform/base/Status.h"
#include "platform/base/UserDefaults.h"
#include "platform/device/Location.h"
#include "shell/ORVCLLocation.h"
#include "shell/ORVLaunchOptions.h"
#include "shell/ORVShellSetup.h"

namespace {

constexpr const char* kUsage =
    "usage: orvane-places [options] --map ID [--lang CODE] COMMAND [ARGUMENTS]\n"
    "  --map ID                 an installed map\n"
    "  --lang CODE              the first preferred language (stored, as the system setting)\n"
    "  --page N                 page N of a list of an index map (pages of 100 places)\n"
    "commands:\n"
    "  name TEXT                places whose name contains TEXT (folded as typed text is)\n"
    "  id N                     the place with map-database id N (index maps: global id N)\n"
    "  types ID...              places of these types or categories\n"
    "  near LAT,LON             listed places around the position, nearest first\n"
    "  nearest LAT,LON          the nearest listed place and hotel\n"
    "  wiki                     places with a Wikipedia article\n"
    "  top                      the top places\n"
    "  city                     the place of the city's article, with its abstract\n"
    "  pinned                   the user's pinned places\n"
    "  rated                    places rated by the user and the people they follow\n"
    "  notes                    places with the user's note\n"
    "  list ID                  the places of the user's personal list ID\n"
    "  address STREET NUMBER    house numbers starting with NUMBER of the streets whose\n"
    "                           name contains STREET\n"
    "options:\n";

// The one thing of a personal list that the list query reads: its id.
class ListById final : public ORVPersonalList {
 public:
  explicit ListById(std::int64_t id) : id_(id) {}
  std::optional<std::int64_t> id() const override { return id_; }
  void addMapObject(ORVMapObject&) override {}
  void removeMapObject(ORVMapObject&) override {}
  std::int64_t numberOfItems() const override { return 0; }
  void setNumberOfItems(std::int64_t) override {}
  bool isBookmarkList() const override { return false; }

 private:
  std::int64_t id_;
};

std::string text(const std::optional<std::string>& value) {
  return value ? *value : "-";
}

void printPlace(ORVGenericMapObject& place, const std::optional<device::Coordinate>& from) {
  std::string line = place.orvaneId()   ? std::to_string(*place.orvaneId())
                     : place.uniqueId() ? "u" + std::to_string(*place.uniqueId())
                                        : "-";
  line += "  " + text(place.nameLocalized());
  line += "  (" + text(place.mapObjectTypeNameLocalized());
  if (dynamic_cast<ORVAddonPublicMapObject*>(&place)) line += ", hotel";
  line += ")  " + text(place.locationDescription());
  if (from && place.hasLocation()) {
    char metres[32];
    std::snprintf(metres, sizeof metres, "  %.0f m",
                  device::distanceBetween(place.coordinate(), *from));
    line += metres;
  }
  if (const auto* indexed = dynamic_cast<ORVMapObject*>(&place)) {
    if (indexed->highlightedTitle() || indexed->highlightedSubTitle()) {
      line += "  [" + text(indexed->highlightedTitle()) + " / " +
              text(indexed->highlightedSubTitle()) + "]";
    }
  }
  std::printf("%s\n", line.c_str());
}

void printPlaces(const ORVPlaceList& places, const std::optional<device::Coordinate>& from) {
  for (const auto& place : places) {
    if (place) printPlace(*place, from);
  }
  std::printf("%zu places\n", places.size());
}

void printResult(const ORVMapObjectSearchInterface::Result& result,
                 const std::optional<device::Coordinate>& from = std::nullopt) {
  printPlaces(result ? result->mapObjects() : ORVPlaceList{}, from);
  if (result && result->lastSearchQuery()) {
    std::printf("page %lld of %lld\n", static_cast<long long>(result->lastPage() - 1),
                static_cast<long long>(result->nbTotalPages()));
  }
}

std::optional<std::int64_t> wholeNumber(const std::string& text) {
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Whether `words` are a command with the arguments it takes.
bool wellFormed(const std::vector<std::string>& words) {
  const std::string& command = words[0];
  const std::size_t arguments = words.size() - 1;
  if (command == "name") return arguments == 1;
  if (command == "id" || command == "list") return arguments == 1 && wholeNumber(words[1]);
  if (command == "types") {
    return arguments >= 1 && std::all_of(words.begin() + 1, words.end(),
                                         [](const auto& w) { return wholeNumber(w).has_value(); });
  }
  if (command == "near" || command == "nearest") {
    return arguments == 1 && device::parseCoordinate(words[1]);
  }
  if (command == "address") return arguments == 2;
  for (const char* plain : {"wiki", "top", "city", "pinned", "rated", "notes"}) {
    if (command == plain) return arguments == 0;
  }
  return false;
}

// Runs a well-formed command.
// Page `page` of the query of a first page, when a page is asked for and the
// engine pages its lists.
ORVMapObjectSearchInterface::Result paged(ORVMapObjectSearchInterface& engine,
                                          ORVMapObjectSearchInterface::Result first,
                                          std::int64_t page, const std::shared_ptr<ORVMap>& map) {
  if (page == 0 || !first || !first->lastSearchQuery()) return first;
  return engine.mapObjectsForSearchQueryAtPageInMap(first->lastSearchQuery(), page, map);
}

int runCommand(const std::vector<std::string>& words, const std::shared_ptr<ORVMap>& map,
               std::int64_t page) {
  const auto engine = ORVSearchEngineFactory::getSearchEngine(map);
  if (!engine) return 1;
  const std::string& command = words[0];
  if (command == "name") {
    printResult(engine->mapObjectsWithNameInMapLocationSortCriteria(
        engine->normalizeSearchText(words[1]), map, std::nullopt, 1));
  } else if (command == "id") {
    const auto place = map->supportsQuarrix()
                           ? ORVQuarrixCreationObjectFactory::mapObjectWithUniqueIdMap(
                                 *wholeNumber(words[1]), *map)
                           : ORVMapObjectFactory::sharedInstance()->mapObjectWithOrvaneIdInMap(
                                 *wholeNumber(words[1]), map);
    printPlaces(place ? ORVPlaceList{place} : ORVPlaceList{}, std::nullopt);
  } else if (command == "types") {
    std::vector<std::int64_t> ids;
    for (std::size_t i = 1; i < words.size(); ++i) ids.push_back(*wholeNumber(words[i]));
    printResult(paged(*engine, engine->mapObjectsWithObjTypesInMap(ids, map), page, map));
  } else if (command == "near" || command == "nearest") {
    device::Location location;
    location.coordinate = *device::parseCoordinate(words[1]);
    printResult(
        paged(*engine,
              command == "near"
                  ? engine->mapObjectsNearLocationActivePOIListOfMapObjectTypes(location, map, {})
                  : engine->mapObjectsNearestToLocationInMap(location, map),
              page, map),
        location.coordinate);
  } else if (command == "wiki") {
    printResult(
        paged(*engine, engine->mapObjectsWithWikiPlusInMapObjectTypeIDs(map, {}), page, map));
  } else if (command == "top") {
    printResult(paged(*engine, engine->topPlacesObjectTypeIDs(map, {}), page, map));
  } else if (command == "city") {
    printResult(engine->cityArticle(map));
    std::printf("abstract: %s\n",
                text(ORVMapObjectFactory::sharedInstance()->cityArticleAbstract(map)).c_str());
  } else if (command == "pinned") {
    printResult(engine->pinnedMapObjectsWithResultObjectObjectTypeIDs(map, {}));
  } else if (command == "rated") {
    printResult(engine->mapObjectsWithRecommendationsInMapObjectTypeIDs(map, {}));
  } else if (command == "notes") {
    printResult(engine->notesMapObjectsInMapObjectTypeIDs(map, {}));
  } else if (command == "list") {
    printResult(engine->bookmarkedMapObjectsInMapListObjectTypeIDs(
        map, ListById(*wholeNumber(words[1])), {}));
  } else if (command == "address") {
    // Without a catalogue row for the map's country the street comes first.
    const std::int64_t position = map->addressPosition() < 0 ? 2 : map->addressPosition();
    const auto hits =
        ORVSearchEngineFactory::getAddressSearchEngine(map)
            ->getAddressEntriesForMapEntrySearchStringAddrSearchStringMapAddressPositionSortCriteria(
                engine->normalizeSearchText(words[1]), words[2], map, position, 1);
    for (const auto& hit : hits) printPlace(*hit, std::nullopt);
    std::printf("%zu addresses\n", hits.size());
  }
  return 0;
}

int run(int argc, char** argv) {
  base::CommandLine args(argc, argv, {"help"});
  const auto& words = args.positional();
  const auto page = args.value("page") ? args.wholeNumber("page") : std::optional<std::int64_t>(0);
  if (!args.error().empty() || args.has("help") || words.empty() || !wellFormed(words) ||
      !args.wholeNumber("map") || !page || *page < 0) {
    if (!args.error().empty()) std::fprintf(stderr, "orvane-places: %s\n", args.error().c_str());
    std::fprintf(stderr, "%s%s", kUsage, ORVLaunchOptions::usage());
    return args.has("help") ? 0 : 2;
  }
  const auto options = ORVLaunchOptions::fromCommandLine(args);
  if (!options) {
    std::fprintf(stderr, "orvane-places: %s\n%s", options.error().c_str(), kUsage);
    return 2;
  }
  base::RunLoop::bindMainToCurrentThread();
  if (const base::Status configured = ORVShellSetup::configure(*options); !configured) {
    std::fprintf(stderr, "orvane-places: %s\n", configured.error().c_str());
    return 1;
  }
  // Before anything asks for a language: the shell computes it on first use.
  if (const auto language = args.value("lang")) {
    base::UserDefaults::standard().setObject("AppleLanguages", nlohmann::json::array({*language}));
  }
  ORVQuarrixIndexFactory::install();
  // The category index of the application package and the user's data.
  ORVProgramServices::installHubStore();
  if (!orvtools::openInstalledMaps("orvane-places")) return 1;
  // With --location the device's position arrives as a fix on the main loop:
  // index lists order places by their distance from it.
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
    std::fprintf(stderr, "orvane-places: no installed map %lld\n", static_cast<long long>(mapId));
    return 1;
  }
  // Places and the nearby search find their map by position: the active map first.
  ORVMapDatabasePool::sharedInstance()->setActiveMap(map);
  return runCommand(words, map, *page);
}

}  // namespace

int main(int argc, char** argv) {
  return base::runMain("orvane-places", [&] { return run(argc, argv); });
}
