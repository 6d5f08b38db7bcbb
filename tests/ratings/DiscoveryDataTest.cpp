// The discovery tours: their rows, the data service loading them at start,
// the Hub call storing a reply's tour against the Hub peer (the known places
// only, a second reply replacing the first, failures storing nothing), and
// readers while a call swaps a map's tour in.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "catalogue/model/ORVMap.h"
#include "hub/HubPeer.h"
#include "hub/HubTestSupport.h"
#include "hub/ORVHubDiscovery.h"
#include "hub/ORVHubModelPersistence.h"
#include "hub/ORVHubObjectController.h"
#include "hub/ORVHubPOIImage.h"
#include "hub/ORVHubPersistController.h"
#include "hub/OrvHubCommunicationModel.h"
#include "places/ORVPublicMapObject.h"
#include "platform/base/Database.h"
#include "platform/base/Files.h"
#include "platform/net/CurlHttpClient.h"
#include "ratings/ORVDiscoveryModeSingleton.h"
#include "ratings/ORVHubDiscoveryRecords.h"
#include "userdata/ORVMapObjectSingleton.h"

namespace {

constexpr std::int64_t kPorto = 9001;
// Unique ids of the map's index; the first does not fit 32 bits.
constexpr std::uint64_t kBolsa = 5'000'000'001;
constexpr std::uint64_t kRibeira = 9'000'017;
constexpr std::uint64_t kClerigos = 9'000'023;
constexpr std::uint64_t kLello = 9'000'031;
// Left out of the fixture's index, so no place is found for it and a reply that names it must lose
// that row.
constexpr std::uint64_t kUnknown = 9'999'999;

// Prepares what a Hub call needs: an HTTP client, a lookup that finds places in a small fixed
// index, and the map 9001. Apart from porto_ these are set for the whole process, so TearDown()
// must take back each of them, or the next test would start with this one's tours, places and
// server address.
class DiscoveryDataTest : public hubtest::HubTest {
 protected:
  void SetUp() override {
    HubTest::SetUp();
    ORVHubObjectController::setHttpClient(std::make_shared<net::CurlHttpClient>());
    ORVHubDiscoveryController::setPlaceLookupForTesting(
        [](ORVMap&, std::int64_t uniqueId) -> std::shared_ptr<ORVMapObject> {
          static const std::map<std::uint64_t, std::string> kIndex = {
              {kBolsa, "Palácio da Bolsa"},
              {kRibeira, "Ribeira"},
              {kClerigos, "Torre dos Clérigos"},
              {kLello, "Livraria Lello"}};
          const auto found = kIndex.find(static_cast<std::uint64_t>(uniqueId));
          // Null means that the map does not know the place. The call then leaves the place out of
          // the tour.
          if (found == kIndex.end()) return nullptr;
          auto place = std::make_shared<ORVPublicMapObject>();
          place->setUniqueId(uniqueId);
          // The last three digits of the unique id, which differ for all four places: 5000000001
          // gives 1 and 9000017 gives 17.
          place->setOrvaneId(static_cast<std::int64_t>(found->first % 1000));
          place->setName(found->second);
          place->setLatLon(ORVCLLatLon{41.141264, -8.615764});
          return place;
        });
    porto_.setMapId(kPorto);
    porto_.setName(std::string("Porto"));
  }
  void TearDown() override {
    ORVHubDiscoveryController::setPlaceLookupForTesting(nullptr);
    // Dropping the instances also drops the tours and places they hold in memory, so the next test
    // reads its own tables.
    ORVDiscoveryModeSingleton::resetSharedInstanceForTesting();
    ORVMapObjectSingleton::resetSharedInstanceForTesting();
    ORVHubDiscoveryServices::install(nullptr);
    ORVHubObjectController::setHttpClient(nullptr);
    OrvHubCommunicationModel::setServerAddress(std::nullopt);
    HubTest::TearDown();
  }

  // Every row of a query, its columns joined by " ", rows by "; ".
  static std::string rows(const std::string& sql) {
    std::string out;
    ORVHubPersistController::sharedInstance()->inDatabase([&](base::Database& db) {
      auto found = db.query(sql);
      while (found.next()) {
        if (!out.empty()) out += "; ";
        for (int column = 0; column < found.columnCount(); ++column) {
          if (column) out += " ";
          // A NULL column is spelled out, so it cannot be taken for an empty text.
          out += found.getText(column).value_or("NULL");
        }
      }
    });
    return out;
  }
  // The rows of all tours as one text, in the order unique id, image id, order index,
  // recommendation id, map id, message, user name. Sorting by order index makes the text
  // independent of the order of insertion, and "-" stands for a missing value: "9000017 13 1.0 -
  // 9001 - -" has no recommendation, message or user.
  static std::string storedTour() {
    return rows(
        "select dm_uniqueID, dm_imageId, dm_orderindex, ifnull(dm_recommendationId, '-'), "
        "dm_mapID, ifnull(dm_recommendationMessage, '-'), ifnull(dm_username, '-') from "
        "DiscoveryMapObject order by dm_orderindex");
  }
  // The unique ids of a tour, in its order.
  static std::string ids(const std::shared_ptr<ORVHubDiscoveryMap>& map) {
    std::string out;
    // No tour at all reads "none", while a tour without places gives an empty text.
    if (!map) return "none";
    for (const auto& place : map->mapObjects) {
      out += (out.empty() ? "" : " ") + std::to_string(place.uniqueId);
    }
    return out;
  }
  // Where the top photo of map 9001 lies. The name must match the fileName() that the first test
  // checks, or the checks on deleting and keeping the file would look at the wrong path.
  static std::string topPhotoFile() {
    return base::files::join(ORVHubPOIImage::getLargeImagePath(), "maptopplace_9001");
  }

  ORVMap porto_;
};

// A successful answer of the Hub with the given large URL and places; the preview URL and the one
// user are the same in every reply. It carries no map id, so the id in the stored rows has to come
// from the map the call was made for.
nlohmann::json reply(const std::string& large, const nlohmann::json& pois) {
  return {{"success", true},
          {"whoami", 500},
          {"return",
           {{"topImage", {{"urlPreview", "https://img.example/p/porto.jpg"}, {"urlLarge", large}}},
            {"pois", pois},
            {"images", nlohmann::json::array()},
            {"users", nlohmann::json::array({{{"id", 777}, {"name", "Rita"}}})}}}};
}

TEST_F(DiscoveryDataTest, RowsAreWrittenAndReadAt64BitsAndARowWithoutImageIsRefused) {
  ORVHubDiscoveryMap map;
  map.mapId = kPorto;
  map.urlPreview = "https://img.example/p/porto.jpg";
  ORVHubDiscoveryMapObject place;
  place.uniqueId = kBolsa;
  // Like the unique id, this is above 4294967295, so a column or a read of 32 bits would change
  // it.
  place.imageId = 6'000'000'007;
  place.orderIndex = 3;
  place.mapId = kPorto;
  place.recommendationMessage = "Golden hall";
  // A copy under another unique id, so the missing image id is the only reason left for refusing
  // it.
  ORVHubDiscoveryMapObject noImage = place;
  noImage.uniqueId = kRibeira;
  noImage.imageId.reset();
  ORVHubPersistController::sharedInstance()->inDatabase([&](base::Database& db) {
    EXPECT_EQ(ORVHubDiscoveryRecords::persist(db, map), ORVHubModelPersistence::kPersistInserted);
    EXPECT_EQ(ORVHubDiscoveryRecords::persist(db, place), ORVHubModelPersistence::kPersistInserted);
    EXPECT_EQ(ORVHubDiscoveryRecords::persist(db, noImage), ORVHubModelPersistence::kPersistFailed);

    // Only the key is filled in; refresh() finds the row by it and fills in the rest.
    ORVHubDiscoveryMapObject read;
    read.uniqueId = kBolsa;
    read.recommendationId = 41;  // a NULL column keeps it
    ASSERT_TRUE(ORVHubDiscoveryRecords::refresh(db, read));
    EXPECT_EQ(read.imageId, 6'000'000'007);
    EXPECT_EQ(read.orderIndex, 3);
    // The place was stored without a recommendation id, so the 41 set beforehand is still there.
    EXPECT_EQ(read.recommendationId, 41);
    EXPECT_EQ(read.recommendationMessage, "Golden hall");
    EXPECT_FALSE(read.username);
    EXPECT_EQ(read.mapId, kPorto);
    ORVHubDiscoveryMap readMap;
    readMap.mapId = kPorto;
    ASSERT_TRUE(ORVHubDiscoveryRecords::refresh(db, readMap));
    EXPECT_EQ(readMap.urlPreview, "https://img.example/p/porto.jpg");
    EXPECT_FALSE(readMap.urlLarge);
    // No row has map id 1, and refresh() reports that by returning false.
    readMap.mapId = 1;
    EXPECT_FALSE(ORVHubDiscoveryRecords::refresh(db, readMap));
  });
  EXPECT_EQ(ORVHubDiscoveryRecords::description(place), "UniqueID: 5000000001 0 9001 6000000007 ");

  // The top photo needs a preview URL; its file is named by the map.
  const auto top = ORVHubDiscoveryRecords::image(map);
  ASSERT_TRUE(top);
  EXPECT_EQ(top->fileName(), "maptopplace_9001");
  map.urlPreview.reset();
  // A large URL on its own does not make up for the missing preview.
  map.urlLarge = "https://img.example/l/porto.jpg";
  EXPECT_FALSE(ORVHubDiscoveryRecords::image(map));

  // Single ids, not a range: 6 and 7 are refused between 5 and 8, and 64 and 3843 are refused
  // right below accepted ones.
  for (const std::uint64_t id : {1, 2, 3, 4, 5, 8, 65, 3844}) {
    EXPECT_TRUE(ORVDiscoveryModeFactory::supportDiscoveryMode(id)) << id;
  }
  // 9001 is refused here, yet the other tests store and load a tour for it, so keeping a tour does
  // not depend on this answer.
  for (const std::uint64_t id : {0, 6, 7, 64, 3843, 9001}) {
    EXPECT_FALSE(ORVDiscoveryModeFactory::supportDiscoveryMode(id)) << id;
  }
}

TEST_F(DiscoveryDataTest, TheStoredToursAreLoadedOnFirstUse) {
  // The rows must be in the tables before sharedInstance() is first called below, because that is
  // when they are loaded. A row inserted later would not be seen.
  ASSERT_TRUE(ORVHubPersistController::sharedInstance()->executeUpdateWithArgs(
      "insert into DiscoveryMap (dm_urlPreview, dm_urlLarge, dm_mapID) values ('p', 'l', 9001)",
      {}));
  // Two places of map 9001, inserted against their order index, and one of map 65, which gets no
  // row in DiscoveryMap.
  ASSERT_TRUE(ORVHubPersistController::sharedInstance()->executeUpdateWithArgs(
      "insert into DiscoveryMapObject (dm_uniqueID, dm_imageId, dm_orderindex, dm_mapID) values "
      "(5000000001, 1, 2, 9001), (9000017, 2, 1, 9001), (9000023, 3, 1, 65)",
      {}));
  const auto data = ORVDiscoveryModeSingleton::sharedInstance();
  const auto porto = data->getDiscoveryMapObjectForMap(kPorto);
  ASSERT_TRUE(porto);
  EXPECT_EQ(porto->urlLarge, "l");
  EXPECT_EQ(porto->mapObjects.size(), 2u);
  // The order of a loaded tour is left open, so the sum is compared: both orders give 5009000018.
  EXPECT_EQ(porto->mapObjects.front().uniqueId + porto->mapObjects.back().uniqueId,
            kBolsa + kRibeira);
  // A tour row without its map row: a tour without top photo.
  const auto other = data->getDiscoveryMapObjectForMap(65);
  ASSERT_TRUE(other);
  EXPECT_FALSE(other->urlPreview);
  EXPECT_EQ(ids(other), std::to_string(kClerigos));
  // Map 1 has rows in neither table, so there is no tour, not an empty one.
  EXPECT_FALSE(data->getDiscoveryMapObjectForMap(1));
}

TEST_F(DiscoveryDataTest, RepliesStoreTheKnownPlacesReplaceTheTourAndFailuresStoreNothing) {
  // One full place, one the index does not know, one without an image id and one with a null
  // message. The place with order index 2 comes before the one with 1, so reply order and sorted
  // order can be told apart.
  const nlohmann::json firstPois = nlohmann::json::array(
      {{{"uniqueId", kBolsa},
        {"imageId", 11},
        {"orderIndex", 2},
        {"recommendationId", 3001},
        {"recMessage", "Golden hall"},
        {"userName", "Rita"}},
       {{"uniqueId", kUnknown}, {"imageId", 12}, {"orderIndex", 3}},
       {{"uniqueId", kClerigos}, {"orderIndex", 4}},
       {{"uniqueId", kRibeira}, {"imageId", 13}, {"orderIndex", 1}, {"recMessage", nullptr}}});
  // Ribeira is in both replies, with another image and position here, so a row left over from the
  // first reply would show in the stored tour.
  const nlohmann::json secondPois = nlohmann::json::array(
      {{{"uniqueId", kLello}, {"imageId", 21}, {"orderIndex", 1}},
       {{"uniqueId", kRibeira}, {"imageId", 22}, {"orderIndex", 2}, {"recMessage", "Stairs"}}});
  // The peer answers the calls from these rows in turn, so their order must match the calls below:
  // two good replies, then an HTTP error, broken JSON and a reply cut off by "drop". Only the
  // first row also checks what the request contains. The last one carries a URL of its own, so
  // anything stored from it would be noticed.
  nlohmann::json table = nlohmann::json::array(
      {{{"call", "POST map/discovery"},
        {"expect", {{"gzip", true}, {"body", {{"mapId", kPorto}, {"userLang", "pt-BR"}}}}},
        {"envelope", reply("https://img.example/l/porto.jpg", firstPois)}},
       {{"call", "POST map/discovery"},
        {"envelope", reply("https://img.example/l/porto-2.jpg", secondPois)}},
       {{"call", "POST map/discovery"}, {"status", 500}, {"body", "<html>"}},
       {{"call", "POST map/discovery"}, {"body", "{\"success\": tr"}},
       {{"call", "POST map/discovery"},
        {"envelope", reply("https://img.example/l/other.jpg", secondPois)},
        {"drop", 20}}});
  auto parsed = hubtest::parseHubReplyTable(table.dump());
  ASSERT_TRUE(parsed.ok()) << parsed.error();
  hubtest::HubPeer peer(*parsed);
  // The address is known only once the peer runs, and it must be set before the first call.
  OrvHubCommunicationModel::setServerAddress(peer.url());
  const auto data = ORVDiscoveryModeSingleton::sharedInstance();

  const auto first = ORVHubDiscoveryController::getDiscoveryInformation(porto_, "pt-BR");
  ASSERT_TRUE(first.response.success()) << first.response.description();
  // The unknown place and the one without image id are left out; reply order.
  EXPECT_EQ(ids(first.map), std::to_string(kBolsa) + " " + std::to_string(kRibeira));
  // Compares pointers: the tour held by the data service is the very object the call returned.
  EXPECT_EQ(data->getDiscoveryMapObjectForMap(kPorto), first.map);
  EXPECT_EQ(rows("select dm_mapID, dm_urlPreview, dm_urlLarge from DiscoveryMap"),
            "9001 https://img.example/p/porto.jpg https://img.example/l/porto.jpg");
  // Sorted by order index, Ribeira comes first here although the returned tour has it second. Its
  // null message is stored as NULL and reads "-".
  EXPECT_EQ(storedTour(),
            "9000017 13 1.0 - 9001 - -; 5000000001 11 2.0 3001 9001 Golden hall Rita");
  // The places are in the place cache and its table; the reply's users stored.
  EXPECT_TRUE(ORVMapObjectSingleton::sharedInstance()->getMapObjectByUniqueID(kBolsa));
  EXPECT_EQ(rows("select count(*) from MapObject where uniqueID in (5000000001, 9000017)"), "2");
  EXPECT_EQ(rows("select count(*) from User where user_hub_id=777"), "1");

  // The second reply replaces the tour rows, and the old top photo's file.
  ASSERT_TRUE(base::files::createDirectories(ORVHubPOIImage::getLargeImagePath()));
  // Nothing in this test downloads the photo, so the file is written by hand to give the second
  // reply something to remove.
  ASSERT_TRUE(base::files::writeFileAtomically(topPhotoFile(), "old photo"));
  const auto second = ORVHubDiscoveryController::getDiscoveryInformation(porto_, "pt-BR");
  ASSERT_TRUE(second.response.success()) << second.response.description();
  EXPECT_EQ(ids(second.map), std::to_string(kLello) + " " + std::to_string(kRibeira));
  EXPECT_EQ(storedTour(), "9000031 21 1.0 - 9001 - -; 9000017 22 2.0 - 9001 Stairs -");
  EXPECT_FALSE(base::files::exists(topPhotoFile()));
  // Written again, so that the failures below have a file they could wrongly delete.
  ASSERT_TRUE(base::files::writeFileAtomically(topPhotoFile(), "new photo"));

  // The labels follow the last three rows of the table in their order; each turn uses up one row.
  for (const char* failure : {"HTTP 500", "not JSON", "dropped"}) {
    const auto failed = ORVHubDiscoveryController::getDiscoveryInformation(porto_, "pt-BR");
    EXPECT_FALSE(failed.response.success()) << failure;
    EXPECT_FALSE(failed.map) << failure;
    // Still the same object as after the second reply, so a failed call does not even rebuild the
    // tour.
    EXPECT_EQ(data->getDiscoveryMapObjectForMap(kPorto), second.map) << failure;
    EXPECT_EQ(storedTour(), "9000031 21 1.0 - 9001 - -; 9000017 22 2.0 - 9001 Stairs -") << failure;
    EXPECT_EQ(rows("select dm_urlLarge from DiscoveryMap"), "https://img.example/l/porto-2.jpg")
        << failure;
    EXPECT_TRUE(base::files::exists(topPhotoFile())) << failure;
  }
  for (const auto& failure : peer.failures()) ADD_FAILURE() << failure;
  // All five rows were used, so no call was answered without asking the Hub.
  EXPECT_EQ(peer.rowsLeft(), 0u);

  // After a restart the stored tour comes back as the last reply left it
  // (in table order: the screens sort it).
  ORVDiscoveryModeSingleton::resetSharedInstanceForTesting();
  // The opposite of the order in the second reply, which is why whoever shows a loaded tour has to
  // sort it.
  EXPECT_EQ(ids(ORVDiscoveryModeSingleton::sharedInstance()->getDiscoveryMapObjectForMap(kPorto)),
            std::to_string(kRibeira) + " " + std::to_string(kLello));
}

TEST_F(DiscoveryDataTest, TheFacadeAsksTheInstalledServicesAndReadersSeeWholeTours) {
  ORVHubDiscoveryServices::install(std::make_shared<ORVDiscoveryModeServices>());
  nlohmann::json table = nlohmann::json::array();
  // One call made by the facade and five made by the loop further down; the peer has one reply for
  // each.
  constexpr int kCalls = 6;
  for (int call = 0; call < kCalls; ++call) {
    nlohmann::json pois = nlohmann::json::array();
    // Tours of 1 and 2 places in turn: a reader sees one or the other whole.
    pois.push_back({{"uniqueId", kRibeira}, {"imageId", 1}, {"orderIndex", 1}});
    // Even calls give one place and "0.jpg", odd calls two places and "1.jpg". The URL thus tells
    // how many places belong to the tour, and the reader relies on that.
    if (call % 2) pois.push_back({{"uniqueId", kLello}, {"imageId", 2}, {"orderIndex", 2}});
    table.push_back(
        {{"call", "POST map/discovery"},
         {"envelope", reply("https://img.example/l/" + std::to_string(call % 2) + ".jpg", pois)}});
  }
  auto parsed = hubtest::parseHubReplyTable(table.dump());
  ASSERT_TRUE(parsed.ok()) << parsed.error();
  hubtest::HubPeer peer(*parsed);
  OrvHubCommunicationModel::setServerAddress(peer.url());

  // The facade: nothing held, so it calls the Hub on a global queue.
  auto map = std::make_shared<ORVMap>();
  map->setMapId(kPorto);
  std::atomic<bool> answered{false};
  // A plain pointer written on another thread. It may be read only after answered is seen as true,
  // which is why the callback stores the tour first and sets the flag last.
  std::shared_ptr<ORVHubDiscoveryMap> fromFacade;
  ORVHubObjectController::sharedInstance()->getDiscoveryMapObjectForMap(
      map, [&](std::shared_ptr<ORVHubDiscoveryMap> found) {
        fromFacade = std::move(found);
        answered = true;
      });
  // A callback that never comes makes the test fail after 20 seconds instead of hanging.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!answered && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::yield();
  }
  ASSERT_TRUE(answered);
  EXPECT_EQ(ids(fromFacade), std::to_string(kRibeira));

  std::atomic<bool> done{false};
  std::atomic<int> torn{0};
  std::atomic<int> reads{0};
  // Reads the held tour again and again while the loop below replaces it. Each turn keeps its own
  // pointer, so the URL and the places it compares come from one tour; a count that does not fit
  // the URL means the tour was visible before it was complete.
  std::thread reader([&] {
    const auto services = ORVHubDiscoveryServices::shared();
    while (!done) {
      const auto tour = services->getDiscoveryMapObjectForMap(kPorto);
      if (!tour) continue;
      ++reads;
      const bool two = tour->urlLarge == "https://img.example/l/1.jpg";
      if (tour->mapObjects.size() != (two ? 2u : 1u)) ++torn;
    }
  });
  // Starts at 1 because the facade has used up the reply for call 0.
  for (int call = 1; call < kCalls; ++call) {
    const auto answer = ORVHubDiscoveryServices::shared()->getDiscoveryInformation(*map, "en");
    // Only an EXPECT may stand between starting and joining the thread: an ASSERT would return
    // early and destroy a thread that is still joinable, which ends the program.
    EXPECT_TRUE(answer.response.success()) << call;
  }
  // Must come before join(), since the reader loops until it sees the flag.
  done = true;
  reader.join();
  EXPECT_EQ(torn.load(), 0);
  // Without a single read, the zero above would prove nothing.
  EXPECT_GT(reads.load(), 0);
  // The last call is number 5, an odd one, so the tour that stays has two places.
  EXPECT_EQ(ids(ORVHubDiscoveryServices::shared()->getDiscoveryMapObjectForMap(kPorto)),
            std::to_string(kRibeira) + " " + std::to_string(kLello));
  for (const auto& failure : peer.failures()) ADD_FAILURE() << failure;
}

}  // namespace
