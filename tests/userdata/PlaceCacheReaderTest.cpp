// The place cache reader: every kind of MapObject row becomes its place (or
// none), with its ids, texts, details from "meta" and its annotation; the
// station rule of guide editions; the lookups by one identity.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <zlib.h>

#include "catalogue/lists/ORVMapDatabasePool.h"
#include "catalogue/model/ORVMap.h"
#include "hub/ORVHubObjectController.h"
#include "hub/ORVHubPersistController.h"
#include "hub/ORVHubPlaceCacheFacade.h"
#include "places/ORVActiveUser.h"
#include "places/ORVAddonPublicMapObject.h"
#include "places/ORVPlaceServices.h"
#include "places/ORVPrivateUserMapObject.h"
#include "places/ORVPublicUserMapObject.h"
#include "places/ORVStation.h"
#include "platform/base/Database.h"
#include "platform/base/Zlib.h"
#include "shell/ORVAppType.h"
#include "userdata/ORVMapObjectAnnotation.h"
#include "userdata/ORVUserDataServices.h"
#include "userdata/UserDataTestSupport.h"

namespace {

using Places = ORVHubObjectController::Places;

constexpr std::int64_t kActiveUserHubId = 77;

// The user's two ids differ, 1 and 77, so a reader that compared an author with the wrong one
// would be noticed.
class TestUser final : public ORVActiveUser {
 public:
  std::optional<std::int64_t> id() const override { return 1; }
  std::optional<std::int64_t> hubID() const override { return kActiveUserHubId; }
  bool isNewUser() const override { return false; }
  std::int64_t numberRatings() const override { return 0; }
  void setNumberRatings(std::int64_t) override {}
};

// The part of the data facade that later modules build: here only the user.
class UserFacade final : public ORVHubPlaceFacade {
 public:
  std::shared_ptr<ORVActiveUser> activeUser() override { return user; }
  // Answers nothing on purpose: when the installed facade finds a local id in the lookup test, the
  // answer can only have come from the reader and not from this inner facade.
  std::optional<std::int64_t> getLocalMapIDFromUniqueID(std::optional<std::int64_t>) override {
    return std::nullopt;
  }
  std::optional<std::int64_t> getLocalMapIDFromOrvaneID(std::optional<std::int64_t>) override {
    return std::nullopt;
  }
  ORVRatingList recommendationsForLocalMapObject(const ORVMapObject&) override { return {}; }
  ORVPersonalListsById listsForMapObject(const ORVMapObject&) override { return {}; }
  std::string sqlStringForRatings() override { return {}; }
  std::shared_ptr<ORVMapObject> getMapObjectByResultSet(const base::ResultSet&) override {
    return nullptr;
  }
  std::optional<Places> getMapObjectsFromCacheByResultSet(base::ResultSet&) override {
    return std::nullopt;
  }
  std::shared_ptr<ORVHubUserRecord> userWithResultSet(const base::ResultSet&) override {
    return nullptr;
  }
  std::shared_ptr<ORVActiveUser> user = std::make_shared<TestUser>();
};

// value() throws if the compression failed, so a test does not go on with an empty blob.
std::string gzip(const nlohmann::json& meta) {
  return base::zlib::gzipCompress(meta.dump()).value();
}

// Produces the zlib format, whose header differs from gzip's, to show that the reader inflates
// both. compressBound() gives the largest possible size, compress() writes the real one back into
// size, and the text is then cut to it.
std::string zlibCompressed(const std::string& text) {
  uLongf size = compressBound(text.size());
  std::string out(size, '\0');
  compress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(text.data()),
           text.size());
  out.resize(size);
  return out;
}

// The OVERLAP_ID of 111 differs from the 222 in the column of the test row, so the result tells
// which of the two was used.
const nlohmann::json kHotelMeta = {{"PRICE_MIN", 50},         {"PRICE_MAX", 90},
                                   {"RATING", 4.5},           {"CURRENCY", "EUR"},
                                   {"URL", "https://b.test"}, {"REVIEWS_SCORE", 8.6},
                                   {"REVIEWS_NUMBER", 120},   {"OVERLAP_ID", 111},
                                   {"PHONE", "+351 22 1"},    {"WEBSITE", "https://hotel.test"}};

using Row = std::map<std::string, base::SqlValue>;

class PlaceCacheReaderTest : public userdatatest::UserDataTest {
 protected:
  void SetUp() override {
    UserDataTest::SetUp();
    // Wraps the small facade above in the one under test. Through it the reader learns who the
    // active user is, which decides the class of a kind 5 row.
    ORVPlaceServices::setHubFacade(
        std::make_shared<ORVHubPlaceCacheFacade>(std::make_shared<UserFacade>()));
  }
  void TearDown() override {
    // The pool lets go of the active map first, while the base fixture is still up, in the reverse
    // order of SetUp.
    ORVMapDatabasePool::sharedInstance()->resetForTesting();
    UserDataTest::TearDown();
  }

  // Inserts a MapObject row: the given columns over a plain named place at
  // Porto's Bolsa.
  void insert(std::int64_t localId, Row columns) {
    Row row = {{"Local_MapObj_ID", localId}, {"OBJECT_NAME", "Place " + std::to_string(localId)},
               {"LATITUDE", 41.14126},       {"LONGITUDE", -8.61576},
               {"persistState", 0},          {"lastUpdated", 0}};
    // A given column replaces the default of the same name or is added to the row, so a case lists
    // no more than what matters to it.
    for (auto& [name, value] : columns) row[name] = std::move(value);
    std::string names;
    std::string marks;
    base::SqlArgs args;
    // Builds names, question marks and values in one pass, so the three stay in step. Two columns
    // give "A, B" and "?, ?" with two arguments; the values are bound, not written into the
    // statement.
    for (auto& [name, value] : row) {
      names += (names.empty() ? "" : ", ") + name;
      marks += marks.empty() ? "?" : ", ?";
      args.push_back(value);
    }
    ORVHubPersistController::sharedInstance()->inDatabase([&](base::Database& db) {
      ASSERT_TRUE(db.update("insert into MapObject (" + names + ") values (" + marks + ")", args))
          << db.lastErrorMessage();
    });
  }

  // The rows are turned into places inside inDatabase(), while the database is at hand, and the
  // finished places are carried out. value() throws if the reader reports a failure instead of a
  // list, so an empty result really means no places.
  static Places read(const std::string& sql, bool keepMeta = false) {
    Places places;
    ORVHubPersistController::sharedInstance()->inDatabase([&](base::Database& db) {
      auto rows = db.query(sql);
      places = ORVHubObjectController::getMapObjectsFromCacheByResultSet(rows, keepMeta).value();
    });
    return places;
  }
  // Null means that no row has this id or that the row's kind gives no place.
  static std::shared_ptr<ORVMapObject> readOne(std::int64_t localId, bool keepMeta = false) {
    auto places =
        read("select * from MapObject where Local_MapObj_ID=" + std::to_string(localId), keepMeta);
    return places.empty() ? nullptr : places.front();
  }
  // The place cache's own query: places joined with their annotations.
  static Places readWithAnnotations() {
    // Both tables have persistState and lastUpdated, so the annotation's columns need names of
    // their own or they could not be told from the place's. The outer join keeps places without an
    // annotation, and state 2, the deleted places, is left out.
    return read(
        "select m.*, an.anno_id, an.anno_mapobj_id, an.persistState as anno_persistState, "
        "an.pinned, an.bookmarked, an.note, an.pin_color, an.on_hub, an.lastUpdated as "
        "anno_lastUpdated from MapObject m LEFT OUTER JOIN Annotation an ON (an.anno_mapobj_id = "
        "m.Local_MapObj_ID) where m.persistState!=2 order by m.Local_MapObj_ID");
  }
};

template <class T>
bool isExactly(const std::shared_ptr<ORVMapObject>& place) {
  if (!place) return false;
  const ORVMapObject& object = *place;
  // Compares the exact class of the object. A dynamic_cast would also accept a derived class, and
  // could not tell an ORVPrivateUserMapObject from an ORVPrivateUserRatingMapObject.
  return typeid(object) == typeid(T);
}

TEST_F(PlaceCacheReaderTest, EveryKindOfRowBecomesItsPlace) {
  // One row and what must come of it: isClass tests the exact class first, and check then looks at
  // the fields, so check may cast by reference.
  struct Case {
    const char* what;
    Row row;
    std::function<bool(const std::shared_ptr<ORVMapObject>&)> isClass;
    std::function<void(ORVMapObject&)> check;
  };
  const std::vector<Case> cases = {
      {"kind 0: a public place with every column",
       {{"MapOBJ_TYPE", 0},
        {"Orvane_ID", 100},
        {"uniqueID", 9'000'100},
        {"Hub_MapObj_ID", 1LL << 40},
        {"OBJECT_NAME_EN", "Stock Exchange"},
        {"OBJECT_NAME_DE", "Börse"},
        {"OBJ_TYPE", 2001},
        {"locationDescription", "Ribeira"},
        {"locationDescription_FR", "Ribeira FR"},
        {"locationDescriptionGlobal", "Porto"},
        {"locationDescriptionGlobal_IT", "Oporto"},
        {"wiki_score", 3.5},
        {"customscore", 7.9},
        {"wiki_avail_en", 3},
        {"wiki_avail_it", 2},
        {"osmExportDate", 1.6e9},
        {"meta", base::SqlValue::blob(gzip({{"PHONE", "+351"}}))}},
       isExactly<ORVPublicMapObject>,
       [](ORVMapObject& place) {
         auto& p = dynamic_cast<ORVPublicMapObject&>(place);
         EXPECT_EQ(p.orvaneId(), 100);
         EXPECT_EQ(p.uniqueId(), 9'000'100);
         // An id above 32 bits, which would be lost if it passed through an int on the way.
         EXPECT_EQ(p.hubMapObjectId(), 1LL << 40);
         EXPECT_EQ(p.localMapObjectId(), 1);
         EXPECT_EQ(p.name(), "Place 1");
         EXPECT_EQ(p.nameEN(), "Stock Exchange");
         EXPECT_EQ(p.nameDE(), "Börse");
         EXPECT_EQ(p.mapObjectTypeId(), 2001);
         EXPECT_EQ(p.locationDescription(), "Ribeira");
         EXPECT_EQ(p.locationDescriptionFR(), "Ribeira FR");
         EXPECT_EQ(p.locationDescriptionGlobal(), "Porto");
         EXPECT_EQ(p.locationDescriptionGlobal_IT(), "Oporto");
         EXPECT_EQ(p.score(), 3.5);
         EXPECT_EQ(p.customScore(), 7.9) << "customscore is read as the real it is";
         // The argument picks the language: 0 reads wiki_avail_en and 3 reads wiki_avail_it. The
         // two columns hold different numbers, so a mix-up would show.
         EXPECT_EQ(p.wikiAvailabilityAsKnown(0), 3);
         EXPECT_EQ(p.wikiAvailabilityAsKnown(3), 2);
         EXPECT_EQ(p.osmExportDate(), 1.6e9);
         EXPECT_DOUBLE_EQ(p.coordinate().latitude, 41.14126);
         EXPECT_EQ(p.detailFieldsAsLoaded().phone, std::nullopt)
             << "a public place takes no details from meta";
       }},
      {"kind 0 with NULL ids",
       {{"MapOBJ_TYPE", 0}},
       isExactly<ORVPublicMapObject>,
       [](ORVMapObject& p) {
         // A NULL id must come out as no id at all, not as 0, which could be taken for a real one.
         EXPECT_EQ(p.orvaneId(), std::nullopt);
         EXPECT_EQ(p.uniqueId(), std::nullopt);
         EXPECT_EQ(p.hubMapObjectId(), std::nullopt);
         EXPECT_EQ(p.customScore(), 0.0) << "a NULL customscore leaves it untouched";
       }},
      {"kind 1: an add-on place; the OVERLAP_ID column wins over meta's",
       {{"MapOBJ_TYPE", 1},
        {"Orvane_ID", 300},
        {"OVERLAP_ID", 222},
        {"meta", base::SqlValue::blob(gzip(kHotelMeta))}},
       isExactly<ORVAddonPublicMapObject>,
       [](ORVMapObject& place) {
         auto& p = dynamic_cast<ORVAddonPublicMapObject&>(place);
         EXPECT_EQ(p.overlappedID(), 222);
         const auto partner = p.partnerFieldsAsLoaded();
         EXPECT_EQ(partner.priceFrom, 50);
         EXPECT_EQ(partner.priceTo, 90);
         EXPECT_EQ(partner.rating, 4.5);
         EXPECT_EQ(partner.priceCurrency, "EUR");
         EXPECT_EQ(partner.bookingUri, "https://b.test");
         EXPECT_EQ(partner.reviewsScore, 8.6);
         EXPECT_EQ(partner.reviewsNumber, 120);
         EXPECT_EQ(p.detailFieldsAsLoaded().phone, "+351 22 1");
         EXPECT_EQ(p.detailFieldsAsLoaded().website, "https://hotel.test");
         // The text is dropped once its values have been read; it is kept only when the caller
         // asks for it with keepMeta.
         EXPECT_EQ(p.meta(), std::nullopt);
       }},
      {"kind 1 with zlib meta and no OVERLAP_ID column",
       {{"MapOBJ_TYPE", 1},
        {"meta", base::SqlValue::blob(zlibCompressed(R"({"OVERLAP_ID": 333, "PRICE_MIN": 7})"))}},
       isExactly<ORVAddonPublicMapObject>,
       [](ORVMapObject& place) {
         auto& p = dynamic_cast<ORVAddonPublicMapObject&>(place);
         // With no value in the column, the one from meta is taken, so the column wins only when
         // it is filled.
         EXPECT_EQ(p.overlappedID(), 333);
         EXPECT_EQ(p.partnerFieldsAsLoaded().priceFrom, 7);
       }},
      {"kind 1 whose meta is not JSON",
       {{"MapOBJ_TYPE", 1},
        {"meta", base::SqlValue::blob(base::zlib::gzipCompress("PRICE").value())}},
       isExactly<ORVAddonPublicMapObject>,
       [](ORVMapObject& place) {
         auto& p = dynamic_cast<ORVAddonPublicMapObject&>(place);
         // The text inflates but cannot be parsed. The place is still built, and its partner
         // fields keep their starting values.
         EXPECT_EQ(p.partnerFieldsAsLoaded().priceFrom, 0);
         EXPECT_EQ(p.overlappedID(), std::nullopt);
       }},
      {"kind 1 whose meta does not inflate",
       {{"MapOBJ_TYPE", 1}, {"meta", base::SqlValue::blob(std::string("\x1f\x8b\x08garbage", 11))}},
       isExactly<ORVAddonPublicMapObject>,
       [](ORVMapObject& place) {
         // The blob's length of 11 is three leading bytes, the seven letters of "garbage" and the
         // terminating zero. A blob that cannot be inflated must cost the place its details and
         // nothing more.
         EXPECT_EQ(dynamic_cast<ORVAddonPublicMapObject&>(place).partnerFieldsAsLoaded().rating, 0);
       }},
      {"kind 2: a user's public place",
       {{"MapOBJ_TYPE", 2},
        {"privateAuthor", 42},
        {"osmDeleted", 1},
        {"persistState", 3},
        {"meta", base::SqlValue::blob(gzip({{"CUISINE", "regional"}, {"OVERLAP_ID", 5}}))}},
       isExactly<ORVPublicUserMapObject>,
       [](ORVMapObject& place) {
         auto& p = dynamic_cast<ORVPublicUserMapObject&>(place);
         EXPECT_EQ(p.authorId(), 42);
         EXPECT_EQ(p.osmDeleted(), true);
         EXPECT_EQ(p.currentState(), 3);
         EXPECT_EQ(p.overlappedID(), 5);
         EXPECT_EQ(p.detailFieldsAsLoaded().cuisine, "regional");
       }},
      {"kind 2 with osmDeleted 2 is not deleted",
       {{"MapOBJ_TYPE", 2}, {"osmDeleted", 2}},
       isExactly<ORVPublicUserMapObject>,
       [](ORVMapObject& place) {
         // Only the value 1 counts as deleted; 2 is not read as true merely because it is not
         // zero.
         EXPECT_EQ(dynamic_cast<ORVPublicUserMapObject&>(place).osmDeleted(), false);
       }},
      {"kind 3: a private place carries no catalogue or unique id",
       {{"MapOBJ_TYPE", 3},
        {"Orvane_ID", 100},
        {"uniqueID", 9'000'100},
        {"privateAuthor", 12},
        {"persistState", 1}},
       isExactly<ORVPrivateUserMapObject>,
       [](ORVMapObject& place) {
         // Both ids are filled in the row, so the reader must leave them out for a private place
         // even though they could be read.
         auto& p = dynamic_cast<ORVPrivateUserMapObject&>(place);
         EXPECT_EQ(p.orvaneId(), std::nullopt);
         EXPECT_EQ(p.uniqueId(), std::nullopt);
         EXPECT_EQ(p.objType(), 3);
         EXPECT_EQ(p.authorId(), 12);
         EXPECT_EQ(p.currentState(), 1);
         EXPECT_FALSE(p.persisted()) << "it leaves the reader ready to store its changes";
       }},
      {"kind 5 by the active user",
       {{"MapOBJ_TYPE", 5}, {"privateAuthor", kActiveUserHubId}},
       isExactly<ORVPrivateUserMapObject>,
       [](ORVMapObject& place) {
         // The author 77 equals the active user's hub id, so the rating place is the user's own
         // and gets the plain private class.
         EXPECT_EQ(dynamic_cast<ORVPrivateUserMapObject&>(place).objType(), 5);
       }},
      {"kind 5 by another user",
       {{"MapOBJ_TYPE", 5}, {"privateAuthor", 12}},
       isExactly<ORVPrivateUserRatingMapObject>,
       [](ORVMapObject& place) {
         // The class for another user's rating derives from the private place, so this cast works
         // while isExactly tells the two apart.
         EXPECT_EQ(dynamic_cast<ORVPrivateUserMapObject&>(place).authorId(), 12);
       }},
  };
  // Raised before each insert, so case i is stored as local id i + 1; the first check relies on
  // this when it expects the name "Place 1".
  std::int64_t localId = 0;
  for (const Case& c : cases) insert(++localId, c.row);
  // The two kinds without a class come last, so that leaving them out does not shift the places
  // against their cases.
  insert(++localId, {{"MapOBJ_TYPE", 4}});
  insert(++localId, {{"MapOBJ_TYPE", 9}});

  // The order has to be asked for: places are matched to cases by position, and SQL promises no
  // order without it.
  const Places places = read("select * from MapObject order by Local_MapObj_ID");
  ASSERT_EQ(places.size(), cases.size()) << "kinds 4 and 9 give no place";
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].what);
    const ORVMapObject& built = *places[i];
    ASSERT_TRUE(cases[i].isClass(places[i])) << typeid(built).name();
    EXPECT_EQ(places[i]->localMapObjectId(), static_cast<std::int64_t>(i + 1));
    cases[i].check(*places[i]);
    // Naming the base class switches off the virtual call, so this sees what the reader attached
    // and not what an override might do when asked.
    EXPECT_EQ(places[i]->ORVGenericMapObject::mapObjectAnnotation(), nullptr)
        << "a query without the annotation join attaches none";
  }
  // After the two last inserts localId - 1 is the row of kind 4, which also gives nothing when it
  // is read alone.
  EXPECT_EQ(readOne(localId - 1), nullptr);
}

TEST_F(PlaceCacheReaderTest, KeepMetaKeepsTheInflatedTextAndParsesNothing) {
  insert(1, {{"MapOBJ_TYPE", 1}, {"meta", base::SqlValue::blob(gzip(kHotelMeta))}});
  insert(2, {{"MapOBJ_TYPE", 2}});
  const auto hotel = std::dynamic_pointer_cast<ORVAddonPublicMapObject>(readOne(1, true));
  ASSERT_TRUE(hotel);
  // Parsed again before the comparison, so the contents must match and not the spacing or the
  // order of the keys.
  EXPECT_EQ(nlohmann::json::parse(hotel->meta().value()), kHotelMeta);
  // These are the starting values. The same meta gives a price of 50 and a rating of 4.5 when it
  // is parsed, so zeros prove that nothing was read from it.
  EXPECT_EQ(hotel->partnerFieldsAsLoaded().priceFrom, 0);
  EXPECT_EQ(hotel->partnerFieldsAsLoaded().rating, 0);
  EXPECT_EQ(hotel->partnerFieldsAsLoaded().priceCurrency, std::nullopt);
  EXPECT_EQ(hotel->overlappedID(), std::nullopt);
  EXPECT_EQ(hotel->detailFieldsAsLoaded().phone, std::nullopt);
  const auto noMeta = std::dynamic_pointer_cast<ORVAddonPublicMapObject>(readOne(2, true));
  EXPECT_EQ(noMeta->meta(), std::nullopt);
}

// Four situations in one query: place 1 has an annotation in another state than its own, place 2 a
// deleted one, place 3 none, and place 4 is a private place with one.
TEST_F(PlaceCacheReaderTest, AJoinedAnnotationIsReadWithItsOwnStateOrLeftEmpty) {
  insert(1, {{"MapOBJ_TYPE", 0}, {"persistState", 0}});
  insert(2, {{"MapOBJ_TYPE", 0}});
  insert(3, {{"MapOBJ_TYPE", 0}});
  insert(4, {{"MapOBJ_TYPE", 3}, {"persistState", 3}});
  execute(
      "insert into Annotation (anno_mapobj_id, pinned, bookmarked, persistState, lastUpdated, "
      "on_hub) values (1, 1, 0, 1, 1700000000, 0), (2, 1, 1, 2, 1700000001, 1), "
      "(4, 0, 1, 3, 1700000002, 1)");

  const Places places = readWithAnnotations();
  ASSERT_EQ(places.size(), 4u);
  const auto annotation = [&](std::size_t i) {
    auto record = std::dynamic_pointer_cast<ORVMapObjectAnnotation>(
        places[i]->ORVGenericMapObject::mapObjectAnnotation());
    // Recorded without stopping, since the lambda returns a value; the message counts places from
    // 1, as the database does.
    EXPECT_TRUE(record) << "place " << i + 1;
    return record;
  };
  const auto pinned = annotation(0);
  EXPECT_EQ(pinned->pinned(), true);
  EXPECT_EQ(pinned->bookmarked(), false);
  EXPECT_EQ(pinned->currentState(), 1) << "the annotation's state, not the place's";
  EXPECT_EQ(pinned->lastUpdated(), 1700000000);
  // The annotation must point back to the very object that carries it, not to a second copy of the
  // place.
  EXPECT_EQ(pinned->mapObj(), places[0]);
  EXPECT_FALSE(pinned->persisted());
  // Place 2 has a row with pinned and bookmarked both 1, but its state is 2, deleted, so it must
  // look just like place 3, which has no row. Either way there is an annotation object to work
  // with.
  for (std::size_t i : {1u, 2u}) {
    const auto empty = annotation(i);
    EXPECT_EQ(empty->pinned(), false) << "deleted or missing: place " << i + 1;
    EXPECT_EQ(empty->bookmarked(), false) << "place " << i + 1;
    EXPECT_EQ(empty->mapObj(), places[i]);
  }
  const auto privateOne = annotation(3);
  EXPECT_EQ(privateOne->bookmarked(), true);
  EXPECT_EQ(privateOne->currentState(), 3);
  EXPECT_FALSE(std::dynamic_pointer_cast<ORVPrivateUserMapObject>(places[3])->persisted());
  // Filling the objects goes through the same records that can store changes, so the test makes
  // sure that reading adds no row and sends no push.
  EXPECT_EQ(count("select count(*) from Annotation"), 3) << "reading wrote nothing";
  EXPECT_EQ(pushes_->pushes.load(), 0);
}

TEST_F(PlaceCacheReaderTest, LookupsFindThePlaceByEachIdentity) {
  insert(5, {{"MapOBJ_TYPE", 0},
             {"Orvane_ID", 100},
             {"uniqueID", 9'000'100},
             {"Hub_MapObj_ID", 1LL << 41}});
  // This row exists but is of a kind that gives no place, which is a different way to get null
  // than an id that is not found.
  insert(6, {{"MapOBJ_TYPE", 4}, {"Hub_MapObj_ID", 470}});

  EXPECT_EQ(ORVHubObjectController::getLocalMapIDFromOrvaneID(100), 5);
  EXPECT_EQ(ORVHubObjectController::getLocalMapIDFromUniqueID(9'000'100), 5);
  EXPECT_EQ(ORVHubObjectController::getLocalMapIDFromOrvaneID(101), std::nullopt);
  // Without an id there is no match; it must not find place 6, whose uniqueID is NULL.
  EXPECT_EQ(ORVHubObjectController::getLocalMapIDFromUniqueID(std::nullopt), std::nullopt);
  const auto byHub = ORVHubObjectController::getMapObjectFromHubMapObjectID(1LL << 41);
  ASSERT_TRUE(byHub);
  EXPECT_EQ(byHub->localMapObjectId(), 5);
  EXPECT_EQ(ORVHubObjectController::getMapObjectFromHubMapObjectID(470), nullptr)
      << "a row of a kind without a class gives none";
  EXPECT_EQ(ORVHubObjectController::getMapObjectFromHubMapObjectID(std::nullopt), nullptr);

  const auto byLocal = ORVHubObjectController::getMapObjectForLocalMapObjectID(5);
  ASSERT_TRUE(byLocal);
  // A place read by its local id comes without its recommendations or its downloaded details, and
  // says so, so that callers can tell "not loaded" from "none".
  EXPECT_TRUE(byLocal->didNotLoadRecommendations());
  EXPECT_FALSE(byLocal->downloadeddetaildata());
  EXPECT_EQ(ORVHubObjectController::getMapObjectForLocalMapObjectID(7), nullptr);
  EXPECT_EQ(ORVHubObjectController::getMapObjectForLocalMapObjectID(std::nullopt), nullptr);

  // The facade of the place model answers through the reader.
  EXPECT_EQ(ORVPlaceServices::hubFacade()->getLocalMapIDFromOrvaneID(100), 5);
}

// A guide edition whose active map has a metro-station table.
class StationReaderTest : public PlaceCacheReaderTest {
 protected:
  void SetUp() override {
    PlaceCacheReaderTest::SetUp();
    // Takes the bundle prefix of edition 2 from the application's own table instead of writing it
    // down here. If several rows matched, the last would be used.
    for (const auto& row : ORVAppType::editionIdentifierTable()) {
      if (row.edition == 2) guide_ = row.prefix;
    }
    // A fatal failure in SetUp keeps the test body from running, so no test works with an empty
    // prefix.
    ASSERT_FALSE(guide_.empty());
  }
  // Makes the active map, with stations or without, in the edition `bundle`.
  void activeMap(const std::string& bundle, bool stations) {
    configureShell(bundle);
    ORVUserDataServices::install();
    // Set again after install(), so that the reader's facade is the one in force whatever
    // install() has put in its place.
    ORVPlaceServices::setHubFacade(
        std::make_shared<ORVHubPlaceCacheFacade>(std::make_shared<UserFacade>()));
    // Each call makes a file of its own, map1, map2 and so on, so the tables are never created
    // twice in one file.
    const std::string file = "map" + std::to_string(++maps_) + ".orvdb";
    base::Database db;
    ASSERT_TRUE(db.open(ORVMap::mapsDirectoryPath() + "/" + file));
    db.execute("create table mm_object (mm_object_id integer)");
    // The missing table is all that makes a map "without stations"; the rest of the file is the
    // same.
    if (stations) {
      db.execute(
          "create table metro_station (station_id integer, name text, namenormalized text, mapx "
          "real, mapy real, MM_OBJECT_ID integer)");
      db.execute("insert into metro_station values (12, 'Trindade', 'trindade', 85.5, 120.5, 100)");
    }
    // Closed before the map becomes active, so the pool finds a finished file that nobody else
    // holds open.
    db.close();
    auto map = std::make_shared<ORVMap>();
    map->setMapId(9001);
    map->setFileName(file);
    // Must come before setActiveMap(), which needs the Hub database to attach the stations to.
    ORVMap::setHubDatabaseAccess(ORVHubPersistController::sharedInstance());
    // Making it active attaches its stations to the Hub database.
    ORVMapDatabasePool::sharedInstance()->setActiveMap(map);
  }
  std::string guide_;
  int maps_ = 0;
};

// Takes away one condition at a time: with a guide edition and a station table the row is a
// station, and without either of them it is an ordinary public place.
TEST_F(StationReaderTest, AStationRowIsAStationOnlyInAGuideEditionWithStations) {
  struct Case {
    bool guide;
    bool stations;
    bool station;
  };
  for (const Case& c :
       {Case{true, true, true}, Case{true, false, false}, Case{false, true, false}}) {
    SCOPED_TRACE(std::string(c.guide ? "guide" : "multi-city") +
                 (c.stations ? " with stations" : " without stations"));
    activeMap(c.guide ? guide_ : "com.orvane.citymaps", c.stations);
    // Its Orvane_ID of 100 is the MM_OBJECT_ID of the one station in the map file; that is how the
    // two belong together.
    insert(1, {{"MapOBJ_TYPE", 0}, {"Orvane_ID", 100}, {"OBJECT_NAME", "Trindade"}});
    insert(2, {{"MapOBJ_TYPE", 0}, {"OBJECT_NAME", "No id"}});
    // The station columns are written into the query as constants, so every row carries them in
    // all three cases. What then decides is the edition, the map and the row's own id, not whether
    // the columns are there.
    const Places places = read(
        "select 12 as station_id, 'Trindade' as name, 'trindade' as namenormalized, 85.5 as "
        "mapx, 120.5 as mapy, 100 as station, m.* from MapObject m order by Local_MapObj_ID");
    ASSERT_EQ(places.size(), 2u);
    EXPECT_EQ(isExactly<ORVStation>(places[0]), c.station);
    if (c.station) {
      EXPECT_EQ(std::dynamic_pointer_cast<ORVStation>(places[0])->stationid(), 12);
    }
    EXPECT_TRUE(isExactly<ORVPublicMapObject>(places[1])) << "a row without ids is no station";

    // Unlike the query above, this lookup builds its own statement. A join to a station table that
    // does not exist would fail, so getting a place at all in the cases without stations shows
    // that the join was left out.
    const auto byLocal = ORVHubObjectController::getMapObjectForLocalMapObjectID(1);
    ASSERT_TRUE(byLocal) << "the station join runs only where it applies";
    EXPECT_EQ(isExactly<ORVStation>(byLocal), c.station);
    // The next case inserts the local ids 1 and 2 again and must find neither these rows nor the
    // stations of this map.
    execute("delete from MapObject");
    ORVMapDatabasePool::sharedInstance()->resetForTesting();
  }
}

}  // namespace
