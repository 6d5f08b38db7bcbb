// The rating index: what a rebuild files from the seeded store, how places
// find their ratings, adding and removing, the featured ratings of a city
// database, readers while a rebuild runs and ratings are added; and
// orvane-hub's ratings on the installed test town.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "catalogue/model/ORVMap.h"
#include "guide/ORVHubRecommendation.h"
#include "hub/HubTestSupport.h"
#include "hub/ORVHubObjectController.h"
#include "hub/ORVHubPersistController.h"
#include "hub/ORVHubPersistID.h"
#include "hub/ORVHubUser.h"
#include "places/ORVPlaceServices.h"
#include "places/ORVPublicMapObject.h"
#include "places/PlacesTestTown.h"
#include "platform/base/Database.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/UserDefaults.h"
#include "ratings/ORVHubRatingPlaceFacade.h"
#include "ratings/ORVRecommendationSingleton.h"
#include "ratings/RatingStoreSeed.h"
#include "shell/ORVDeviceInformationSingleton.h"
#include "support/ProgramRun.h"
#include "userdata/ORVMapObjectSingleton.h"

namespace {

// A rating that only the index holds (no row), told apart by its text.
class RatingIndexTestRating final : public ORVRatingRecord {
 public:
  // Text and identity are what the tests compare: hubID() has no value, author() is null and each
  // setter does nothing, so neither a Hub lookup nor a state change can alter which rating is
  // meant.
  explicit RatingIndexTestRating(std::string text) : text_(std::move(text)) {}
  const std::string& text() const { return text_; }
  std::optional<std::int64_t> hubID() const override { return std::nullopt; }
  std::shared_ptr<ORVHubUserRecord> author() const override { return nullptr; }
  void setLanguageDetected(std::optional<std::string>) override {}
  void setDirectRecommendation(bool) override {}
  std::int32_t currentState() const override { return kStateNew; }
  void setCurrentState(std::int32_t) override {}
  void setPersisted(bool) override {}

 private:
  std::string text_;
};

// Each id is set just as passed, so a test can tell a missing id (nullopt) from an id whose value
// is 0. Several cases below rest on that difference.
std::shared_ptr<ORVPublicMapObject> ratingIndexTestPlace(std::optional<std::int64_t> localId,
                                                         std::optional<std::int64_t> orvaneId,
                                                         std::optional<std::int64_t> uniqueId) {
  auto place = std::make_shared<ORVPublicMapObject>();
  place->setLocalMapObjectId(localId);
  place->setOrvaneId(orvaneId);
  place->setUniqueId(uniqueId);
  return place;
}

// The local ids of the ratings' rows, or -1 for a rating without one.
std::vector<std::int64_t> ratingIndexRowIds(const std::optional<ORVRatingList>& ratings) {
  // No list and an empty list both come out as an empty vector. A test that must tell them apart
  // has to check has_value() on the optional as well.
  std::vector<std::int64_t> ids;
  if (!ratings) return ids;
  for (const auto& rating : *ratings) {
    // The cast yields null for a rating that is not an ORVHubPersistID, so both a rating without a
    // row type and one whose id() is unset end as -1. The order of the list is kept.
    const auto* row = dynamic_cast<const ORVHubPersistID*>(rating.get());
    ids.push_back(row && row->id() ? *row->id() : -1);
  }
  return ids;
}

// Each test gets a freshly seeded store and an index of its own. The new index holds nothing of
// the store until a rebuild is asked for, which is why the adding tests can count exactly the
// ratings they put in.
class RatingIndexTest : public hubtest::HubTest {
 protected:
  void SetUp() override {
    HubTest::SetUp();
    // The active user's row first: the seed makes it the self user.
    ASSERT_TRUE(ORVHubObjectController::sharedInstance()->activeUser());
    // The seed returns the row and place ids it made. The tests name rows through seed_ rather
    // than by fixed numbers, so the seed may change its ids without breaking them.
    ORVHubPersistController::sharedInstance()->inDatabase(
        [&](base::Database& db) { seed_ = ratingtest::seedRatingStore(db); });
    index_ = std::make_shared<ORVRecommendationSingleton>();
  }
  // The test's own index goes first, then the shared index and the place cache, and the base
  // fixture last. Adding a rating also puts its place into the shared place cache, so without the
  // reset that place would still be there for the next test.
  void TearDown() override {
    index_.reset();
    ORVRecommendationSingleton::resetSharedInstanceForTesting();
    ORVMapObjectSingleton::resetSharedInstanceForTesting();
    HubTest::TearDown();
  }

  ratingtest::RatingStoreSeed seed_;
  std::shared_ptr<ORVRecommendationSingleton> index_;
};

// --- Adding and removing ---------------------------------------------------------------

TEST_F(RatingIndexTest, AnAddedRatingGoesFirstOnceUnderEveryIdOfItsPlace) {
  // The place carries all three ids, so that one add has to be visible under each of them.
  const auto place = ratingIndexTestPlace(seed_.placeA, seed_.placeAOrvane, seed_.placeAUnique);
  index_->addRecommendationMapobj(std::make_shared<RatingIndexTestRating>("older"), *place);
  const auto added = std::make_shared<RatingIndexTestRating>("newer");
  index_->addRecommendationMapobj(added, *place);
  // The same object is added a second time on purpose: the list must stay at two entries, with
  // this rating in front, and not grow to three.
  index_->addRecommendationMapobj(added, *place);

  // Three ways to ask for the same place: with all ids, with the catalogue id alone and with the
  // unique id alone. Each must reach the same two ratings.
  for (const auto& asked :
       {place, ratingIndexTestPlace(std::nullopt, seed_.placeAOrvane, std::nullopt),
        ratingIndexTestPlace(std::nullopt, std::nullopt, seed_.placeAUnique)}) {
    const auto found = index_->getRecommendationsForMapObject(*asked);
    ASSERT_TRUE(found);
    ASSERT_EQ(found->size(), 2u);
    EXPECT_EQ(found->front(), added);
  }
  EXPECT_TRUE(ORVMapObjectSingleton::sharedInstance()->hasLocalId(seed_.placeA))
      << "the place joins the place cache";

  // Removal is given the place with all its ids, but the check asks by catalogue id alone. A
  // removal that cleared just the local id's list would leave two ratings here.
  index_->removeRecommendationMapobj(added, *place);
  const auto left = index_->getRecommendationsForMapObject(
      *ratingIndexTestPlace(std::nullopt, seed_.placeAOrvane, std::nullopt));
  ASSERT_TRUE(left);
  ASSERT_EQ(left->size(), 1u);
  // The static_cast relies on the one remaining entry being a RatingIndexTestRating, which holds
  // because this test added nothing else and ran no rebuild.
  EXPECT_EQ(static_cast<const RatingIndexTestRating&>(*left->front()).text(), "older");
}

TEST_F(RatingIndexTest, APlaceIsFiledOnlyUnderTheIdsItHas) {
  // A place known only by its catalogue id: nothing goes under local id 0,
  // where every other such place would find it.
  const auto place = ratingIndexTestPlace(std::nullopt, 777, std::nullopt);
  const auto added = std::make_shared<RatingIndexTestRating>("catalogue only");
  index_->addRecommendationMapobj(added, *place);

  // The rating is filed under catalogue id 777 and yet this is empty: getAllRecommendations()
  // gives the lists of places with a local id.
  EXPECT_TRUE(index_->getAllRecommendations().empty());
  // Here the ids are present with the value 0, unlike the missing ids of the added place. Were a
  // missing id filed as 0, this lookup would find the rating.
  EXPECT_FALSE(index_->getRecommendationsForMapObject(*ratingIndexTestPlace(0, 0, 0)));
  EXPECT_FALSE(index_->getRecommendationsForMapObject(*ratingIndexTestPlace(std::nullopt, 778, 0)));
  const auto found = index_->getRecommendationsForMapObject(*place);
  ASSERT_TRUE(found);
  EXPECT_EQ(*found, ORVRatingList{added});
}

// --- The rebuild from the Hub database --------------------------------------------------

TEST_F(RatingIndexTest, ARebuildFilesTheVisibleRatingsOfTheSeededStore) {
  // The index is empty before this call, so whatever the checks below find was read from the
  // seeded rows.
  index_->reloadRecommendationListCascadingReloadToMapObjectSingleton(false);
  struct Case {
    const char* what;
    std::int64_t row;
    bool filed;
  };
  // The two agreement cases belong together. Once the user has agreed with the followed user's
  // rating on B, the user's own agreement is filed and the rating it agrees with is left out, so
  // the same opinion does not show twice.
  const Case cases[] = {
      {"own rating", seed_.ownA, true},
      {"own rating not yet on the Hub", seed_.ownNewB, true},
      {"own rating deleted here", seed_.ownDeletedB, false},
      {"followed user's rating", seed_.followedA, true},
      {"followed user's rating the user agreed with", seed_.followedB, false},
      {"followed user's agreement with an own rating", seed_.followedAgreesOwnA, false},
      {"own agreement with a followed user's rating", seed_.ownAgreesFollowedB, true},
      {"rating by a user not followed", seed_.unfollowedB, false},
      {"rating by a temporary user", seed_.temporaryA, false},
      {"rating without author", seed_.noAuthorC, false},
  };
  // All lists are flattened into one vector of row ids, so that a row filed twice, or under a
  // second place, shows up as a count of 2.
  std::vector<std::int64_t> filed;
  for (const auto& list : index_->getAllRecommendations()) {
    for (const auto id : ratingIndexRowIds(list)) filed.push_back(id);
  }
  for (const Case& c : cases) {
    EXPECT_EQ(std::count(filed.begin(), filed.end(), c.row), c.filed ? 1 : 0) << c.what;
  }
  // Four cases above are marked true, so a total of four also rules out any seeded row that the
  // table does not name.
  EXPECT_EQ(filed.size(), 4u);

  // In the query's order, one list per place, shared by the place's ids.
  EXPECT_EQ(ratingIndexRowIds(index_->getRecommendationsForMapObject(
                *ratingIndexTestPlace(seed_.placeA, std::nullopt, std::nullopt))),
            (std::vector<std::int64_t>{seed_.ownA, seed_.followedA}));
  // Place B is asked by catalogue id where A was asked by local id, which shows that a rebuild
  // files a list under the other ids too and not just under the local one.
  EXPECT_EQ(ratingIndexRowIds(index_->getRecommendationsForMapObject(
                *ratingIndexTestPlace(std::nullopt, seed_.placeBOrvane, std::nullopt))),
            (std::vector<std::int64_t>{seed_.ownNewB, seed_.ownAgreesFollowedB}));
}

TEST_F(RatingIndexTest, APlaceWithALocalIdIsLookedUpByItOnly) {
  index_->reloadRecommendationListCascadingReloadToMapObjectSingleton(false);
  const std::vector<std::int64_t> onA{seed_.ownA, seed_.followedA};
  const std::vector<std::int64_t> onB{seed_.ownNewB, seed_.ownAgreesFollowedB};
  struct Case {
    const char* what;
    std::optional<std::int64_t> localId, orvaneId, uniqueId;
    std::optional<std::vector<std::int64_t>> found;
  };
  // The order of lookup is local id, then unique id, then catalogue id. A local id settles the
  // matter even when it is unknown: 999 with both ids of B finds nothing. Without a local id, the
  // unique id of B wins over the catalogue id of A, while the unknown unique id 1 falls through to
  // the catalogue id and finds A.
  const Case cases[] = {
      {"local id of A, unique id of B", seed_.placeA, std::nullopt, seed_.placeBUnique, onA},
      {"unknown local id, ids of B", 999, seed_.placeBOrvane, seed_.placeBUnique, std::nullopt},
      {"no local id, unique id of B, catalogue id of A", std::nullopt, seed_.placeAOrvane,
       seed_.placeBUnique, onB},
      {"no local id, unknown unique id, catalogue id of A", std::nullopt, seed_.placeAOrvane, 1,
       onA},
      {"catalogue id only, no rating", std::nullopt, seed_.placeCOrvane, std::nullopt,
       std::nullopt},
      {"no id at all", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    const auto found = index_->getRecommendationsForMapObject(
        *ratingIndexTestPlace(c.localId, c.orvaneId, c.uniqueId));
    // Presence is compared first because ratingIndexRowIds() turns a missing list into an empty
    // one, which would hide the difference.
    EXPECT_EQ(found.has_value(), c.found.has_value()) << c.what;
    if (found && c.found) {
      EXPECT_EQ(ratingIndexRowIds(found), *c.found) << c.what;
    }
  }
}

// The place model asks the data facade for a place's stored ratings (all
// but the deleted ones, of any author) and for the condition its statements
// use to show only the ratings the index would hold.
TEST_F(RatingIndexTest, ThePlaceFacadeGivesStoredRatingsAndTheVisibilityCondition) {
  // The facade in place is kept for two uses: the rating facade is built on top of it, and it has
  // to be put back at the end, since the setting is shared by the whole program.
  const auto below = ORVPlaceServices::hubFacade();
  ORVPlaceServices::setHubFacade(std::make_shared<ORVHubRatingPlaceFacade>(below));
  const auto facade = ORVPlaceServices::hubFacade();
  ASSERT_TRUE(std::dynamic_pointer_cast<ORVHubRatingPlaceFacade>(facade));

  auto stored = ratingIndexRowIds(facade->recommendationsForLocalMapObject(
      *ratingIndexTestPlace(seed_.placeA, seed_.placeAOrvane, seed_.placeAUnique)));
  // Both sides are sorted, so this test asks which ratings are stored and leaves their order open.
  std::sort(stored.begin(), stored.end());
  // Two more than the index files for this place: the followed user's agreement with the own
  // rating and the temporary user's rating are stored, though a rebuild leaves them out.
  std::vector<std::int64_t> onA{seed_.ownA, seed_.followedA, seed_.followedAgreesOwnA,
                                seed_.temporaryA};
  std::sort(onA.begin(), onA.end());
  EXPECT_EQ(stored, onA);
  EXPECT_TRUE(facade
                  ->recommendationsForLocalMapObject(
                      *ratingIndexTestPlace(std::nullopt, seed_.placeCOrvane, std::nullopt))
                  .empty())
      << "a place without local id has no stored ratings";

  const std::int64_t own = seed_.self;
  std::vector<std::int64_t> visible;
  // The facade's text follows a finished comparison, so it must bring its own leading "and". Of
  // the eight values the first belongs to the comparison written here and the other seven to the
  // placeholders inside the facade's text. They are bound by position, so a change to that text
  // must be matched in this list.
  ORVHubPersistController::sharedInstance()->inDatabase([&](base::Database& db) {
    auto rows = db.query("select r.r_id from recommendation r where r.persistState!=? " +
                             facade->sqlStringForRatings() + " order by r.r_id",
                         {2, own, 2, own, own, 2, own, 2});
    while (rows.next()) visible.push_back(rows.int64Value("r_id"));
  });
  // These are the four rows a rebuild files plus the temporary user's. The deleted, agreed-with,
  // unfollowed and authorless rows must be gone through the where clause alone, as this query
  // joins no users.
  std::vector<std::int64_t> expected{seed_.ownA, seed_.ownNewB, seed_.followedA,
                                     seed_.ownAgreesFollowedB, seed_.temporaryA};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(visible, expected) << "the temporary user's rating is left out by the statements' "
                                  "own join on users, not by the condition";
  // Later tests would otherwise run on the facade installed here.
  ORVPlaceServices::setHubFacade(below);
}

TEST_F(RatingIndexTest, ARebuildPostsRecChangeAndReplacesWhatWasAdded) {
  // Counting starts before the add, so the total of exactly 1 also leaves no room for a post by
  // addRecommendationMapobj().
  int posted = 0;
  const auto token = base::NotificationCenter::defaultCenter().addObserver(
      "recChange", nullptr, [&](const base::Notification&) { ++posted; });
  const auto place = ratingIndexTestPlace(seed_.placeA, seed_.placeAOrvane, seed_.placeAUnique);
  // This rating has no row. Had the rebuild merged its result into the old lists, it would appear
  // as a -1 among the row ids below.
  index_->addRecommendationMapobj(std::make_shared<RatingIndexTestRating>("not stored"), *place);
  index_->reloadRecommendationListCascadingReloadToMapObjectSingleton(false);
  EXPECT_EQ(posted, 1);
  EXPECT_EQ(ratingIndexRowIds(index_->getRecommendationsForMapObject(*place)),
            (std::vector<std::int64_t>{seed_.ownA, seed_.followedA}))
      << "rebuilt whole, never merged";
}

// --- Featured ratings of a city database -------------------------------------------------

class RatingIndexFeaturedTest : public RatingIndexTest {
 protected:
  // The language is written before the device information is reset, so that the next use of the
  // singleton reads "de" and does not answer from a value it took earlier.
  void SetUp() override {
    RatingIndexTest::SetUp();
    base::UserDefaults::standard().setObject("AppleLanguages", nlohmann::json::array({"de"}));
    ORVDeviceInformationSingleton::resetForTesting();
  }

  // A city database "<name>.orvdb" with the featured ratings' tables when
  // `ratings`, else with a table of places only.
  std::shared_ptr<ORVMap> cityMap(const std::string& name, std::int64_t mapId, bool ratings) {
    base::Database db;
    // EXPECT is used here and not ASSERT because the function returns a map, and gtest's ASSERT
    // macros can be used in void functions only.
    EXPECT_TRUE(db.open(ORVMap::mapsDirectoryPath() + "/" + name + ".orvdb"));
    EXPECT_TRUE(db.execute("CREATE TABLE mapobject (orvane_id INTEGER PRIMARY KEY)"));
    // The users' row ids (1 and 2) differ from their Hub ids (7001 and 7002). The tests pass the
    // Hub ids as author, so an index that matched authors by user_id would find nobody.
    if (ratings) {
      EXPECT_TRUE(db.execute(
          "CREATE TABLE user (user_id INTEGER PRIMARY KEY, user_hub_id INTEGER, u_name TEXT, "
          "standardPicture INTEGER, persistState INTEGER, lastUpdated INTEGER);"
          "CREATE TABLE recommendation (r_id INTEGER PRIMARY KEY, hub_id INTEGER, author_id "
          "INTEGER, date INTEGER, message TEXT, r_orvane_id INTEGER, r_uniqueid INTEGER, "
          "mapobj_id INTEGER, rating REAL, price REAL, recommendationID INTEGER, "
          "languageDetected TEXT, directRecommendation INTEGER, persistState INTEGER, "
          "lastUpdated INTEGER);"
          "INSERT INTO user (user_id, user_hub_id, u_name, standardPicture, persistState, "
          "lastUpdated) VALUES (1, 7001, 'Ana Guide', 3, 0, 0), (2, 7002, 'Bernd Guide', 4, 0, "
          "0);"));
    }
    // The file is closed before the map is handed out, because feature() and the index open it
    // again by the map's path.
    db.close();
    auto map = std::make_shared<ORVMap>();
    map->setMapId(mapId);
    map->setFileName(name + ".orvdb");
    return map;
  }

  // Adds a featured rating to the city database.
  static void feature(const std::shared_ptr<ORVMap>& map, std::int64_t hubId,
                      std::optional<std::int64_t> author, const char* language,
                      std::optional<std::int64_t> uniqueId, const char* text) {
    base::Database db;
    // A failed ASSERT leaves this helper but not the test that called it. The failure is still
    // recorded, and the test goes on without the row.
    ASSERT_TRUE(db.open(*map->getFullDBPath()));
    // All rows share catalogue id 5001, so the unique id is what tells their places apart. A
    // missing author or unique id is stored as NULL.
    ASSERT_TRUE(
        db.update("INSERT INTO recommendation (hub_id, author_id, date, message, r_orvane_id, "
                  "r_uniqueid, rating, price, languageDetected, directRecommendation, "
                  "persistState, lastUpdated) VALUES (?, ?, 1600000000, ?, 5001, ?, 1, 0, ?, 0, "
                  "0, 0)",
                  {hubId, author, text, uniqueId, language}));
  }

  // A "?" stands for a rating of another type and an empty string for one without message, so
  // neither can pass for an expected text. No list gives an empty vector.
  static std::vector<std::string> texts(const std::optional<ORVRatingList>& ratings) {
    std::vector<std::string> found;
    if (!ratings) return found;
    for (const auto& rating : *ratings) {
      const auto* shown = dynamic_cast<const ORVHubRecommendation*>(rating.get());
      found.push_back(shown ? shown->message().value_or("") : "?");
    }
    return found;
  }
};

TEST_F(RatingIndexFeaturedTest, OnlyEnglishAndTheInterfaceLanguageAreLoaded) {
  const auto porto = cityMap("porto", 1, true);
  feature(porto, 8001, 7001, "en", seed_.placeAUnique, "Grand hall");
  feature(porto, 8002, 7002, "de", seed_.placeAUnique, "Prachtvoller Saal");
  feature(porto, 8003, 7001, "fr", seed_.placeAUnique, "Salle superbe");
  feature(porto, 8004, 7002, "de", seed_.placeBUnique, "Schöne Aussicht");
  // Rows without unique id name no place: nothing is filed under 0.
  feature(porto, 8005, 7001, "en", std::nullopt, "Somewhere");
  index_->followActiveMap(porto);

  // The place has a local id as well, and its featured ratings are still found by unique id. This
  // differs from the Hub ratings, where a local id rules out the other ids.
  const auto onA = ratingIndexTestPlace(seed_.placeA, seed_.placeAOrvane, seed_.placeAUnique);
  // Of the three rows for place A the French one is dropped, and the other two keep the order in
  // which they were inserted.
  EXPECT_EQ(texts(index_->getRecommendationsFromFeatureableUser(*onA)),
            (std::vector<std::string>{"Grand hall", "Prachtvoller Saal"}));
  EXPECT_EQ(texts(index_->getRecommendationsFromFeatureableUser(
                *ratingIndexTestPlace(std::nullopt, std::nullopt, seed_.placeBUnique))),
            (std::vector<std::string>{"Schöne Aussicht"}));
  EXPECT_FALSE(index_->getRecommendationsFromFeatureableUser(*ratingIndexTestPlace(0, 0, 0)));
  EXPECT_FALSE(index_->getRecommendationsForMapObject(*onA)) << "no Hub rating came with them";

  // A map without the table leaves them; so does no map.
  index_->followActiveMap(cityMap("lisbon", 2, false));
  index_->followActiveMap(nullptr);
  // Both earlier calls must leave the loaded ratings alone; an index that emptied itself on a map
  // without the table, or on null, would give 0.
  EXPECT_EQ(texts(index_->getRecommendationsFromFeatureableUser(*onA)).size(), 2u);
}

// The interface language is a value of the query, never a part of its text.
TEST_F(RatingIndexFeaturedTest, AQuoteInTheLanguageDoesNotWidenTheQuery) {
  // Pasted between quotes, this text would close the comparison and add a condition true for each
  // row, and all three ratings would come back. As a bound value it is merely a language that no
  // row has, so the English row alone matches. The German row drops out too, because the language
  // is no longer "de".
  base::UserDefaults::standard().setObject("AppleLanguages",
                                           nlohmann::json::array({"de') or ('a'='a"}));
  // SetUp has already prepared the singleton for "de"; a second reset makes sure the new value is
  // the one read.
  ORVDeviceInformationSingleton::resetForTesting();
  const auto porto = cityMap("porto", 1, true);
  feature(porto, 8001, 7001, "en", seed_.placeAUnique, "Grand hall");
  feature(porto, 8002, 7002, "de", seed_.placeAUnique, "Prachtvoller Saal");
  feature(porto, 8003, 7001, "fr", seed_.placeAUnique, "Salle superbe");
  index_->loadRecommendationFromMap(porto);
  EXPECT_EQ(texts(index_->getRecommendationsFromFeatureableUser(
                *ratingIndexTestPlace(std::nullopt, std::nullopt, seed_.placeAUnique))),
            (std::vector<std::string>{"Grand hall"}));
}

TEST_F(RatingIndexFeaturedTest, AFeaturedRatingNamesTheMapsUserOrNobody) {
  const auto porto = cityMap("porto", 1, true);
  // The three rows cover an author known to the map, one unknown to it and none at all. They are
  // read back by position below, so their order matters.
  feature(porto, 8001, 7001, "en", seed_.placeAUnique, "By a user of the map");
  // The author id is no user of the map, but the local id of a Hub user.
  feature(porto, 8002, seed_.followed, "en", seed_.placeAUnique, "By a stranger");
  feature(porto, 8003, std::nullopt, "en", seed_.placeAUnique, "By nobody");
  index_->loadRecommendationFromMap(porto);

  const auto found = index_->getRecommendationsFromFeatureableUser(
      *ratingIndexTestPlace(std::nullopt, std::nullopt, seed_.placeAUnique));
  ASSERT_TRUE(found);
  ASSERT_EQ(found->size(), 3u);
  // The index makes an ORVHubUser from the map's user table, so the rating can show a name without
  // a user row in the Hub database.
  const auto mapUser = std::dynamic_pointer_cast<ORVHubUser>((*found)[0]->author());
  ASSERT_TRUE(mapUser);
  EXPECT_EQ(mapUser->name(), "Ana Guide");
  EXPECT_EQ(mapUser->hubID(), 7001);
  EXPECT_FALSE(mapUser->id()) << "no row of the Hub database";
  EXPECT_FALSE((*found)[1]->author()) << "not the Hub user of that local id";
  EXPECT_FALSE((*found)[2]->author());
  // The rows do have r_id values in the city database. Carried over as local ids, they could be
  // taken for unrelated rows of the Hub database, so the ratings must come without one.
  EXPECT_EQ(ratingIndexRowIds(found), (std::vector<std::int64_t>{-1, -1, -1}))
      << "the map's row ids are no rows of the Hub database";
}

// --- Readers while the index changes -----------------------------------------------------

TEST_F(RatingIndexTest, ReadersQueryWhileRebuildsRunAndAThreadAddsRatings) {
  // This test works on the shared index and not on index_. The first rebuild, before any thread
  // starts, gives the readers filled lists from their first pass.
  const auto index = ORVRecommendationSingleton::sharedInstance();
  index->reloadRecommendationListCascadingReloadToMapObjectSingleton(false);
  const auto placeA = ratingIndexTestPlace(seed_.placeA, seed_.placeAOrvane, seed_.placeAUnique);
  const auto placeB = ratingIndexTestPlace(seed_.placeB, seed_.placeBOrvane, seed_.placeBUnique);
  constexpr int kAdded = 40;

  // Readers run as long as this is true. It is cleared only after the adder has been joined, so
  // reading overlaps the whole time of adding.
  std::atomic<bool> adding{true};
  std::atomic<int> bad{0};
  // A reader looks for signs of a half-built state: a null rating within a list, or an empty list
  // among all lists. It just counts them, and the main thread checks the count once the threads
  // are done.
  const auto read = [&] {
    while (adding.load()) {
      for (const auto& place : {placeA, placeB}) {
        if (const auto ratings = index->getRecommendationsForMapObject(*place)) {
          for (const auto& rating : *ratings) bad += rating ? 0 : 1;
        }
      }
      for (const auto& list : index->getAllRecommendations()) bad += list.empty() ? 1 : 0;
    }
  };
  std::vector<std::int64_t> added;  // the adder's until it is joined
  std::atomic<int> addedCount{0};
  std::thread readers[] = {std::thread(read), std::thread(read)};
  std::thread adder([&] {
    for (int i = 0; i < kAdded; ++i) {
      // Stored first, then filed, as the place model does.
      std::shared_ptr<ORVRatingRecord> rating;
      // Insert and read-back share one inDatabase block on the same connection, with no other
      // insert between them, so lastInsertRowId() names the row just written.
      ORVHubPersistController::sharedInstance()->inDatabase([&](base::Database& db) {
        db.update(
            "insert into Recommendation (author_id, mapobj_id, r_orvane_id, r_uniqueID, date, "
            "message, rating, price, persistState, lastUpdated) values (?, ?, ?, ?, 1700000000, "
            "?, 1, 0, 1, 1700000000)",
            {seed_.self, seed_.placeB, seed_.placeBOrvane, seed_.placeBUnique,
             "added " + std::to_string(i)});
        auto rows = db.query("select * from Recommendation where r_id=?", {db.lastInsertRowId()});
        if (rows.next()) rating = index->recommendationWithResultSetAuthor(rows, nullptr);
      });
      // A row that could not be read back is skipped and not counted. The size check after the
      // join then reports it.
      if (!rating) continue;
      added.push_back(*dynamic_cast<const ORVHubPersistID&>(*rating).id());
      // A rebuild can fall between storing and filing. It then reads the new row itself, and this
      // call files another object for the same row, which must not make a second entry. A rebuild
      // that read the rows before the insert must not drop the rating either.
      index->addRecommendationMapobj(rating, *placeB);
      // Counted after filing, so that a count of 40 tells the main thread that each add is
      // complete.
      ++addedCount;
    }
  });
  // Rebuilds (with the place cache's reload) until the adder is done.
  int rebuilds = 0;
  // The test for the end comes before the post, so one more rebuild runs after the last add has
  // been seen. A fast adder still meets three rebuilds. If the count never reaches 40, the limit
  // ends the loop: at rebuilds == 201 done becomes true, and that pass is the last.
  for (bool done = false; !done || rebuilds < 3; ++rebuilds) {
    done = addedCount.load() == kAdded || rebuilds > 200;
    base::NotificationCenter::defaultCenter().post("recChangeBackend");
  }
  // The adder is joined first. From then on the vector it filled may be read here without a lock,
  // and the readers can be told to stop.
  adder.join();
  adding.store(false);
  for (auto& reader : readers) reader.join();

  EXPECT_EQ(bad.load(), 0);
  ASSERT_EQ(added.size(), static_cast<std::size_t>(kAdded));
  const auto onB = ratingIndexRowIds(index->getRecommendationsForMapObject(*placeB));
  for (const auto id : added) {
    EXPECT_EQ(std::count(onB.begin(), onB.end(), id), 1) << "rating " << id;
  }
  // The 2 are the seeded ratings a rebuild files for place B, the own new one and the own
  // agreement, so 42 entries in all. Any duplicate or lost row changes the sum.
  EXPECT_EQ(onB.size(), added.size() + 2);
}

// --- orvane-hub's ratings command ----------------------------------------------------------

class RatingIndexToolTest : public placestest::TownTest {
 protected:
  orvtest::ToolRun hub(const std::vector<std::string>& words, bool withMap = true) {
    return runHub(words, withMap);
  }
  static void expectLine(const orvtest::ToolRun& run, const std::string& line) {
    // The newline ties the match to the end of a line, so "ratings: 1" is not found in "ratings:
    // 10". The whole output is printed on failure.
    EXPECT_NE(run.output.find(line + "\n"), std::string::npos) << line << "\n" << run.output;
  }
};

TEST_F(RatingIndexToolTest, RatingsShowsThePlacesRatingsWithTheFeaturedOnes) {
  const auto map = installTown();
  const std::string museum = std::to_string(placeId("Stadtmuseum"));
  // The rating is made through the tool itself, so the later calls also show that it was stored
  // and is found again by a separate run.
  const auto rated = hub({"rate", museum, "1", "Worth the detour"});
  ASSERT_EQ(rated.exitStatus, 0) << rated.output;

  const auto before = hub({"ratings", museum});
  ASSERT_EQ(before.exitStatus, 0) << before.output;
  expectLine(before, "ratings: 1");
  // The first number is the rating's row, and the "-" after "hub" means that it has no Hub id yet.
  EXPECT_NE(before.output.find("  rating 1 hub - mark 1 by "), std::string::npos) << before.output;
  EXPECT_NE(before.output.find(": Worth the detour\n"), std::string::npos) << before.output;
  expectLine(before, "featured ratings: 0");

  // The city database gains featured ratings of the museum, found by the
  // place's unique id (or its catalogue id when it has none).
  const auto at = before.output.find("unique id ");
  ASSERT_NE(at, std::string::npos) << before.output;
  // 10 is the length of "unique id ". For "unique id 42" at the start of the output, the newline
  // is at 12 and 12 - 0 - 10 leaves the two characters "42".
  const std::string key = before.output.substr(at + 10, before.output.find('\n', at) - at - 10);
  const auto catalogue = before.output.find("catalogue id ");
  // A printed "-" means the place has no unique id. The catalogue id is then cut out the same way,
  // from 13 characters after its label up to the comma, and goes into the r_uniqueid column in its
  // stead.
  const std::string placeKey =
      key != "-" ? key
                 : before.output.substr(catalogue + 13,
                                        before.output.find(',', catalogue) - catalogue - 13);
  {
    // The inner block ends the connection's life before the tool runs again and opens the same
    // file.
    base::Database db;
    ASSERT_TRUE(db.open(*map->getFullDBPath(), base::OpenMode::ReadWrite));
    // These tables have fewer columns than those of cityMap(): no catalogue id, price or
    // persistState, for instance. Loading must manage with the columns given here.
    ASSERT_TRUE(db.execute(
        "CREATE TABLE user (user_id INTEGER PRIMARY KEY, user_hub_id INTEGER, u_name TEXT);"
        "CREATE TABLE recommendation (r_id INTEGER PRIMARY KEY, hub_id INTEGER, author_id "
        "INTEGER, date INTEGER, message TEXT, r_uniqueid INTEGER, rating REAL, "
        "languageDetected TEXT);"
        "INSERT INTO user (user_hub_id, u_name) VALUES (7001, 'Ana Guide');"));
    // Both rows are alike but for text and language. Since "xx" is neither English nor the
    // interface language, the count must be 1 and the text must be the English one.
    for (const char* language : {"en", "xx"}) {
      ASSERT_TRUE(db.update(
          "INSERT INTO recommendation (hub_id, author_id, date, message, r_uniqueid, rating, "
          "languageDetected) VALUES (8001, 7001, 1600000000, ?, ?, 0, ?)",
          {std::string("Featured in ") + language, std::stoll(placeKey), language}));
    }
  }
  const auto after = hub({"ratings", museum});
  ASSERT_EQ(after.exitStatus, 0) << after.output;
  expectLine(after, "ratings: 1");
  expectLine(after, "featured ratings: 1");
  // Here the row is "-" and the Hub id is present, the reverse of the user's own rating above: a
  // featured rating has no row in the Hub database.
  expectLine(after, "  rating - hub 8001 mark 0 by Ana Guide (Hub id 7001): Featured in en");

  // Three wrong uses share exit status 2: no place, a place that is not a number, and a valid
  // place without a map.
  EXPECT_EQ(hub({"ratings"}).exitStatus, 2);
  EXPECT_EQ(hub({"ratings", "x"}).exitStatus, 2);
  EXPECT_EQ(hub({"ratings", museum}, false).exitStatus, 2);
}

}  // namespace
