/*
 * Builds add-on hotels and availability replies for the booking tests, and sets up the fixture
 * that runs a booking manager against recorded engines. SetUp installs guide services whose
 * lambdas reach back into the fixture, then gives the manager its map and delegate. A test chooses
 * an engine's hotels with setHotels, starts a search, waits on the main loop with waitForCalls and
 * compares the delegate's lines. TearDown lets pending work finish before it takes the services
 * away.
 */
#include "booking/HotelTestSupport.h"

#include "catalogue/model/ORVMap.h"
#include "guide/ORVGuideServices.h"
#include "guide/ORVGuideStructureHotelBooking.h"
#include "hub/OrvHubCommunicationModel.h"
#include "places/ORVAddonPublicMapObject.h"
#include "places/ORVMapObjectFactoryReturnObject.h"
#include "platform/base/RunLoop.h"
#include "platform/base/SerialQueue.h"
#include "platform/ui/ImageNamed.h"

namespace bookingtest {

std::shared_ptr<ORVAddonPublicMapObject> hotel(const std::string& name,
                                               std::optional<std::int64_t> orvaneId,
                                               std::optional<std::int64_t> uniqueId, double stars,
                                               double reviewsScore) {
  ORVAddonPublicMapObject::HotelValues values;
  values.name = name;
  // Every hotel gets the same coordinates, so places built here cannot be told apart by position.
  values.latitude = 41.15;
  values.longitude = -8.61;
  values.rating = stars;
  values.reviewsScore = reviewsScore;
  values.priceCurrency = "EUR";
  auto place = std::make_shared<ORVAddonPublicMapObject>(values);
  place->setOrvaneId(orvaneId);
  place->setUniqueId(uniqueId);
  return place;
}

std::vector<std::string> names(const ORVHotelBookingSearchManager::Places& places) {
  std::vector<std::string> list;
  // A null place or one without a name becomes "?", which keeps the list as long as the input and
  // its positions comparable.
  for (const auto& p : places) list.push_back(p && p->name() ? *p->name() : "?");
  return list;
}

std::string reply(const nlohmann::json& rows) {
  return nlohmann::json{{"return", rows}}.dump();
}

nlohmann::json row(std::optional<std::int64_t> orvaneId, double price,
                   std::optional<std::int64_t> uniqueId) {
  // Ids travel as text, and an absent id as JSON null rather than an empty string.
  const auto idText = [](std::optional<std::int64_t> id) {
    return id ? nlohmann::json(std::to_string(*id)) : nlohmann::json(nullptr);
  };
  // The second price is double the first: row(7, 80) starts "7", 80, 160 and ends "EUR", null.
  // Without a catalogue id the photo is named 0.jpg.
  return nlohmann::json::array({idText(orvaneId), price, price * 2, 1, 3, 1, 0,
                                "http://photos/" + std::to_string(orvaneId.value_or(0)) + ".jpg",
                                "EUR", idText(uniqueId)});
}

void RecordingBookingDelegate::hotelBookingManagerDidFinishLoadingHotels(
    ORVHotelBookingSearchManager&, const std::shared_ptr<ORVGuideStructureHotelBooking>& node) {
  // Once false, the flag stays false whatever thread later calls come on.
  onMainThread = onMainThread && base::RunLoop::isMainThread();
  result = node;
  // A null node and a node without a factory object both count as 0 places, so the line alone does
  // not tell them from an empty answer; result does show a null node.
  const auto answer = node ? node->mapObjectFactoryObj() : nullptr;
  calls.push_back("hotels " + std::to_string(answer ? answer->mapObjects().size() : 0));
}

void RecordingBookingDelegate::hotelBookingManagerDidFailLoadingHotelsWithError(
    ORVHotelBookingSearchManager&, const net::HttpError& error) {
  onMainThread = onMainThread && base::RunLoop::isMainThread();
  calls.push_back("failed " + std::to_string(error.codeValue()));
}

void RecordingBookingDelegate::hotelBookingManagerDidFinishLoadingImageURLsForHotel(
    ORVHotelBookingSearchManager&, const std::vector<std::string>& urls, std::int64_t hotelId) {
  onMainThread = onMainThread && base::RunLoop::isMainThread();
  std::string line = "photos " + std::to_string(hotelId);
  for (const auto& url : urls) line += " " + url;
  calls.push_back(line);
}

void RecordingBookingDelegate::hotelBookingManagerDidFailLoadingImageURLsForHotel(
    ORVHotelBookingSearchManager&, std::int64_t hotelId) {
  onMainThread = onMainThread && base::RunLoop::isMainThread();
  calls.push_back("no photos " + std::to_string(hotelId));
}

void HotelTest::SetUp() {
  HubTest::SetUp();
  // The chips' images and names.
  linkPackageImagesAndStrings();
  ui::clearImageCache();
  sqlMap_ = std::make_shared<ORVMap>();
  sqlMap_->setMapId(9001);
  sqlMap_->setVersion(30);
  indexMap_ = std::make_shared<ORVMap>();
  indexMap_->setMapId(9002);
  indexMap_->setVersion(44);
  ORVGuideServices services;
  // A null map falls through to the database engine.
  services.engineForMap =
      [this](const std::shared_ptr<ORVMap>& map) -> std::shared_ptr<ORVMapObjectSearchInterface> {
    if (map && map->supportsQuarrix()) return index_;
    return sql_;
  };
  services.sqlEngine = [this]() -> std::shared_ptr<ORVMapObjectSearchInterface> { return sql_; };
  services.hotelBookingManager = manager_;
  services.trackEvent = [this](const std::string& name, const nlohmann::json& properties) {
    // The lock lets an event be noted on one thread while events() copies the list on another.
    base::MutexLock lock(eventsMutex_);
    events_.push_back(name + " " + properties.dump());
  };
  ORVGuideServices::install(std::move(services));
  manager_->setMap(sqlMap_);
  manager_->setDelegate(delegate_);
}

void HotelTest::TearDown() {
  // Background queues go first, since their work may post to the main loop, which is then pumped
  // while the services are still installed.
  base::drainGlobalQueues();
  base::RunLoop::main().pump();
  OrvHubCommunicationModel::setServerAddress(std::nullopt);
  // The installed lambdas hold a bare pointer to this fixture, so they must not outlive it.
  ORVGuideServices::reset();
  HubTest::TearDown();
}

// Picks the engine as engineForMap does, but the map must not be null here. A second call replaces
// the earlier hotels.
void HotelTest::setHotels(const std::shared_ptr<ORVMap>& map, ORVPlaceList hotels) {
  (map->supportsQuarrix() ? index_ : sql_)->answers["hotels"] = std::move(hotels);
}

std::vector<std::string> HotelTest::engineCalls(const std::shared_ptr<ORVMap>& map) {
  return (map->supportsQuarrix() ? index_ : sql_)->takeCalls();
}

std::vector<std::string> HotelTest::events() {
  base::MutexLock lock(eventsMutex_);
  return events_;
}

bool HotelTest::waitForCalls(std::size_t count) {
  // The count is the delegate's total, not the new calls: after one answer, waiting for the next
  // takes 2.
  return base::RunLoop::main().runUntil([&] { return delegate_->calls.size() >= count; }, 10.0);
}

}  // namespace bookingtest
