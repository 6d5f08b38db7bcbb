// The map screen's discovery record in the program: the stored tour of a map
// through the data facade, its known places with their order indexes and the
// top photo's large copy; a map without tour whose Hub call fails has none.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/ORVProgramScreens.h"
#include "app/ORVProgramServices.h"
#include "catalogue/model/ORVMap.h"
#include "hub/HubPeer.h"
#include "hub/HubTestSupport.h"
#include "hub/ORVHubDiscovery.h"
#include "hub/ORVHubObjectController.h"
#include "hub/ORVHubPOIImage.h"
#include "hub/ORVHubPersistController.h"
#include "hub/ORVHubServices.h"
#include "hub/OrvHubCommunicationModel.h"
#include "mapview/screen/ORVMapScreenScreens.h"
#include "places/ORVPlaceServices.h"
#include "places/ORVPublicMapObject.h"
#include "places/ORVQuarrixIndexFactory.h"
#include "platform/base/Files.h"
#include "platform/base/SerialQueue.h"
#include "platform/gfx/Image.h"
#include "platform/gfx/ImageIO.h"
#include "platform/net/CurlHttpClient.h"
#include "ratings/ORVDiscoveryModeSingleton.h"
#include "userdata/ORVMapObjectSingleton.h"
#include "userdata/ORVUserDataServices.h"

namespace {

constexpr std::int64_t kPorto = 9001;

class ProgramDiscoveryTest : public hubtest::HubTest {
 protected:
  void SetUp() override {
    HubTest::SetUp();
    // The Hub store and the services over it, as start-up installs them.
    ORVQuarrixIndexFactory::install();
    ORVHubServices::install();
    ORVProgramServices::installWithHubStore();
    ORVHubObjectController::setHttpClient(std::make_shared<net::CurlHttpClient>());
  }
  void TearDown() override {
    base::drainGlobalQueues();
    ORVHubDiscoveryServices::install(nullptr);
    ORVDiscoveryModeSingleton::resetSharedInstanceForTesting();
    ORVMapObjectSingleton::resetSharedInstanceForTesting();
    ORVHubObjectController::setHttpClient(nullptr);
    OrvHubCommunicationModel::setServerAddress(std::nullopt);
    hubtest::HubTest::resetHubSingletons();
    ORVHubPersistController::setIndexRecords({});
    ORVHubPersistController::setPhotoIndex(nullptr);
    ORVUserDataServices::resetForTesting();
    ORVPlaceServices::resetForTesting();
    HubTest::TearDown();
  }

  static std::shared_ptr<ORVMap> map(std::int64_t id) {
    auto map = std::make_shared<ORVMap>();
    map->setMapId(id);
    return map;
  }
  // The record the screens answer for the map, waiting for it (bounded).
  static std::optional<std::optional<ORVDiscoveryRecord>> recordFor(
      const std::shared_ptr<ORVMap>& map) {
    auto answer = std::make_shared<std::optional<std::optional<ORVDiscoveryRecord>>>();
    auto answered = std::make_shared<std::atomic<bool>>(false);
    ORVProgramScreens screens;
    screens.discoveryRecordForMap(map, [answer, answered](std::optional<ORVDiscoveryRecord> r) {
      *answer = std::move(r);
      *answered = true;
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!*answered && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::yield();
    }
    if (!*answered) return std::nullopt;
    return *answer;
  }
};

TEST_F(ProgramDiscoveryTest, TheStoredTourGivesTheKnownPlacesAndTheTopPhoto) {
  ASSERT_TRUE(ORVHubPersistController::sharedInstance()->executeUpdateWithArgs(
      "insert into DiscoveryMap (dm_urlPreview, dm_urlLarge, dm_mapID) values "
      "('http://127.0.0.1:9/p.jpg', 'http://127.0.0.1:9/l.jpg', 9001)",
      {}));
  ASSERT_TRUE(ORVHubPersistController::sharedInstance()->executeUpdateWithArgs(
      "insert into DiscoveryMapObject (dm_uniqueID, dm_imageId, dm_orderindex, dm_mapID) values "
      "(5000000001, 1, 2, 9001), (9000017, 2, 1, 9001), (9999999, 3, 3, 9001)",
      {}));
  for (const std::int64_t uniqueId : {5'000'000'001LL, 9'000'017LL}) {
    auto place = std::make_shared<ORVPublicMapObject>();
    place->setUniqueId(uniqueId);
    place->setOrvaneId(uniqueId % 1000);
    place->setName("Place " + std::to_string(uniqueId));
    ORVMapObjectSingleton::sharedInstance()->addMapObject(place);
  }
  // The top photo's large copy is kept under the map's name.
  const std::vector<std::uint8_t> grey(64 * 48 * 4, 128);
  const auto picture = gfx::Image::fromPixels(64, 48, 64 * 4, gfx::PixelLayout::RGBX, grey.data());
  ASSERT_TRUE(base::files::createDirectories(ORVHubPOIImage::getLargeImagePath()));
  ASSERT_TRUE(base::files::writeFileAtomically(
      base::files::join(ORVHubPOIImage::getLargeImagePath(), "maptopplace_9001"),
      gfx::encodeJpeg(picture).value_or("")));

  const auto answer = recordFor(map(kPorto));
  ASSERT_TRUE(answer) << "not answered";
  ASSERT_TRUE(*answer) << "no record";
  const ORVDiscoveryRecord& record = **answer;
  // The place no store knows is left out; table order (the map screen sorts).
  ASSERT_EQ(record.places.size(), 2u);
  EXPECT_EQ(record.places[0].place->uniqueId(), 9'000'017);
  EXPECT_EQ(record.places[0].orderIndex, 1);
  EXPECT_EQ(record.places[1].place->uniqueId(), 5'000'000'001);
  EXPECT_EQ(record.places[1].orderIndex, 2);
  ASSERT_TRUE(record.image);
  EXPECT_EQ(record.image->width(), 64);
  EXPECT_EQ(record.image->height(), 48);
}

TEST_F(ProgramDiscoveryTest, AMapWithoutTourAsksTheHubAndAFailureGivesNoRecord) {
  auto rows = hubtest::parseHubReplyTable(
      R"([{"call": "POST map/discovery", "expect": {"body": {"mapId": 65}},
           "status": 500, "body": "<html>"}])");
  ASSERT_TRUE(rows.ok()) << rows.error();
  hubtest::HubPeer peer(*rows);
  OrvHubCommunicationModel::setServerAddress(peer.url());
  const auto answer = recordFor(map(65));
  ASSERT_TRUE(answer) << "not answered";
  EXPECT_FALSE(*answer);
  EXPECT_EQ(peer.rowsLeft(), 0u);
  for (const auto& failure : peer.failures()) ADD_FAILURE() << failure;
  // No map: nothing asked.
  const auto none = recordFor(nullptr);
  ASSERT_TRUE(none);
  EXPECT_FALSE(*none);
}

}  // namespace
