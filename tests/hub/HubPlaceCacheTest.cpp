// The place cache: local ids, kinds and persist states by class, the Hub-id
// shortcut, the row's values and details, lookups of known places, failures,
// and the pin entries of "hub.idx".
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "hub/HubTestSupport.h"
#include "hub/ORVHubModelPersistence.h"
#include "hub/ORVHubPersistController.h"
#include "hub/ORVHubSyncPolicyController.h"
#include "places/ORVAddonPublicMapObject.h"
#include "places/ORVAddressMapObject.h"
#include "places/ORVPrivateUserMapObject.h"
#include "places/ORVPublicMapObject.h"
#include "places/ORVPublicUserMapObject.h"
#include "places/ORVStation.h"
#include "platform/base/Database.h"
#include "platform/base/Files.h"
#include "platform/base/Log.h"
#include "platform/base/Zlib.h"
#include "searchindex/objects/QXIndex.h"

namespace {

using hubtest::HubTest;

// Each test writes a place through the persist controller and then reads the MapObject table with
// plain SQL, so the checks are on what was stored and not on what the object in memory says. The
// link between the two steps is the local id: a successful write leaves it on the place, and the
// tests pass it to the row and meta readers. That id also steers the next write of the same
// object, which is why some tests clear it, keep it, or delete the row behind it. The four short
// names stand for the result codes those writes give back.
constexpr int kFailed = ORVHubModelPersistence::kPersistFailed;
constexpr int kUpdated = ORVHubModelPersistence::kPersistUpdated;
constexpr int kInserted = ORVHubModelPersistence::kPersistInserted;
constexpr int kHubIdOnly = ORVHubModelPersistence::kPersistHubIdOnly;

// Every place made here has the same coordinates, so tests that look up known places can only tell
// them apart by their ids. The row test expects these very coordinates back as text.
std::shared_ptr<ORVPublicMapObject> publicPlace(std::int64_t orvaneId, const char* name) {
  auto place = std::make_shared<ORVPublicMapObject>();
  place->setOrvaneId(orvaneId);
  place->setName(std::string(name));
  place->setLatLon(ORVCLLatLon{41.1413, -8.6111});
  return place;
}

// The details test repeats these values as literals: 79 and 165 come back as PRICE_MIN and
// PRICE_MAX, and 2103 as OVERLAP_ID. A change here has to be made there too.
ORVAddonPublicMapObject::HotelValues hotel(const char* name) {
  ORVAddonPublicMapObject::HotelValues values;
  values.name = name;
  values.latitude = 41.1426;
  values.longitude = -8.6154;
  values.rating = 3;
  values.priceCurrency = "EUR";
  values.overlappedID = 2103;
  values.priceFrom = 79;
  values.priceTo = 165;
  values.bookingUri = "https://partner.example/hotel/1";
  values.reviewsScore = 8.6;
  values.reviewsNumber = 2144;
  return values;
}

class HubPlaceCacheTest : public HubTest {
 protected:
  // The controller is fetched after the base set-up has run. The member keeps its instance alive,
  // so a test that resets the singletons has to fetch it again, as the pin test does.
  void SetUp() override {
    HubTest::SetUp();
    hub_ = ORVHubPersistController::sharedInstance();
  }
  // Writes the place from inside the queue, as records do.
  int write(ORVGenericMapObject& place, bool fromHub) {
    int result = -1;
    // The block writes into a local by reference, and that local is returned straight afterwards,
    // so this relies on inDatabase running the block before it returns. If the block did not run,
    // the caller would see -1.
    hub_->inDatabase([&](base::Database& db) {
      result = hub_->persistMapObjectInCacheDeleteModelDbLastCommand(place, fromHub, db, 0);
    });
    return result;
  }
  // The place's row, as text by column.
  std::optional<nlohmann::json> row(std::int64_t localId) {
    auto db = openHubDatabase();
    auto rows = db->query("select * from MapObject where Local_MapObj_ID = ?", {localId});
    if (!rows.next()) return std::nullopt;
    nlohmann::json out = nlohmann::json::object();
    for (int i = 0; i < rows.columnCount(); ++i) {
      // The attribute object is a compressed blob and not text; meta() reads it instead.
      if (rows.columnName(i) == "meta") continue;
      // A NULL column gets no key at all. Tests can therefore check for NULL with contains(), but
      // a misspelt column name looks just the same.
      if (auto value = rows.getText(i)) out[rows.columnName(i)] = *value;
    }
    return out;
  }
  nlohmann::json meta(std::int64_t localId) {
    auto blob =
        openHubDatabase()->query("select meta from MapObject where Local_MapObj_ID = ?", {localId});
    EXPECT_TRUE(blob.next());
    const auto inflated = base::zlib::inflate(blob.getBlob("meta").value_or(""), 1 << 20);
    EXPECT_TRUE(inflated);
    // Parsing runs with exceptions off: broken JSON gives a discarded value, and a failed
    // inflation gives JSON null. Neither equals the objects the tests compare with, so the test
    // fails on its check and does not throw.
    return nlohmann::json::parse(inflated.value_or("null"), nullptr, false);
  }
  std::int64_t rowCount() {
    // An empty table gives 0, while -1 means the count itself gave no value.
    return openHubDatabase()->queryInt64("select count(*) from MapObject").value_or(-1);
  }

  std::shared_ptr<ORVHubPersistController> hub_;
};

// The exact ids 1 and 2 hold only if the test starts with an empty table. Both writes are local
// ones, and after them the sync policy must report changed data.
TEST_F(HubPlaceCacheTest, NewPlacesTakeLocalIdsFromOne) {
  auto first = publicPlace(10, "Torre dos Clérigos");
  auto second = publicPlace(11, "Livraria Lello");
  EXPECT_EQ(write(*first, false), kInserted);
  EXPECT_EQ(write(*second, false), kInserted);
  EXPECT_EQ(first->localMapObjectId(), 1);
  EXPECT_EQ(second->localMapObjectId(), 2);
  EXPECT_TRUE(ORVHubSyncPolicyController::sharedInstance()->hasChangedData());
}

// Writes each place twice, first as a local change and then as received from the Hub. Public,
// add-on, station and address places store state 1 and then 0, whatever the object. The user and
// private kinds store their own current state both times, so the user place gives 3 and 3.
TEST_F(HubPlaceCacheTest, KindAndPersistStateFollowTheClass) {
  struct Case {
    const char* what;
    std::shared_ptr<ORVGenericMapObject> place;
    int kind;
    int localState;  // written locally
    int hubState;    // written as received from the Hub
  };
  auto userPlace =
      std::make_shared<ORVPublicUserMapObject>(hotel("Casa Amarela"), std::nullopt, 7, false);
  // A state of 3 is neither the local 1 nor the Hub's 0 of the other classes, so finding it in the
  // row shows that it came from the object.
  userPlace->setCurrentState(3);
  auto privatePlace =
      std::make_shared<ORVPrivateUserMapObject>("Treffpunkt", 41.15, -8.61, std::nullopt, 7, 3);
  // State 1 equals what a public place stores locally, so here it is the Hub pass that tells the
  // two rules apart. For the rating place below, with state 0, it is the local pass.
  privatePlace->setCurrentState(1);
  auto ratingPlace =
      std::make_shared<ORVPrivateUserRatingMapObject>("Bar", 41.16, -8.62, std::nullopt, 8, 5);
  ratingPlace->setCurrentState(0);
  const std::vector<Case> cases = {
      {"public", publicPlace(20, "Sé"), 0, 1, 0},
      {"add-on", std::make_shared<ORVAddonPublicMapObject>(hotel("Hotel da Bolsa")), 1, 1, 0},
      {"user", userPlace, 2, 3, 3},
      {"station", std::make_shared<ORVStation>("Trindade", "Trindade", 41.1522, -8.6094), 0, 1, 0},
      {"private", privatePlace, 3, 1, 1},
      {"private rating", ratingPlace, 5, 0, 0},
      {"address",
       std::make_shared<ORVAddressMapObject>("Rua das Flores", "Rua das Flores", "12", 41.1437,
                                             -8.6131, 501, 2, false),
       4, 1, 0},
  };
  for (const Case& c : cases) {
    for (bool fromHub : {false, true}) {
      // Without this the second pass would still carry the first pass's local id. With it cleared,
      // the write has to look for a known row or add a new one, so both results are accepted
      // below.
      c.place->setLocalMapObjectId(std::nullopt);
      const int result = write(*c.place, fromHub);
      ASSERT_TRUE(result == kInserted || result == kUpdated) << c.what << " " << fromHub;
      const auto stored = row(*c.place->localMapObjectId());
      ASSERT_TRUE(stored) << c.what;
      EXPECT_EQ((*stored)["MapOBJ_TYPE"], std::to_string(c.kind)) << c.what;
      EXPECT_EQ((*stored)["persistState"], std::to_string(fromHub ? c.hubState : c.localState))
          << c.what << " " << fromHub;
    }
  }
}

// The plain object has an Orvane id, so it is refused for its class and not for lack of an id. The
// refusal leaves no row and no local id, and logs exactly one line.
TEST_F(HubPlaceCacheTest, APlaceOfAnotherClassIsRefused) {
  ORVMapObject plain;
  plain.setOrvaneId(5);
  // Declared before the capture, so it is destroyed after it and the callback never writes to a
  // dead vector.
  std::vector<std::string> lines;
  base::LogCapture capture(
      [&](base::LogLevel, const std::string&, const std::string& line) { lines.push_back(line); });
  EXPECT_EQ(write(plain, false), kFailed);
  EXPECT_FALSE(plain.localMapObjectId());
  EXPECT_EQ(rowCount(), 0);
  EXPECT_EQ(lines.size(), 1u);
}

// The shortcut needs three things: a place received from the Hub, a local id from the earlier
// write, and a Hub id. Only the Hub id column then changes.
TEST_F(HubPlaceCacheTest, APlaceFromTheHubWithBothIdsOnlyGetsItsHubId) {
  auto place = publicPlace(30, "Ribeira");
  ASSERT_EQ(write(*place, false), kInserted);
  place->setHubMapObjectId(9001);
  // This name exists only in memory. If it reached the row, the write would have been a full
  // update.
  place->setName(std::string("changed"));
  EXPECT_EQ(write(*place, true), kHubIdOnly);
  const auto stored = row(*place->localMapObjectId());
  EXPECT_EQ((*stored)["Hub_MapObj_ID"], "9001");
  EXPECT_EQ((*stored)["OBJECT_NAME"], "Ribeira");
  // The state is still the 1 of the local write; a full write from the Hub would have stored 0 for
  // a public place.
  EXPECT_EQ((*stored)["persistState"], "1");
}

// Three rows are stored, each with one kind of key to find it by. Fresh objects with the same keys
// but no local id must then be matched to those rows and take over their ids.
TEST_F(HubPlaceCacheTest, KnownPlacesAreFoundByCatalogueUniqueOrHubId) {
  auto byCatalogue = publicPlace(40, "Aliados");
  auto byUnique = publicPlace(0, "Bolhão");
  // The 0 given to the helper is only a filler. Clearing it leaves the unique id as the key for
  // this place.
  byUnique->setOrvaneId(std::nullopt);
  // This id is above 2147483647, so it does not fit a signed 32-bit integer.
  byUnique->setUniqueId(4000000001LL);
  auto byHub = std::make_shared<ORVPrivateUserMapObject>("Mine", 41.2, -8.6, std::nullopt, 7, 3);
  byHub->setHubMapObjectId(777);
  // The three pointers have different types, and a braced list in a range loop needs one common
  // type, hence the casts to the base class.
  for (auto* place : {static_cast<ORVGenericMapObject*>(byCatalogue.get()),
                      static_cast<ORVGenericMapObject*>(byUnique.get()),
                      static_cast<ORVGenericMapObject*>(byHub.get())}) {
    ASSERT_EQ(write(*place, false), kInserted);
  }
  ASSERT_EQ(rowCount(), 3);

  auto again = publicPlace(40, "Avenida dos Aliados");
  EXPECT_EQ(write(*again, false), kUpdated);
  EXPECT_EQ(again->localMapObjectId(), byCatalogue->localMapObjectId());
  auto uniqueAgain = publicPlace(0, "Mercado do Bolhão");
  uniqueAgain->setOrvaneId(std::nullopt);
  uniqueAgain->setUniqueId(4000000001LL);
  EXPECT_EQ(write(*uniqueAgain, false), kUpdated);
  EXPECT_EQ(uniqueAgain->localMapObjectId(), byUnique->localMapObjectId());
  auto hubAgain =
      std::make_shared<ORVPrivateUserMapObject>("Mine again", 41.2, -8.6, std::nullopt, 7, 3);
  hubAgain->setHubMapObjectId(777);
  EXPECT_EQ(write(*hubAgain, false), kUpdated);
  EXPECT_EQ(hubAgain->localMapObjectId(), byHub->localMapObjectId());
  // Still three rows, so none of the second writes added a duplicate.
  EXPECT_EQ(rowCount(), 3);
  EXPECT_EQ((*row(*again->localMapObjectId()))["OBJECT_NAME"], "Avenida dos Aliados");
  // The update keeps the Hub id the row has.
  EXPECT_EQ((*row(*hubAgain->localMapObjectId()))["Hub_MapObj_ID"], "777");
}

// Covers both paths: a failed insert must leave the place without an id, and a failed update must
// leave the old row as it was.
TEST_F(HubPlaceCacheTest, AFailedStatementWritesNothingAndGivesNoId) {
  auto place = publicPlace(50, "Palácio da Bolsa");
  base::LogCapture quiet([](base::LogLevel, const std::string&, const std::string&) {});
  // Arms a single failure, so it stands directly before the write it is meant for. The insert
  // further down succeeds because the failure has been used up by then.
  base::files::failNextWritesForTesting(1);
  EXPECT_EQ(write(*place, false), kFailed);
  EXPECT_FALSE(place->localMapObjectId());
  EXPECT_EQ(rowCount(), 0);

  ASSERT_EQ(write(*place, false), kInserted);
  place->setName(std::string("Bolsa"));
  base::files::failNextWritesForTesting(1);
  EXPECT_EQ(write(*place, false), kFailed);
  // The object already carries the new name, but the row must still show the one from the last
  // successful write.
  EXPECT_EQ((*row(*place->localMapObjectId()))["OBJECT_NAME"], "Palácio da Bolsa");
}

// The place keeps its local id after the row is deleted, and an update by that id would match
// nothing. The write must notice this and report an insert, not an update.
TEST_F(HubPlaceCacheTest, APlaceWhoseRowIsGoneGetsItBack) {
  auto place = publicPlace(60, "Sé do Porto");
  ASSERT_EQ(write(*place, false), kInserted);
  hub_->executeUpdateWithArgs("delete from MapObject", {});
  EXPECT_EQ(write(*place, false), kInserted);
  EXPECT_EQ((*row(*place->localMapObjectId()))["OBJECT_NAME"], "Sé do Porto");
}

TEST_F(HubPlaceCacheTest, TheRowHoldsTheTextsScoresAndArticleAvailabilityAsTheyStand) {
  auto place = publicPlace(70, "Torre dos Clérigos");
  place->setNameEN(std::string("Clérigos Tower"));
  place->setNameDE(std::string("Clérigos-Turm"));
  place->setNameFR(std::string("Tour des Clercs"));
  place->setNameIT(std::string("Torre dei Chierici"));
  place->setNameES(std::string("Torre de los Clérigos"));
  place->setLocationDescription(std::string("Vitória"));
  place->setLocationDescriptionFR(std::string("Vitória (fr)"));
  place->setLocationDescriptionGlobal(std::string("Porto, PT"));
  place->setLocationDescriptionGlobal_DE(std::string("Porto, Portugal"));
  place->setMapObjectTypeId(1011);
  place->setScore(6.1);
  place->setCustomScore(7.5);
  // Twelve digits need more than 32 bits, so the id has to stay 64 bits wide all the way to the
  // column.
  place->setUniqueId(123456789012LL);
  place->setOsmExportDate(1700000000.0);
  // Only German and Italian are set. The other three languages are expected as 0 and not as NULL.
  place->setWikiAvailabilityDe(3);
  place->setWikiAvailabilityIt(1);
  ASSERT_EQ(write(*place, false), kInserted);
  const auto stored = *row(*place->localMapObjectId());
  // The plain, English, French and Spanish names are each expected in two columns, such as
  // OBJECT_NAME_FR and name_fr, so a change to how names are written has to keep both in step.
  const std::pair<const char*, const char*> expected[] = {
      {"Orvane_ID", "70"},
      {"uniqueID", "123456789012"},
      {"OBJECT_NAME", "Torre dos Clérigos"},
      {"name", "Torre dos Clérigos"},
      {"OBJECT_NAME_EN", "Clérigos Tower"},
      {"name_en", "Clérigos Tower"},
      {"OBJECT_NAME_DE", "Clérigos-Turm"},
      {"OBJECT_NAME_FR", "Tour des Clercs"},
      {"name_fr", "Tour des Clercs"},
      {"OBJECT_NAME_IT", "Torre dei Chierici"},
      {"OBJECT_NAME_ES", "Torre de los Clérigos"},
      {"name_es", "Torre de los Clérigos"},
      {"locationDescription", "Vitória"},
      {"locationDescription_FR", "Vitória (fr)"},
      {"locationDescriptionGlobal", "Porto, PT"},
      {"locationDescriptionGlobal_DE", "Porto, Portugal"},
      {"OBJ_TYPE", "1011"},
      {"LATITUDE", "41.1413"},
      {"LONGITUDE", "-8.6111"},
      {"wiki_score", "6.1"},
      {"customscore", "7.5"},
      {"osmExportDate", "1700000000.0"},
      {"wiki_avail_en", "0"},
      {"wiki_avail_de", "3"},
      {"wiki_avail_fr", "0"},
      {"wiki_avail_it", "1"},
      {"wiki_avail_es", "0"},
  };
  for (const auto& [column, value] : expected) {
    // A NULL column has no key in the row, so it is read as the word NULL and shows up in the
    // failure message.
    EXPECT_EQ(stored.value(column, "NULL"), value) << column;
  }
  // Values that were not set must stay NULL, not become empty text. The English descriptions are
  // among them, although the general description is set, so that text is not copied across.
  for (const char* absent : {"Hub_MapObj_ID", "OVERLAP_ID", "OBJECT_NAME_SEARCH", "SEARCHTEXTNORM",
                             "BOUNDARY_ID", "publish", "osmDeleted", "privateAuthor",
                             "locationDescription_EN", "locationDescriptionGlobal_EN"}) {
    EXPECT_FALSE(stored.contains(absent)) << absent;
  }
  EXPECT_TRUE(stored.contains("lastUpdated"));
}

TEST_F(HubPlaceCacheTest, PrivatePlacesKeepTheirAuthorAndDates) {
  auto place =
      std::make_shared<ORVPrivateUserMapObject>("Picnic", 41.15, -8.64, std::nullopt, 42, 3);
  // The fraction shows that the date is cut to whole seconds: 1690000000.75 is stored as
  // 1690000000, where rounding would give 1690000001.
  place->setDate(1690000000.75);
  place->setPrivateUpdated(1695000000.0);
  place->setPrivateDeleted(true);
  ASSERT_EQ(write(*place, false), kInserted);
  const auto stored = *row(*place->localMapObjectId());
  EXPECT_EQ(stored.value("privateAuthor", "NULL"), "42");
  EXPECT_EQ(stored.value("createdTimeStamp", "NULL"), "1690000000");
  EXPECT_EQ(stored.value("privateUpdated", "NULL"), "1695000000");
  EXPECT_EQ(stored.value("privateDeleted", "NULL"), "1");
  EXPECT_EQ(stored.value("OBJ_TYPE", "NULL"), "100001");
  // The map export date and the article columns stay NULL for a private place, whereas a public
  // place stores 0 for an article it has no value for.
  EXPECT_FALSE(stored.contains("osmExportDate"));
  EXPECT_FALSE(stored.contains("wiki_avail_en"));
}

TEST_F(HubPlaceCacheTest, DetailsGoIntoTheCompressedAttributeObject) {
  auto cafe = publicPlace(80, "Café Majestic");
  cafe->setPhone(std::string("+351 222 003 887"));
  cafe->setWebsite(std::string("cafemajestic.com"));
  cafe->setDownloadeddetaildata(true);
  ASSERT_EQ(write(*cafe, false), kInserted);
  // The whole object is compared, so an extra key fails the test just as a missing one does.
  EXPECT_EQ(meta(*cafe->localMapObjectId()),
            (nlohmann::json{{"PHONE", "+351 222 003 887"}, {"WEBSITE", "cafemajestic.com"}}));

  auto bolsa = std::make_shared<ORVAddonPublicMapObject>(hotel("Hotel da Bolsa"));
  ASSERT_EQ(write(*bolsa, false), kInserted);
  EXPECT_EQ(meta(*bolsa->localMapObjectId()),
            (nlohmann::json{{"PRICE_MIN", 79},
                            {"PRICE_MAX", 165},
                            {"RATING", 3.0},
                            {"URL", "https://partner.example/hotel/1"},
                            {"CURRENCY", "EUR"},
                            {"REVIEWS_NUMBER", 2144},
                            {"REVIEWS_SCORE", 8.6},
                            {"OVERLAP_ID", 2103}}));
  // The overlapped id is stored twice, in the attribute object and in a column of its own.
  EXPECT_EQ((*row(*bolsa->localMapObjectId()))["OVERLAP_ID"], "2103");

  auto address = std::make_shared<ORVAddressMapObject>("Rua das Flores", std::nullopt, "12a", 41.14,
                                                       -8.61, 900, 2, false);
  ASSERT_EQ(write(*address, false), kInserted);
  EXPECT_EQ(meta(*address->localMapObjectId()),
            (nlohmann::json{{"ADDRPOSTCODE", "Rua das Flores"}, {"ADDRHOUSENO", "12a"}}));
}

// The order of the first steps matters: the pin records are installed, the singletons are reset,
// and only then is the controller fetched, since the old pointer would still lead to the instance
// from SetUp.
TEST_F(HubPlaceCacheTest, ThePlaceServiceWritesThroughTheQueueAndPinsEnterTheUserIndex) {
  hubtest::installPinRecords();
  hubtest::HubTest::resetHubSingletons();
  hub_ = ORVHubPersistController::sharedInstance();
  ASSERT_TRUE(hub_->hubIndexFile());
  // Turned off so that the entries are published by the explicit publishChanges() call below,
  // whose result the test checks.
  hub_->setPublishChangesToHubIndexFile(false);
  auto pin =
      std::make_shared<ORVPrivateUserMapObject>("Miradouro", 41.14, -8.62, std::nullopt, 7, 3);
  hub_->persistMapObjectInCacheDeleteModelStoreInBackupDB(*pin, false, true);
  ASSERT_EQ(pin->localMapObjectId(), 1);
  auto publicOne = publicPlace(90, "Ponte Luís I");
  hub_->persistMapObjectInCacheDeleteModelStoreInBackupDB(*publicOne, false, true);
  EXPECT_EQ(rowCount(), 2);
  const auto index = hub_->hubIndexFile();
  ASSERT_TRUE(index->publishChanges());
  // Two rows but one entry: the private place enters the index as a pin, and the public one does
  // not.
  EXPECT_EQ(index->nbPublishedEntries(), 1u);
  // The cast gives null both for a missing entry and for one of another class, so the check after
  // it covers both.
  const auto entry = std::dynamic_pointer_cast<hubtest::PinRecord>(index->getEntryByUID("pin-1"));
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->name(), "Miradouro");
}

}  // namespace
