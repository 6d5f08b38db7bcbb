// The map screen's discovery record in the program: the stored tour of a map
// through the data facade, its known places with their order indexes and the
// top photo's large copy; a map without tour whose Hub call fails has none.
// The top places stack from the storyboard of the device's idiom, its first
// screen given the settings, and the kinds the map screen tells apart.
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
#include "hub/ORVHubIndexRecords.h"
#include "hub/ORVHubObjectController.h"
#include "hub/ORVHubPOIImage.h"
#include "hub/ORVHubPersistController.h"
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
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/testing/UITesting.h"
#include "ratings/ORVDiscoveryModeSingleton.h"
#include "ratings/discovery/ORVDiscoveryModeContainerViewController.h"
#include "ratings/discovery/ORVDiscoveryModeTopPlacesTableViewController.h"
#include "ratings/discovery/ORVDiscoveryStoryboards.h"
#include "shell/ui/ORVMapViewPresentationDelegate.h"
#include "support/MapScreenFake.h"
#include "userdata/ORVMapObjectSingleton.h"
#include "userdata/ORVUserDataServices.h"

namespace {

// The SQL rows and the picture's file name in the first test spell this id out as 9001, so the
// constant cannot change without them.
constexpr std::int64_t kPorto = 9001;

// The screens under test reach their data through process-wide singletons and installed services.
// SetUp therefore puts in everything a lookup needs, and TearDown takes it out again so that no
// test sees another's tour, places or server address.
class ProgramDiscoveryTest : public hubtest::HubTest {
 protected:
  void SetUp() override {
    HubTest::SetUp();
    // The Hub store and the services over it, as start-up installs them.
    ORVQuarrixIndexFactory::install();
    // The store has to stand before the next call, which installs the services that work over it.
    ORVProgramServices::installHubStore();
    ORVProgramServices::installWithHubStore();
    // A real HTTP client, so a test can answer the discovery call from a HubPeer just by setting
    // the server address.
    ORVHubObjectController::setHttpClient(std::make_shared<net::CurlHttpClient>());
  }
  void TearDown() override {
    // Work still queued may use the singletons and services reset below, so it is finished first.
    base::drainGlobalQueues();
    ORVHubDiscoveryServices::install(nullptr);
    ORVDiscoveryModeSingleton::resetSharedInstanceForTesting();
    ORVMapObjectSingleton::resetSharedInstanceForTesting();
    ORVHubObjectController::setHttpClient(nullptr);
    // A test's HubPeer is a local object and has gone by now; an address left set would send later
    // requests to a server that no longer answers.
    OrvHubCommunicationModel::setServerAddress(std::nullopt);
    hubtest::HubTest::resetHubSingletons();
    ORVHubPersistController::setIndexRecords({});
    ORVHubPersistController::setPhotoIndex(nullptr);
    ORVUserDataServices::resetForTesting();
    ORVPlaceServices::resetForTesting();
    HubTest::TearDown();
  }

  // The map carries nothing but its id, so a record can only be found through that.
  static std::shared_ptr<ORVMap> map(std::int64_t id) {
    auto map = std::make_shared<ORVMap>();
    map->setMapId(id);
    return map;
  }
  // The record the screens answer for the map, waiting for it (bounded).
  static std::optional<std::optional<ORVDiscoveryRecord>> recordFor(
      const std::shared_ptr<ORVMap>& map) {
    // Answer and flag are shared with the callback, because the wait below can give up first; a
    // late callback then still writes to live memory and not to a finished stack frame.
    auto answer = std::make_shared<std::optional<std::optional<ORVDiscoveryRecord>>>();
    // The callback stores the answer before it raises this flag, so a waiter that sees true reads
    // a complete answer.
    auto answered = std::make_shared<std::atomic<bool>>(false);
    ORVProgramScreens screens;
    screens.discoveryRecordForMap(map, [answer, answered](std::optional<ORVDiscoveryRecord> r) {
      *answer = std::move(r);
      *answered = true;
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The loop only yields and runs no run loop, so the callback has to come from another thread
    // or from within the call itself.
    while (!*answered && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::yield();
    }
    // Three results are told apart: an empty outer optional means no answer in 20 seconds, an
    // empty inner one means answered without a record, and otherwise the record is there. After a
    // timeout the answer is not read, since a late callback could be writing it.
    if (!*answered) return std::nullopt;
    return *answer;
  }
};

TEST_F(ProgramDiscoveryTest, TheStoredTourGivesTheKnownPlacesAndTheTopPhoto) {
  // The 64 x 48 picture checked at the end is the file stored further down, not something fetched
  // from these addresses.
  ASSERT_TRUE(ORVHubPersistController::sharedInstance()->executeUpdateWithArgs(
      "insert into DiscoveryMap (dm_urlPreview, dm_urlLarge, dm_mapID) values "
      "('http://127.0.0.1:9/p.jpg', 'http://127.0.0.1:9/l.jpg', 9001)",
      {}));
  // The place inserted first, 5000000001 with index 2, is expected second in the record, so places
  // handed out in order of insertion would fail the checks below.
  ASSERT_TRUE(ORVHubPersistController::sharedInstance()->executeUpdateWithArgs(
      "insert into DiscoveryMapObject (dm_uniqueID, dm_imageId, dm_orderindex, dm_mapID) values "
      "(5000000001, 1, 2, 9001), (9000017, 2, 1, 9001), (9999999, 3, 3, 9001)",
      {}));
  // Only two of the three stored ids get a place, which leaves 9999999 unknown. The first id is
  // above 4294967295, so cutting it to 32 bits would turn it into 705032705 and the place would
  // not be found.
  for (const std::int64_t uniqueId : {5'000'000'001LL, 9'000'017LL}) {
    auto place = std::make_shared<ORVPublicMapObject>();
    place->setUniqueId(uniqueId);
    // Gives the two places different small ids, 1 and 17.
    place->setOrvaneId(uniqueId % 1000);
    place->setName("Place " + std::to_string(uniqueId));
    ORVMapObjectSingleton::sharedInstance()->addMapObject(place);
  }
  // The top photo's large copy is kept under the map's name.
  const std::vector<std::uint8_t> grey(64 * 48 * 4, 128);
  // Each row takes 64 * 4 = 256 bytes, and 48 rows make up the 12288 bytes of the buffer.
  const auto picture = gfx::Image::fromPixels(64, 48, 64 * 4, gfx::PixelLayout::RGBX, grey.data());
  ASSERT_TRUE(base::files::createDirectories(ORVHubPOIImage::getLargeImagePath()));
  // The file name ends in the map's id. Should the encoding fail, an empty file is written and the
  // image check at the end fails.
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

// Nothing is stored for map 65, so the record can only come from the Hub, which answers with
// status 500 and a body that is not JSON.
TEST_F(ProgramDiscoveryTest, AMapWithoutTourAsksTheHubAndAFailureGivesNoRecord) {
  auto rows = hubtest::parseHubReplyTable(
      R"([{"call": "POST map/discovery", "expect": {"body": {"mapId": 65}},
           "status": 500, "body": "<html>"}])");
  ASSERT_TRUE(rows.ok()) << rows.error();
  hubtest::HubPeer peer(*rows);
  OrvHubCommunicationModel::setServerAddress(peer.url());
  const auto answer = recordFor(map(65));
  ASSERT_TRUE(answer) << "not answered";
  // The callback did run, but with an empty record; the failed call is not left unanswered.
  EXPECT_FALSE(*answer);
  // No row left over proves that the Hub was really asked; without this check a lookup that never
  // called it would pass too.
  EXPECT_EQ(peer.rowsLeft(), 0u);
  for (const auto& failure : peer.failures()) ADD_FAILURE() << failure;
  // No map: nothing asked.
  const auto none = recordFor(nullptr);
  // A null map still gets its callback, so a caller waiting for the answer is not left hanging.
  ASSERT_TRUE(none);
  EXPECT_FALSE(*none);
}

TEST_F(ProgramDiscoveryTest, TopPlacesComeFromTheIdiomsStoryboardWithTheSettings) {
  // The stacks below are built from storyboards, so these have to be registered before the first
  // one is asked for.
  ORVDiscoveryStoryboards::registerStoryboards();
  auto delegate = std::make_shared<orvtest::MapScreenFake>();
  auto first = std::make_shared<ORVPublicMapObject>();
  first->setUniqueId(900100360);
  auto second = std::make_shared<ORVPublicMapObject>();
  second->setUniqueId(900100361);
  const std::vector<std::uint8_t> grey(8 * 6 * 4, 128);
  const auto photo = gfx::Image::fromPixels(8, 6, 8 * 4, gfx::PixelLayout::RGBX, grey.data());
  ORVProgramScreens screens;
  // One screens object serves both rounds, so the idiom has to be looked at on each call and not
  // once at construction.
  for (const bool tablet : {false, true}) {
    SCOPED_TRACE(tablet ? "tablet" : "phone");
    ui::Application::sharedApplication().setUserInterfaceIdiom(
        tablet ? ui::UserInterfaceIdiom::Pad : ui::UserInterfaceIdiom::Phone);
    ORVTopPlacesSettings settings;
    settings.delegate = delegate;
    settings.showDiscoveryMode = true;
    // The higher id stands first, so a screen that sorted the places by id would fail the
    // comparison below.
    settings.discoveryModeObjects = {second, first};
    settings.topImage = photo;
    auto stack =
        std::dynamic_pointer_cast<ui::NavigationController>(screens.topPlacesStack(settings));
    ASSERT_TRUE(stack) << "no navigation stack";
    ASSERT_EQ(stack->viewControllers().size(), 1u);
    auto top = std::dynamic_pointer_cast<ORVDiscoveryModeTopPlacesTableViewController>(
        stack->viewControllers().front());
    ASSERT_TRUE(top);
    EXPECT_EQ(top->mapViewPresentationDelegate().get(), delegate.get());
    EXPECT_TRUE(top->showDiscoveryMode());
    EXPECT_FALSE(top->isOffline());
    EXPECT_EQ(top->discoveryModeObjects(),
              (std::vector<std::shared_ptr<ORVGenericMapObject>>{second, first}));
    ASSERT_TRUE(top->topImage());
    EXPECT_EQ(top->topImage()->width(), 8);
    EXPECT_EQ(screens.kindOf(*top), ORVMapScreenScreens::Kind::kDiscoveryTopPlaces);
    // Its segue to the discovery mode needs the storyboard, which the
    // screen holds only weakly.
    EXPECT_TRUE(top->storyboard()) << "the storyboard of the stack is gone";

    // Offline: no tour, no photo.
    ORVTopPlacesSettings offline;
    // Everything else keeps its default, so the checks below also show that nothing carries over
    // from the online screen made just before.
    offline.isOffline = true;
    auto offlineStack =
        std::dynamic_pointer_cast<ui::NavigationController>(screens.topPlacesStack(offline));
    ASSERT_TRUE(offlineStack);
    auto offlineTop = std::dynamic_pointer_cast<ORVDiscoveryModeTopPlacesTableViewController>(
        offlineStack->viewControllers().front());
    ASSERT_TRUE(offlineTop);
    EXPECT_TRUE(offlineTop->isOffline());
    EXPECT_FALSE(offlineTop->showDiscoveryMode());
    EXPECT_TRUE(offlineTop->discoveryModeObjects().empty());
    EXPECT_FALSE(offlineTop->topImage());
  }
  const ORVDiscoveryModeContainerViewController container;
  EXPECT_EQ(screens.kindOf(container), ORVMapScreenScreens::Kind::kDiscoveryContainer);
  EXPECT_EQ(screens.kindOf(ui::ViewController()), ORVMapScreenScreens::Kind::kOther);
  // The idiom and the registered storyboards outlive the test, and the loop ends on the tablet, so
  // both are put back here.
  ui::Application::sharedApplication().setUserInterfaceIdiom(ui::UserInterfaceIdiom::Phone);
  ui::Storyboard::unregisterAllForTesting();
}

}  // namespace
