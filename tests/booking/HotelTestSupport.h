#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "booking/ORVHotelBookingSearchManager.h"
#include "guide/GuideTestSupport.h"
#include "hub/HubTestSupport.h"
#include "platform/base/Mutex.h"
#include "platform/net/Http.h"

class ORVAddonPublicMapObject;

namespace bookingtest {

// A hotel of the add-on database: its name, catalogue id, unique id, stars
// and review score.
std::shared_ptr<ORVAddonPublicMapObject> hotel(const std::string& name,
                                               std::optional<std::int64_t> orvaneId,
                                               std::optional<std::int64_t> uniqueId = std::nullopt,
                                               double stars = 3, double reviewsScore = 7);
// The names of the places, in order.
std::vector<std::string> names(const ORVHotelBookingSearchManager::Places& places);
// An availability reply {"return": rows}.
std::string reply(const nlohmann::json& rows);
// A ten-value row of a hotel with that catalogue id and price.
nlohmann::json row(std::optional<std::int64_t> orvaneId, double price,
                   std::optional<std::int64_t> uniqueId = std::nullopt);

// Notes every call it receives, on the main thread, as one line:
// "hotels <number of places>", "failed <error code>", "photos <id> <urls>"
// or "no photos <id>".
class RecordingBookingDelegate : public ORVHotelBookingSearchManagerDelegate {
 public:
  void hotelBookingManagerDidFinishLoadingHotels(
      ORVHotelBookingSearchManager& manager,
      const std::shared_ptr<ORVGuideStructureHotelBooking>& result) override;
  void hotelBookingManagerDidFailLoadingHotelsWithError(ORVHotelBookingSearchManager& manager,
                                                        const net::HttpError& error) override;
  void hotelBookingManagerDidFinishLoadingImageURLsForHotel(ORVHotelBookingSearchManager& manager,
                                                            const std::vector<std::string>& urls,
                                                            std::int64_t hotelId) override;
  void hotelBookingManagerDidFailLoadingImageURLsForHotel(ORVHotelBookingSearchManager& manager,
                                                          std::int64_t hotelId) override;

  std::vector<std::string> calls;
  std::shared_ptr<ORVGuideStructureHotelBooking> result;
  // Whether every call came on the main thread.
  bool onMainThread = true;
};

// Each test runs on a fresh shell and Hub (hubtest::HubTest), with the
// package's images and English strings, and two maps
// of Porto, as the guide tests have them: map 9001 searched through its
// database and map 9002 through its place index, each answered by its own
// recording engine (the add-on hotels are their "hotels" answers). A manager
// of the test's own is the guide's hotel booking manager, with a recording
// delegate; analytics events are noted.
class HotelTest : public hubtest::HubTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The hotels the engine of `map` answers.
  void setHotels(const std::shared_ptr<ORVMap>& map, ORVPlaceList hotels);
  // The calls the engine of `map` received, and forgets them.
  std::vector<std::string> engineCalls(const std::shared_ptr<ORVMap>& map);
  // The analytics events so far, "<name> <properties>".
  std::vector<std::string> events();
  // Runs the main loop until the delegate has `count` calls (false when it
  // does not get them).
  bool waitForCalls(std::size_t count);

  std::shared_ptr<ORVMap> sqlMap_;
  std::shared_ptr<ORVMap> indexMap_;
  std::shared_ptr<guidetest::RecordingQueries> sql_ =
      std::make_shared<guidetest::RecordingQueries>(false);
  std::shared_ptr<guidetest::RecordingQueries> index_ =
      std::make_shared<guidetest::RecordingQueries>(true);
  std::shared_ptr<ORVHotelBookingSearchManager> manager_ =
      std::make_shared<ORVHotelBookingSearchManager>();
  std::shared_ptr<RecordingBookingDelegate> delegate_ =
      std::make_shared<RecordingBookingDelegate>();

 private:
  base::Mutex eventsMutex_;
  std::vector<std::string> events_ ORV_GUARDED_BY(eventsMutex_);
};

}  // namespace bookingtest
