// The rating record on the seeded Hub store: inserts with their recipients,
// the Hub-id shortcut, agreements keyed by rating and author, failed
// statements, authors, the push lists, dates and the index entry; and
// orvane-hub's rate and unrate on the installed test town.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "hub/HubTestSupport.h"
#include "hub/ORVHubDataIndexable.h"
#include "hub/ORVHubObjectController.h"
#include "hub/ORVHubPersistController.h"
#include "hub/ORVHubUser.h"
#include "places/PlacesTestTown.h"
#include "platform/base/Database.h"
#include "ratings/ORVDirectUserList.h"
#include "ratings/ORVHubRatingRecord.h"
#include "ratings/ORVHubRecommendationList.h"
#include "ratings/RatingStoreSeed.h"
#include "support/ProgramRun.h"
#include "userdata/ORVUserSingleton.h"

namespace {

class RatingRecordTest : public hubtest::HubTest {
 protected:
  void SetUp() override {
    HubTest::SetUp();
    ORVUserSingleton::resetSharedInstanceForTesting();
    self_ = ORVHubObjectController::sharedInstance()->activeUser();
    ASSERT_TRUE(self_);
    store()->inDatabase([&](base::Database& db) { seed_ = ratingtest::seedRatingStore(db); });
    ASSERT_EQ(self_->id(), seed_.self);
  }
  void TearDown() override {
    ORVUserSingleton::resetSharedInstanceForTesting();
    HubTest::TearDown();
  }

  static std::shared_ptr<ORVHubPersistController> store() {
    return ORVHubPersistController::sharedInstance();
  }

  // The stored rating of that local id, loaded as the query engines load one.
  static std::shared_ptr<ORVHubRatingRecord> load(std::int64_t id) {
    std::shared_ptr<ORVHubRatingRecord> rating;
    store()->inDatabase([&](base::Database& db) {
      auto rows = db.query("select * from Recommendation where r_id=?", {id});
      if (rows.next()) rating = ORVHubRatingRecord::initRecommendationWithResultSet(rows);
    });
    EXPECT_TRUE(rating) << "no rating " << id;
    return rating;
  }

  // The record's write as the persistence controller runs it; its result.
  static int write(ORVHubRatingRecord& rating, bool deleteMode, int lastDBCommand = 0) {
    int result = -1;
    store()->inDatabase([&](base::Database& db) {
      result = rating.persistDeleteModeLastDBCommand(db, deleteMode, lastDBCommand);
    });
    return result;
  }

  static std::int64_t count(const std::string& sql, const base::SqlArgs& args = {}) {
    std::int64_t n = -1;
    store()->inDatabase([&](base::Database& db) { n = db.queryInt64(sql, args).value_or(-1); });
    return n;
  }

  static void exec(const std::string& sql, const base::SqlArgs& args = {}) {
    store()->inDatabase([&](base::Database& db) { ASSERT_TRUE(db.update(sql, args)) << sql; });
  }

  // Every column of the rating's row but those named, as "name=value;".
  static std::string rowText(std::int64_t id, const std::vector<std::string>& except = {}) {
    std::string text;
    store()->inDatabase([&](base::Database& db) {
      auto rows = db.query("select * from Recommendation where r_id=?", {id});
      if (!rows.next()) return;
      for (int i = 0; i < rows.columnCount(); ++i) {
        const std::string name = rows.columnName(i);
        if (std::find(except.begin(), except.end(), name) != except.end()) continue;
        text += name + "=" + rows.getText(i).value_or("NULL") + ";";
      }
    });
    return text;
  }

  // A new own rating of place A, not yet written.
  std::shared_ptr<ORVHubRatingRecord> ownRatingOfA() const {
    auto rating = ORVHubRatingRecord::initPrivate();
    rating->setAuthor(self_);
    rating->setAuthorID(seed_.self);
    rating->setMessage("Port wine cellars across the river");
    rating->setRating(ORVHubRatingRecord::kMarkLike);
    rating->setDateNumber(1700000123.5);
    rating->setOrvane_id(seed_.placeAOrvane);
    rating->setUniqueId(seed_.placeAUnique);
    rating->setMapObjId(seed_.placeA);
    rating->setLanguageDetected("en");
    rating->setStateWithoutWrite(ORVHubRecord::kStateNew);
    return rating;
  }

  std::shared_ptr<ORVHubUser> self_;
  ratingtest::RatingStoreSeed seed_;
};

TEST_F(RatingRecordTest, AnInsertLearnsItsIdAndWritesEachRecipientOnce) {
  auto rating = ownRatingOfA();
  rating->setDirectEmails(std::vector<std::string>{"ana@example.org", "rui@example.org"});
  EXPECT_EQ(write(*rating, false), ORVHubModelPersistence::kPersistInserted);
  ASSERT_TRUE(rating->id());
  EXPECT_EQ(*rating->id(), count("select max(r_id) from Recommendation"));
  EXPECT_TRUE(rating->lastUpdated());
  EXPECT_EQ(count("select count(*) from DirectUser where rec_id=?", {*rating->id()}), 2);
  EXPECT_EQ(count("select directRecommendation from Recommendation where r_id=?", {*rating->id()}),
            1);

  // The same recipient again writes nothing.
  ORVHubDirectUserEmail again;
  again.directEmail = "ana@example.org";
  store()->inDatabase([&](base::Database& db) {
    EXPECT_EQ(ORVDirectUserList::persistRecipient(db, *rating->id(), again),
              ORVDirectUserList::RecipientWrite::AlreadyStored);
  });
  EXPECT_EQ(count("select count(*) from DirectUser where rec_id=?", {*rating->id()}), 2);

  // Read back: every recipient row, and the place's unique id kept.
  const auto loaded = load(*rating->id());
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->directToEmails(),
            (std::vector<std::string>{"ana@example.org", "rui@example.org"}));
  EXPECT_EQ(loaded->uniqueId(), seed_.placeAUnique);
  EXPECT_EQ(loaded->message(), "Port wine cellars across the river");
  EXPECT_EQ(loaded->rating(), ORVHubRatingRecord::kMarkLike);
  EXPECT_EQ(loaded->date(), 1700000123);
  EXPECT_EQ(loaded->currentState(), ORVHubRecord::kStateNew);
  EXPECT_EQ(loaded->description(),
            std::to_string(*rating->id()) + ", Port wine cellars across the river 1");
  // A rating without recipient rows has no addresses.
  EXPECT_EQ(load(seed_.ownA)->directToEmails(), std::nullopt);
}

TEST_F(RatingRecordTest, TheHubIdShortcutChangesOnlyTheHubId) {
  const std::string before = rowText(seed_.ownNewB, {"hub_id"});
  const auto ack = ORVHubRatingRecord::initWithHubAndLocalID(7777, seed_.ownNewB);
  EXPECT_EQ(write(*ack, true), ORVHubModelPersistence::kPersistHubIdOnly);
  EXPECT_EQ(rowText(seed_.ownNewB, {"hub_id"}), before);
  EXPECT_EQ(count("select hub_id from Recommendation where r_id=?", {seed_.ownNewB}), 7777);
  // A second acknowledgement in the same pass takes the shortcut too.
  const auto next = ORVHubRatingRecord::initWithHubAndLocalID(7778, seed_.ownNewB);
  EXPECT_EQ(write(*next, true, ORVHubModelPersistence::kPersistHubIdOnly),
            ORVHubModelPersistence::kPersistHubIdOnly);
  EXPECT_EQ(rowText(seed_.ownNewB, {"hub_id"}), before);
}

TEST_F(RatingRecordTest, AgreementsKeepOneRowPerRatingAndAuthor) {
  const auto followedA = load(seed_.followedA);
  ASSERT_TRUE(followedA);
  const auto pair = [&] {
    return count("select count(*) from Recommendation where recommendationID=? and author_id=?",
                 {seed_.followedAHub, seed_.self});
  };
  const auto first = ORVHubRatingRecord::initAgreeRecommendation(*followedA);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->recommendationID(), seed_.followedAHub);
  EXPECT_EQ(first->mapObjId(), seed_.placeA);
  EXPECT_EQ(first->rating(), ORVHubRatingRecord::kMarkHeart);
  EXPECT_FALSE(first->message());
  EXPECT_EQ(write(*first, false), ORVHubModelPersistence::kPersistInserted);
  const auto second = ORVHubRatingRecord::initAgreeRecommendation(*followedA);
  EXPECT_EQ(write(*second, false), ORVHubModelPersistence::kPersistUpdated);
  EXPECT_EQ(pair(), 1);

  // Revoking updates the same row to state 2.
  const auto revoked = ORVHubRatingRecord::initUnAgreeRecommendation(*followedA);
  ASSERT_TRUE(revoked);
  EXPECT_EQ(revoked->currentState(), ORVHubRecord::kStateDeleted);
  EXPECT_EQ(write(*revoked, false), ORVHubModelPersistence::kPersistUpdated);
  EXPECT_EQ(pair(), 1);
  EXPECT_EQ(count("select persistState from Recommendation where recommendationID=? and "
                  "author_id=?",
                  {seed_.followedAHub, seed_.self}),
            ORVHubRecord::kStateDeleted);

  // Agreeing with an agreement points at the rating that one agrees with.
  const auto agreement = load(seed_.followedAgreesOwnA);
  const auto chained = ORVHubRatingRecord::initAgreeRecommendation(*agreement);
  ASSERT_TRUE(chained);
  EXPECT_EQ(chained->recommendationID(), seed_.ownAHub);

  // A rating not on the Hub yet cannot be agreed with.
  EXPECT_FALSE(ORVHubRatingRecord::initAgreeRecommendation(*load(seed_.ownNewB)));

  // An agreement finds the rating it agrees with; a rating is no agreement.
  const auto own = load(seed_.ownAgreesFollowedB);
  EXPECT_TRUE(own->agreedRecommendation());
  ASSERT_TRUE(own->agreedToRating());
  EXPECT_EQ(own->agreedToRating()->id(), seed_.followedB);
  EXPECT_EQ(own->agreedToRecommendation()->message(), "Best view of Porto");
  EXPECT_FALSE(followedA->agreedRecommendation());
  EXPECT_FALSE(followedA->agreedToRating());
}

// The Hub's agreement by a user this device does not know is stored without
// author: applied again it updates that row, and the Hub's deletion removes it.
TEST_F(RatingRecordTest, AnAgreementWithoutAuthorIsFoundAgain) {
  const auto fromHub = [&](std::int32_t state) {
    auto agreement = ORVHubRatingRecord::initPrivate();
    agreement->setHubID(5001);
    agreement->setRecommendationID(seed_.followedAHub);
    agreement->setMapObjId(seed_.placeA);
    agreement->setDateNumber(1700000500);
    agreement->setStateWithoutWrite(state);
    return agreement;
  };
  const auto rows = [&] {
    return count(
        "select count(*) from Recommendation where recommendationID=? and author_id is null",
        {seed_.followedAHub});
  };
  EXPECT_EQ(write(*fromHub(ORVHubRecord::kStateInSync), true),
            ORVHubModelPersistence::kPersistInserted);
  EXPECT_EQ(write(*fromHub(ORVHubRecord::kStateInSync), true),
            ORVHubModelPersistence::kPersistUpdated);
  EXPECT_EQ(rows(), 1);
  EXPECT_EQ(write(*fromHub(ORVHubRecord::kStateDeleted), true),
            ORVHubModelPersistence::kPersistDeleted);
  EXPECT_EQ(rows(), 0);
}

// Whichever statement fails, the write reports 0.
TEST_F(RatingRecordTest, AFailedStatementGivesZero) {
  struct Case {
    const char* name;
    const char* trigger;
    std::function<std::shared_ptr<ORVHubRatingRecord>()> make;
    bool deleteMode;
  };
  const std::vector<Case> cases = {
      {"insert", "before insert on Recommendation", [&] { return ownRatingOfA(); }, false},
      {"update", "before update on Recommendation",
       [&] {
         auto rating = load(seed_.ownA);
         rating->setMessage("changed");
         return rating;
       },
       false},
      {"deletion from the Hub", "before delete on Recommendation",
       [&] {
         auto rating = load(seed_.followedA);
         rating->setStateWithoutWrite(ORVHubRecord::kStateDeleted);
         return rating;
       },
       true},
      {"Hub id", "before update on Recommendation",
       [&] { return ORVHubRatingRecord::initWithHubAndLocalID(8888, seed_.ownNewB); }, true},
      {"recipient", "before insert on DirectUser",
       [&] {
         auto rating = ownRatingOfA();
         rating->setDirectEmails(std::vector<std::string>{"ana@example.org"});
         return rating;
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto rating = c.make();
    exec(std::string("create trigger recordtest_refuse ") + c.trigger +
         " begin select raise(abort, 'refused'); end");
    EXPECT_EQ(write(*rating, c.deleteMode), ORVHubModelPersistence::kPersistFailed);
    exec("drop trigger recordtest_refuse");
  }
}

// Only a stored user row names an author; a row without author has none,
// so another user's rating never reads as the active user's.
TEST_F(RatingRecordTest, AuthorsComeFromTheirRowsOnly) {
  const auto noAuthor = load(seed_.noAuthorC);
  EXPECT_FALSE(noAuthor->authorID());
  EXPECT_FALSE(noAuthor->hubAuthor());
  EXPECT_FALSE(noAuthor->author());
  EXPECT_FALSE(noAuthor->listAuthor());

  const auto followed = load(seed_.followedA)->hubAuthor();
  ASSERT_TRUE(followed);
  EXPECT_EQ(followed->name(), "Fiona Followed");
  EXPECT_FALSE(followed->mainUser());
  const auto own = load(seed_.ownA)->hubAuthor();
  ASSERT_TRUE(own);
  EXPECT_TRUE(own->mainUser());

  // The caller's author names a row without one.
  store()->inDatabase([&](base::Database& db) {
    auto rows = db.query("select * from Recommendation where r_id=?", {seed_.noAuthorC});
    ASSERT_TRUE(rows.next());
    const auto named = ORVHubRatingRecord::recommendationWithResultSetAuthor(rows, self_);
    EXPECT_EQ(named->author(), self_);
  });
  // An author id without a row names nobody.
  auto stranger = load(seed_.followedB);
  stranger->setAuthorID(987654);
  EXPECT_FALSE(stranger->hubAuthor());
}

TEST_F(RatingRecordTest, PushListsCarryThePlacesHubIdAndTheRecipients) {
  // An own rating whose place is not cached is not pushed.
  exec(
      "insert into Recommendation (mapobj_id, author_id, date, rating, persistState, "
      "lastUpdated) values (99, ?, 1700000000, 1, 1, 1700000000)",
      {seed_.self});
  exec(
      "insert into DirectUser (directUserID, directEmail, rec_id) values (NULL, "
      "'ana@example.org', ?), (200, NULL, ?), (300, NULL, ?)",
      {seed_.ownNewB, seed_.ownNewB, seed_.ownA});

  ORVHubRecommendationList ratings;
  ORVDirectUserList recipients;
  store()->inDatabase([&](base::Database& db) {
    ratings.refresh(db);
    recipients.refresh(db);
  });
  std::map<std::int64_t, std::shared_ptr<ORVHubRatingRecord>> byId;
  for (const auto& rating : ratings.ratings()) byId[*rating->id()] = rating;
  EXPECT_EQ(ratings.result().size(), 3u);
  ASSERT_EQ(byId.size(), 3u);
  ASSERT_TRUE(byId.count(seed_.ownNewB));
  ASSERT_TRUE(byId.count(seed_.ownDeletedB));
  ASSERT_TRUE(byId.count(seed_.ownAgreesFollowedB));
  EXPECT_EQ(byId[seed_.ownNewB]->mapObjId(), seed_.placeBHub);
  EXPECT_EQ(byId[seed_.ownDeletedB]->mapObjId(), seed_.placeBHub);
  EXPECT_EQ(byId[seed_.ownDeletedB]->currentState(), ORVHubRecord::kStateDeleted);
  EXPECT_EQ(byId[seed_.ownAgreesFollowedB]->mapObjId(), 0);

  const auto sync = byId[seed_.ownNewB]->syncRating();
  EXPECT_EQ(sync.id, seed_.ownNewB);
  EXPECT_EQ(sync.currentState, ORVHubRecord::kStateNew);
  EXPECT_EQ(sync.mapObjId, seed_.placeBHub);
  EXPECT_EQ(sync.rating, 1);
  EXPECT_EQ(sync.message, "Climb it early");
  EXPECT_EQ(sync.dateNumber, 1700000000);

  // Recipients of ratings to push only; a NULL user id reads as 0.
  ASSERT_EQ(recipients.result().size(), 1u);
  const auto& ofB = recipients.result().at(seed_.ownNewB);
  ASSERT_EQ(ofB.size(), 2u);
  const auto email = std::find_if(ofB.begin(), ofB.end(), [](const ORVHubDirectUserEmail& r) {
    return r.directEmail.has_value();
  });
  ASSERT_NE(email, ofB.end());
  EXPECT_EQ(email->directEmail, "ana@example.org");
  EXPECT_EQ(email->directUserID, 0);
}

// Dates past 2038 read back whole and are written back unchanged.
TEST_F(RatingRecordTest, DatesReadAtFullWidth) {
  constexpr std::int64_t k2100 = 4102444800;
  exec("update Recommendation set date=? where r_id=?", {k2100, seed_.ownA});
  const auto rating = load(seed_.ownA);
  EXPECT_EQ(rating->date(), k2100);
  const std::string before = rowText(seed_.ownA, {"lastUpdated"});
  EXPECT_EQ(write(*rating, false), ORVHubModelPersistence::kPersistUpdated);
  EXPECT_EQ(rowText(seed_.ownA, {"lastUpdated"}), before);
  EXPECT_EQ(count("select date from Recommendation where r_id=?", {seed_.ownA}), k2100);
}

TEST_F(RatingRecordTest, TheIndexEntryNamesThePlace) {
  const auto rating = load(seed_.followedA);
  const auto entry = std::dynamic_pointer_cast<ORVHubDataIndexable>(rating->getIndexable());
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->type(), ORVHubDataIndexable::kTypeRating);
  EXPECT_EQ(entry->getUID(), "r" + std::to_string(seed_.placeA));
  EXPECT_EQ(entry->mapobjectID(), seed_.placeAOrvane);
  EXPECT_EQ(entry->userRating(), 1);
  EXPECT_EQ(entry->userMessage(), "Book the tour ahead");
  // A rating of a place without local id has no entry.
  EXPECT_FALSE(load(seed_.noAuthorC)->getIndexable());
}

// The record side of the apply: the place found by its Hub id, the author's
// Hub id turned into the local id (none for a user the device does not know).
TEST_F(RatingRecordTest, ARatingFromTheHubFindsItsPlaceAndAuthor) {
  const auto rating = ORVHubRatingRecord::initRecommendationWithHubMabObj(
      seed_.placeAHub, seed_.followedHub, "Gilded hall", 0, 1700000900, 12);
  EXPECT_EQ(rating->currentState(), ORVHubRecord::kStateInSync);
  EXPECT_EQ(rating->mapObjId(), seed_.placeA);
  EXPECT_EQ(rating->orvane_id(), seed_.placeAOrvane);
  EXPECT_TRUE(rating->entry());
  EXPECT_EQ(rating->price(), 12);
  rating->changeHubIDToLocalID();
  EXPECT_EQ(rating->authorID(), seed_.followed);

  const auto unknown = ORVHubRatingRecord::initRecommendationWithHubMabObj(
      424242, 999999, std::nullopt, 2, 1700000900, std::nullopt);
  EXPECT_FALSE(unknown->mapObjId());
  EXPECT_FALSE(unknown->orvane_id());
  EXPECT_FALSE(unknown->entry());
  unknown->changeHubIDToLocalID();
  EXPECT_FALSE(unknown->authorID());
}

// orvane-hub's rating commands on the installed test town.
class RatingRecordToolTest : public placestest::TownTest {
 protected:
  orvtest::ToolRun hub(const std::vector<std::string>& words, bool withMap = true) {
    return runHub(words, withMap);
  }
  static void expectLine(const orvtest::ToolRun& run, const std::string& line) {
    EXPECT_NE(run.output.find(line + "\n"), std::string::npos) << line << "\n" << run.output;
  }
};

TEST_F(RatingRecordToolTest, RateThenUnrate) {
  installTown();
  const std::string museum = std::to_string(placeId("Stadtmuseum"));
  const auto rated = hub({"rate", museum, "1", "Worth the detour"});
  ASSERT_EQ(rated.exitStatus, 0) << rated.output;
  expectLine(rated, "MapObject 1: Stadtmuseum, state 1, Hub id -");
  EXPECT_NE(rated.output.find("Recommendation 1: place 1, catalogue id "), std::string::npos)
      << rated.output;
  EXPECT_NE(rated.output.find("message \"Worth the detour\""), std::string::npos) << rated.output;
  EXPECT_NE(rated.output.find("state 1, Hub id -\n"), std::string::npos) << rated.output;

  const auto unrated = hub({"unrate", "1"}, false);
  ASSERT_EQ(unrated.exitStatus, 0) << unrated.output;
  EXPECT_NE(unrated.output.find("message \"Worth the detour\", language "), std::string::npos)
      << unrated.output;
  EXPECT_NE(unrated.output.find("state 2, Hub id -\n"), std::string::npos) << unrated.output;

  // Wrong marks and ids, and a rating that is not there.
  EXPECT_EQ(hub({"rate", museum, "4"}).exitStatus, 2);
  EXPECT_EQ(hub({"rate", "x", "1"}).exitStatus, 2);
  EXPECT_EQ(hub({"unrate", "x"}, false).exitStatus, 2);
  EXPECT_EQ(hub({"unrate", "99"}, false).exitStatus, 1);
}

}  // namespace
