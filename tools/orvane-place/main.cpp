// orvane-place [options] --map ID --id N [--lang CODE]
//
// Builds one place of an installed map as the place model does, from its row
// of the map database (or, for a hotel, of the add-on database, which holds
// the hotel in place of a main place it replaces), and prints what the place
// screen reads of it: names, category, position, district and
// city-and-country texts, the details (loaded on first read), the Wikipedia
// availability per content language with the article's title, abstract and
// file, and for a hotel its stars, prices, review verdict, booking link and
// ties to the main place. On a map searched through its place index, N is the
// place's global id and the place is made from its index record. --lang CODE stores CODE as the
// first preferred language, as the system setting would; the content language follows it. Exit code
// 1 when the map or the place is not there.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "catalogue/lists/ORVMapDatabasePool.h"
#include "catalogue/model/ORVMap.h"
#include "common/InstalledMaps.h"
#include "places/ORVAddonPublicMapObject.h"
#include "places/ORVMapObjectFactory.h"
#include "places/ORVMapObjectType.h"
#include "places/ORVPublicMapObject.h"
#include "places/ORVQuarrixCreationObjectFactory.h"
#include "places/ORVQuarrixIndexFactory.h"
#include "places/ORVWikiArticle.h"
#include "platform/base/CommandLine.h"
#include "platform/base/Files.h"
#include "platform/base/ProgramMain.h"
#include "platform/base/RunLoop.h"
#include "platform/base/Status.h"
#include "platform/base/UserDefaults.h"
#include "shell/ORVDeviceInformationSingleton.h"
#include "shell/ORVLaunchOptions.h"
#include "shell/ORVShellSetup.h"

namespace {

constexpr const char* kUsage =
    "usage: orvane-place [options] --map ID --id N [--lang CODE]\n"
    "  --map ID     an installed map\n"
    "  --id N       the place's id in the map database\n"
    "  --lang CODE  the first preferred language (stored, as the system setting)\n"
    "options:\n";

std::string text(const std::optional<std::string>& value) {
  return value ? *value : "-";
}

std::string number(double value) {
  char figures[32];
  std::snprintf(figures, sizeof figures, "%g", value);
  return figures;
}

void line(const char* label, const std::string& value) {
  std::printf("%-20s %s\n", label, value.c_str());
}

void printHotel(ORVAddonPublicMapObject& hotel) {
  line("stars", number(hotel.rating()));
  line("prices", std::to_string(hotel.priceFrom()) + " to " + std::to_string(hotel.priceTo()) +
                     " " + text(hotel.priceCurrency()));
  line("reviews", number(hotel.reviewsScore()) + " of 10 from " +
                      std::to_string(hotel.reviewsNumber()) +
                      " reviews: " + text(hotel.reviewsLocalizedDescription()));
  line("booking link", text(hotel.bookingUri()));
  const auto id = [](const std::optional<std::int64_t>& value) {
    return value ? std::to_string(*value) : std::string("-");
  };
  line("overlaps place", id(hotel.overlappedID()));
  line("replaces place", id(hotel.replacesID()));
}

void printPlace(ORVPublicMapObject& place, ORVMap& map) {
  std::printf("place %s of %s (map %lld, version %lld, %s)\n",
              std::to_string(place.orvaneId().value_or(place.uniqueId().value_or(0))).c_str(),
              text(map.name()).c_str(), static_cast<long long>(map.mapId()),
              static_cast<long long>(map.version()),
              map.supportsQuarrix() ? "details from the place index" : "SQL");
  line("name", text(place.name()));
  line("display name", text(place.nameLocalized()));
  for (int language = 0; language < ORVGenericMapObject::kLanguageCount; ++language) {
    const auto name = place.nameForLanguage(language);
    if (!name) continue;
    line((std::string("name ") + ORVDeviceInformationSingleton::kContentLanguageCodes[language])
             .c_str(),
         *name);
  }
  const auto type = place.mapObjectType();
  line("type", std::to_string(place.mapObjectTypeId()) + " " +
                   text(place.mapObjectTypeNameLocalized()) +
                   (place.isBookingHotel() ? " (booking hotel)" : ""));
  const device::Coordinate at = place.coordinate();
  char position[64];
  std::snprintf(position, sizeof position, "%.6f, %.6f", at.latitude, at.longitude);
  line("position", position);
  line("district", text(place.locationDescription()));
  line("city and country", text(place.locationDescriptionGlobalLocalized()));
  line("score", number(place.score()));

  line("phone", text(place.phone()));
  line("website", text(place.website()));
  line("opening hours", text(place.opening_hours()));
  line("address", text(place.address_1()));
  line("cuisine", text(place.cuisine()));
  line("denomination", text(place.denomination()));
  line("operator", text(place.operatorName()));

  std::string codes;
  for (int language = 0; language < ORVGenericMapObject::kLanguageCount; ++language) {
    if (!codes.empty()) codes += "  ";
    codes += std::string(ORVDeviceInformationSingleton::kContentLanguageCodes[language]) + " " +
             std::to_string(place.wikiAvailabilityForLanguage(language));
  }
  line("Wikipedia", codes + "  (0 unknown, 1 none, 2 abstract, 3 article)");
  line("article title", text(place.wikipediaTitle()));
  line("abstract", text(place.wikipediaAbstract()));
  const auto article = place.getWikiArticleForMap(&map);
  std::string file = "-";
  if (article && article->uri()) {
    file = *article->uri() + (base::files::exists(*article->uri()) ? "" : " (not downloaded)");
  }
  line("article file", file);
  if (auto* hotel = dynamic_cast<ORVAddonPublicMapObject*>(&place)) printHotel(*hotel);
}

int run(int argc, char** argv) {
  base::CommandLine args(argc, argv, {"help"});
  if (!args.error().empty() || args.has("help") || !args.positional().empty() ||
      !args.wholeNumber("map") || !args.wholeNumber("id")) {
    if (!args.error().empty()) std::fprintf(stderr, "orvane-place: %s\n", args.error().c_str());
    std::fprintf(stderr, "%s%s", kUsage, ORVLaunchOptions::usage());
    return args.has("help") ? 0 : 2;
  }
  const auto options = ORVLaunchOptions::fromCommandLine(args);
  if (!options) {
    std::fprintf(stderr, "orvane-place: %s\n%s", options.error().c_str(), kUsage);
    return 2;
  }
  base::RunLoop::bindMainToCurrentThread();
  if (const base::Status configured = ORVShellSetup::configure(*options); !configured) {
    std::fprintf(stderr, "orvane-place: %s\n", configured.error().c_str());
    return 1;
  }
  // Before anything asks for a language: the shell computes it on first use.
  if (const auto language = args.value("lang")) {
    base::UserDefaults::standard().setObject("AppleLanguages", nlohmann::json::array({*language}));
  }
  ORVQuarrixIndexFactory::install();
  if (!orvtools::openInstalledMaps("orvane-place")) return 1;

  const std::int64_t mapId = *args.wholeNumber("map");
  std::shared_ptr<ORVMap> map;
  for (const auto& installed : ORVMapDatabasePool::sharedInstance()->maps().value_or(ORVMapSet{})) {
    if (installed->mapId() == mapId) map = installed;
  }
  if (!map) {
    std::fprintf(stderr, "orvane-place: no installed map %lld\n", static_cast<long long>(mapId));
    return 1;
  }
  // The place model finds a place's map by its position: the active map first.
  ORVMapDatabasePool::sharedInstance()->setActiveMap(map);
  // The SQL engine's place of that id: a hotel that replaces the main place
  // answers for it.
  const auto place =
      map->supportsQuarrix()
          ? ORVQuarrixCreationObjectFactory::mapObjectWithUniqueIdMap(*args.wholeNumber("id"), *map)
          : ORVMapObjectFactory::sharedInstance()->mapObjectWithOrvaneIdInMap(
                *args.wholeNumber("id"), map);
  if (!place) {
    std::fprintf(stderr, "orvane-place: map %lld has no place %lld\n",
                 static_cast<long long>(mapId), static_cast<long long>(*args.wholeNumber("id")));
    return 1;
  }
  printPlace(*place, *map);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  return base::runMain("orvane-place", [&] { return run(argc, argv); });
}
