// orvane-hotels [options] --map ID [--hub-url URL] COMMAND
//
// The hotel booking of an installed map from the command line.
//
// "search --checkin DATE --nights N --guests N" asks the Hub which of the
// map's hotels have rooms for that stay, as the hotel search screen asks it,
// and prints the reply's rows and the hotels they name, with their live
// prices, stars, review scores and Internet flags (by price), the result's
// group flags, the hotel chips the screen offers and the three price tiers.
//
// "link --place ID [--source N]" prints the booking partner's link of hotel
// ID (its unique id on a map searched through its index, else its id in the
// map database) as the place screen opens it: built with opening source N
// and followed by the stay dates of the search given by --checkin and
// --nights, if any. "nearby" prints the partner's hotel search around the
// map, as the guide's hotel button opens it; "tours" the tours partner's page
// of the map (on a phone, or with --idiom tablet on a tablet). Both print
// the address handed to the outside browser.
//
// The partner's settings are those of the application package's information
// file. Exit code 0; 1 for an unknown map or hotel, a failed search or a link
// that cannot be made (settings unset); 2 for bad arguments.
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/ORVProgramServices.h"
#include "booking/ORVHotelBookingLinkBuilder.h"
#include "booking/ORVHotelBookingSearchManager.h"
#include "booking/ORVHotelFilterManager.h"
#include "booking/ORVLaunchOtherAppUtil.h"
#include "catalogue/lists/ORVMapDatabasePool.h"
#include "catalogue/model/ORVMap.h"
#include "common/InstalledMaps.h"
#include "guide/ORVGuideServices.h"
#include "guide/ORVGuideStructureHotelBooking.h"
#include "guide/ORVHotelFilter.h"
#include "hub/OrvHubCommunicationModel.h"
#include "places/ORVAddonPublicMapObject.h"
#include "places/ORVMapObjectFactoryReturnObject.h"
#include "places/ORVMapObjectSearchInterface.h"
#include "places/ORVPlaceServices.h"
#include "places/ORVQuarrixIndexFactory.h"
#include "platform/base/CommandLine.h"
#include "platform/base/ProgramMain.h"
#include "platform/base/RunLoop.h"
#include "platform/device/DeviceFacts.h"
#include "platform/net/Http.h"
#include "platform/net/HttpClient.h"
#include "platform/ui/Application.h"
#include "platform/ui/SystemURLOpener.h"
#include "shell/ORVLaunchOptions.h"
#include "shell/ORVShellSetup.h"

namespace {

constexpr const char* kUsage =
    "usage: orvane-hotels [options] --map ID [--hub-url URL] COMMAND\n"
    "  --map ID                 an installed map\n"
    "  --hub-url URL            the Hub's address for this run (https or a loopback host)\n"
    "commands:\n"
    "  search --checkin DATE --nights N --guests N\n"
    "                           the hotels with rooms for that stay (DATE: yyyy-MM-dd),\n"
    "                           their prices, the group flags, chips and price tiers\n"
    "  link --place ID [--source N] [--checkin DATE --nights N]\n"
    "                           the partner's link of a hotel (its unique id on an index\n"
    "                           map), opened from source N (0 to 6), with the stay dates\n"
    "  nearby [--source N] [--checkin DATE --nights N]\n"
    "                           the partner's hotel search around the map\n"
    "  tours                    the tours partner's page of the map (--idiom tablet)\n"
    "options:\n";

// How long a search may take: the request's own time-out and some more.
constexpr double kSearchWaitSeconds = ORVHotelBookingSearchManager::kRequestTimeout + 15;
constexpr std::int64_t kMaxNights = 30;
constexpr std::int64_t kMaxGuests = 20;

// Noon of a "yyyy-MM-dd" day in the device's time zone (noon keeps the day
// whatever the daylight-saving change); nothing for another text.
std::optional<double> hotelsNoonOf(const std::string& text) {
  std::tm day{};
  int year = 0;
  int month = 0;
  int monthDay = 0;
  char rest = 0;
  if (text.size() != 10 ||
      std::sscanf(text.c_str(), "%4d-%2d-%2d%c", &year, &month, &monthDay, &rest) != 3) {
    return std::nullopt;
  }
  day.tm_year = year - 1900;
  day.tm_mon = month - 1;
  day.tm_mday = monthDay;
  day.tm_hour = 12;
  day.tm_isdst = -1;
  const std::time_t time = std::mktime(&day);
  if (time == static_cast<std::time_t>(-1)) return std::nullopt;
  const double seconds = static_cast<double>(time);
  // 2026-02-30 is no day.
  if (ORVHotelBookingSearchManager::dayText(seconds) != text) return std::nullopt;
  return seconds;
}

// The search dictionary of --checkin, --nights and --guests (2 guests when
// not given); nothing with a line on standard error when one is wrong.
std::optional<nlohmann::json> hotelsStay(const base::CommandLine& args, std::int64_t mapId) {
  const auto checkIn = hotelsNoonOf(args.value("checkin", ""));
  if (!checkIn) {
    std::fprintf(stderr, "orvane-hotels: --checkin must be a day, yyyy-MM-dd\n");
    return std::nullopt;
  }
  const auto nights = args.wholeNumber("nights");
  if (!nights || *nights < 1 || *nights > kMaxNights) {
    std::fprintf(stderr, "orvane-hotels: --nights must be 1 to %lld\n",
                 static_cast<long long>(kMaxNights));
    return std::nullopt;
  }
  const auto guests =
      args.value("guests") ? args.wholeNumber("guests") : std::optional<std::int64_t>(2);
  if (!guests || *guests < 1 || *guests > kMaxGuests) {
    std::fprintf(stderr, "orvane-hotels: --guests must be 1 to %lld\n",
                 static_cast<long long>(kMaxGuests));
    return std::nullopt;
  }
  const double checkOut =
      ORVHotelBookingSearchManager::addingCalendarDays(*checkIn, static_cast<int>(*nights));
  return ORVHotelBookingSearchManager::searchDictionary(*checkIn, checkOut,
                                                        static_cast<std::int32_t>(*guests), mapId);
}

// Notes the search's answer (main thread).
class HotelsSearchReceiver final : public ORVHotelBookingSearchManagerDelegate {
 public:
  void hotelBookingManagerDidFinishLoadingHotels(
      ORVHotelBookingSearchManager&,
      const std::shared_ptr<ORVGuideStructureHotelBooking>& result) override {
    answered = true;
    node = result;
  }
  void hotelBookingManagerDidFailLoadingHotelsWithError(ORVHotelBookingSearchManager&,
                                                        const net::HttpError& error) override {
    answered = true;
    failure = error.message;
  }

  bool answered = false;
  std::shared_ptr<ORVGuideStructureHotelBooking> node;
  std::optional<std::string> failure;
};

std::string hotelsWhole(std::optional<double> value) {
  return value ? std::to_string(static_cast<long long>(*value)) : "-";
}

std::string hotelsOneDecimal(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", value);
  return text;
}

std::string hotelsIdOf(ORVMapObject& place) {
  if (place.uniqueId()) return std::to_string(*place.uniqueId());
  if (place.orvaneId()) return std::to_string(*place.orvaneId());
  return "-";
}

std::string hotelsNames(const ORVHotelBookingSearchManager::Places& places) {
  std::string text;
  for (const auto& place : places) {
    if (!text.empty()) text += ", ";
    text += place ? place->nameLocalized().value_or("-") : "-";
  }
  return text;
}

int runSearch(const base::CommandLine& args, const std::shared_ptr<ORVMap>& map) {
  auto stay = hotelsStay(args, map->mapId());
  if (!stay) return 2;
  const auto manager = ORVHotelBookingSearchManager::sharedInstance();
  auto receiver = std::make_shared<HotelsSearchReceiver>();
  manager->setMap(map);
  manager->setSearchParameters(*stay);
  manager->setDelegate(receiver);
  std::printf("map %lld %s: %s to %s, %d guests\n", static_cast<long long>(map->mapId()),
              map->name_localized().value_or("-").c_str(),
              (*stay)["startDate"].get<std::string>().c_str(),
              (*stay)["endDate"].get<std::string>().c_str(), (*stay)["max_persons"].get<int>());
  // The search blocks its thread until the Hub answers; the answer comes
  // through the main queue.
  std::thread search(
      [manager, parameters = *stay] { manager->sendSearchParametersToHub(parameters); });
  base::RunLoop::main().runUntil([&] { return receiver->answered; }, kSearchWaitSeconds);
  search.join();
  base::RunLoop::main().pump();
  if (receiver->failure) {
    std::printf("search failed: %s\n", receiver->failure->c_str());
    return 1;
  }
  if (!receiver->answered) {
    std::printf("search failed: no answer\n");
    return 1;
  }

  // The rows by the id the map's hotels go by.
  const bool byUniqueId = map->supportsQuarrix();
  std::unordered_map<std::int64_t, std::shared_ptr<ORVHotelBookingSearchResult>> rows;
  const auto replyRows = manager->hotels();
  for (const auto& row : replyRows) {
    const auto& id = byUniqueId && row->uniqueID() ? row->uniqueID() : row->orvaneID();
    if (id) rows.emplace(*id, row);
  }
  const auto hotels = manager->resultHotels();
  std::printf("%zu rows, %zu hotels (by %s)\n", replyRows.size(), hotels.size(),
              byUniqueId ? "unique id" : "map database id");
  for (const auto& place : ORVHotelBookingSearchManager::sortHotelsByPrice(hotels)) {
    auto* hotel = dynamic_cast<ORVAddonPublicMapObject*>(place.get());
    if (!hotel) continue;
    std::string line =
        "  " + hotelsIdOf(*hotel) + "  " + hotel->nameLocalized().value_or("-") + "  " +
        hotelsWhole(hotel->bookingPriceFrom()) + "-" + hotelsWhole(hotel->bookingPriceTo()) + " " +
        hotel->bookingPriceCurrency().value_or("") + ", " + hotelsWhole(hotel->rating()) +
        " stars, score " + hotelsOneDecimal(hotel->reviewsScore());
    const auto& id = byUniqueId ? hotel->uniqueId() : hotel->orvaneId();
    if (const auto found = id ? rows.find(*id) : rows.end(); found != rows.end()) {
      const auto& row = *found->second;
      line += ", rooms " + hotelsWhole(row.availableRooms());
      if (row.internetIncluded()) line += ", internet";
      if (row.freeWifi()) line += ", free wifi";
    }
    std::printf("%s\n", line.c_str());
  }

  const ORVHotelGroupFlags flags = manager->groupFlags();
  const std::pair<bool, const char*> named[] = {
      {flags.hasTopRatedHotels, "top rated"},
      {flags.hasExpensiveHotels, "expensive"},
      {flags.hasMiddlePriceHotels, "middle price"},
      {flags.hasBudgetHotels, "budget"},
      {flags.hasSevenStarHotels, "seven stars"},
      {flags.hasSixStarHotels, "six stars"},
      {flags.hasFiveStarHotels, "five stars"},
      {flags.hasFourStarHotels, "four stars"},
      {flags.hasThreeOrLessStarHotels, "three stars or less"}};
  std::string set;
  for (const auto& [on, name] : named) {
    if (on) set += std::string(set.empty() ? "" : ", ") + name;
  }
  std::printf("flags: %s\n", set.empty() ? "none" : set.c_str());
  std::string chips;
  for (const auto& chip : ORVHotelFilterManager::hotelFiltersForDataSet(flags)) {
    chips += (chips.empty() ? "" : " | ") + chip->name;
  }
  std::printf("chips: %s\n", chips.empty() ? "none" : chips.c_str());
  const auto budget = manager->budgetHotels();
  const auto middle = manager->middlePriceHotels();
  const auto expensive = manager->expensiveHotels();
  std::printf("tiers: budget %zu, middle %zu, expensive %zu\n", budget.size(), middle.size(),
              expensive.size());
  std::printf("  budget: %s\n", hotelsNames(budget).c_str());
  std::printf("  middle: %s\n", hotelsNames(middle).c_str());
  std::printf("  expensive: %s\n", hotelsNames(expensive).c_str());
  std::printf("top rated: %s\n", hotelsNames(manager->topRatedHotels()).c_str());
  return 0;
}

// --source and the stay of --checkin and --nights for the links; false
// (with a line on standard error) when one is wrong.
bool hotelsPrepareLink(const base::CommandLine& args, const std::shared_ptr<ORVMap>& map) {
  if (args.value("checkin") || args.value("nights")) {
    const auto stay = hotelsStay(args, map->mapId());
    if (!stay) return false;
    ORVHotelBookingSearchManager::sharedInstance()->setSearchParameters(*stay);
  }
  if (args.value("source")) {
    const auto source = args.wholeNumber("source");
    if (!source || *source < ORVHotelBookingLinkBuilder::kNoOpeningSource ||
        *source > ORVHotelBookingLinkBuilder::kShowPricesAvailabilityChecked) {
      std::fprintf(stderr, "orvane-hotels: --source must be 0 to 6\n");
      return false;
    }
    ORVHotelBookingLinkBuilder::sharedInstance()->setBookingUrlOpeningSource(
        static_cast<std::int32_t>(*source));
  }
  return true;
}

int runLink(const base::CommandLine& args, const std::shared_ptr<ORVMap>& map) {
  const auto id = args.wholeNumber("place");
  if (!id) {
    std::fprintf(stderr, "orvane-hotels: say which hotel: --place ID\n");
    return 2;
  }
  if (!hotelsPrepareLink(args, map)) return 2;
  const auto engine = ORVGuideServices::current().engineForMap(map);
  const auto answer = engine ? engine->mapObjectInAddOnDBWithOrvaneIdsInMap({*id}, map) : nullptr;
  std::shared_ptr<ORVAddonPublicMapObject> hotel;
  if (answer && !answer->mapObjects().empty()) {
    hotel = std::dynamic_pointer_cast<ORVAddonPublicMapObject>(answer->mapObjects().front());
  }
  if (!hotel) {
    std::fprintf(stderr, "orvane-hotels: map %lld has no hotel %lld\n",
                 static_cast<long long>(map->mapId()), static_cast<long long>(*id));
    return 1;
  }
  std::printf("hotel %s %s\n", hotelsIdOf(*hotel).c_str(),
              hotel->nameLocalized().value_or("-").c_str());
  const auto link = hotel->bookingUri();
  if (!link) {
    std::printf("no booking link (no partner page, or the partner's settings are unset)\n");
    return 1;
  }
  std::printf("link: %s\n",
              ORVHotelBookingLinkBuilder::sharedInstance()->updateBookingURL(*link, true).c_str());
  return 0;
}

// Runs one of the outside pages' openers and prints what reached the
// outside browser.
int runOpener(const char* what, bool (*open)()) {
  std::optional<std::string> opened;
  ui::setSystemURLOpener([&opened](const std::string& url) {
    opened = url;
    return true;
  });
  const bool handed = open();
  ui::setSystemURLOpener(nullptr);
  if (!handed || !opened) {
    std::printf("no %s (the partner's settings are unset)\n", what);
    return 1;
  }
  std::printf("opened: %s\n", opened->c_str());
  return 0;
}

bool hotelsWellFormed(const std::vector<std::string>& words) {
  if (words.size() != 1) return false;
  for (const char* command : {"search", "link", "nearby", "tours"}) {
    if (words[0] == command) return true;
  }
  return false;
}

int run(int argc, char** argv) {
  base::CommandLine args(argc, argv, {"help"});
  const auto& words = args.positional();
  if (!args.error().empty() || args.has("help") || !hotelsWellFormed(words) ||
      !args.wholeNumber("map")) {
    if (!args.error().empty()) std::fprintf(stderr, "orvane-hotels: %s\n", args.error().c_str());
    std::fprintf(stderr, "%s%s", kUsage, ORVLaunchOptions::usage());
    return args.has("help") ? 0 : 2;
  }
  const auto hubUrl = args.value("hub-url");
  if (hubUrl && !OrvHubCommunicationModel::isAllowedServerAddress(*hubUrl)) {
    std::fprintf(stderr,
                 "orvane-hotels: --hub-url must be an https address or one of a loopback host\n");
    return 2;
  }
  const auto options = ORVLaunchOptions::fromCommandLine(args);
  if (!options) {
    std::fprintf(stderr, "orvane-hotels: %s\n%s", options.error().c_str(), kUsage);
    return 2;
  }
  base::RunLoop::bindMainToCurrentThread();
  if (const base::Status configured = ORVShellSetup::configure(*options); !configured) {
    std::fprintf(stderr, "orvane-hotels: %s\n", configured.error().c_str());
    return 1;
  }
  if (hubUrl) OrvHubCommunicationModel::setServerAddress(*hubUrl);
  // The HTTP library keeps per-thread state on the thread that first makes a
  // client: made here, on the main thread, whose state is freed at exit.
  net::sharedHttpClient();
  ui::Application::sharedApplication().setUserInterfaceIdiom(
      device::facts().idiom == device::Idiom::Tablet ? ui::UserInterfaceIdiom::Pad
                                                     : ui::UserInterfaceIdiom::Phone);
  ORVQuarrixIndexFactory::install();
  ORVProgramServices::installHubStore();
  // As in the program: hotels get their links from the partner's link
  // builder, and the hotels node loads through the shared search.
  ORVPlaceServices::setBookingLinks(ORVHotelBookingLinkBuilder::sharedInstance());
  ORVGuideServices services = ORVGuideServices::current();
  services.hotelBookingManager = ORVHotelBookingSearchManager::sharedInstance();
  ORVGuideServices::install(std::move(services));
  if (!orvtools::openInstalledMaps("orvane-hotels")) return 1;

  const std::int64_t mapId = *args.wholeNumber("map");
  std::shared_ptr<ORVMap> map;
  for (const auto& installed : ORVMapDatabasePool::sharedInstance()->maps().value_or(ORVMapSet{})) {
    if (installed->mapId() == mapId) map = installed;
  }
  if (!map) {
    std::fprintf(stderr, "orvane-hotels: no installed map %lld\n", static_cast<long long>(mapId));
    return 1;
  }
  ORVMapDatabasePool::sharedInstance()->setActiveMap(map);
  if (const auto name = ORVHotelBookingLinkBuilder::partnerDisplayName()) {
    std::printf("partner: %s\n", name->c_str());
  }

  const std::string& command = words[0];
  if (command == "search") return runSearch(args, map);
  if (command == "link") return runLink(args, map);
  if (command == "nearby") {
    if (!hotelsPrepareLink(args, map)) return 2;
    return runOpener("hotel partner page", &ORVLaunchOtherAppUtil::launchHotelPartnerInSafari);
  }
  return runOpener("tours partner page", &ORVLaunchOtherAppUtil::launchGetYourGuideInSafari);
}

}  // namespace

int main(int argc, char** argv) {
  return base::runMain("orvane-hotels", [&] { return run(argc, argv); });
}
