// Hub notification records: writing by local id and by Hub id, loading by
// either and the unchanged record when no row is found, the setters that mark
// a record changed, the expiry a promotion of an older database gets, the
// funnel steps, and the facade's list read back from the rows.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "hub/HubFacadeFakes.h"
#include "hub/ORVHubNotification.h"
#include "hub/ORVHubNotificationFunnelStep.h"
#include "hub/ORVHubObjectController.h"
#include "hub/ORVHubPersistController.h"
#include "hub/ORVHubUser.h"
#include "platform/base/Database.h"
#include "platform/base/Files.h"

namespace {

// Checks notification records by writing them with the record's own write call and then comparing
// the raw SQL row, or a second record loaded from it. The fixture supplies one fully set
// promotion, a write that returns its result, and two queries that flatten rows into a single
// string, so a wrong column shows up as a text difference. State numbers run through the tests: 1
// is a new record, 3 one with a change mark, and 0 one that later comes to have nothing pending.
// The later tests cover funnel steps, which go to their own table, and the upgrade of an older
// database file.
class HubNotificationRecordTest : public hubtest::FacadeTest {
 protected:
  // A promotion with every field set, not stored.
  static std::shared_ptr<ORVHubNotification> promotion(std::int64_t hubId) {
    auto n = ORVHubNotification::init();
    n->setPersisted(true);
    n->setHubID(hubId);
    n->setType(ORVHubNotification::kPromotion);
    n->setStatus(0);
    n->setMessage("Porto guide half price");
    n->setMapObjId(9001);
    n->setTextId(12);
    n->setCreated(1700000000);
    n->setRecommendationId(33);
    n->setPictureURL("https://hub.example/p.png");
    n->setBtnCancelText("Later");
    n->setBtnOKText("Open");
    n->setBtnOKURL("https://hub.example/offer");
    // The explicit length makes this four raw bytes, 89 50 4E 47, which the row query shows as
    // 89504E47.
    n->setPicture(std::string("\x89PNG", 4));
    n->setUserId(2);
    n->setExpiresOn(4102444800);
    // Under the loading mark the tracked setters change the state but mark
    // nothing and write nothing; back to a new record.
    n->setCurrentState(1);
    n->setPersisted(false);
    return n;
  }
  // The write's own result, inside the Hub queue.
  int persist(ORVHubNotification& n) {
    int result = -1;
    // The result leaves the lambda through a captured local, so this relies on inDatabase having
    // finished the lambda when it returns.
    hub_->inDatabase(
        [&](base::Database& db) { result = n.persistDeleteModeLastDBCommand(db, true, 0); });
    return result;
  }
  // Every column of the row of that Hub id, "|"-joined (NULL as "n").
  std::string row(std::int64_t hubId) {
    // In SQL, joining text with NULL gives NULL, so one unguarded empty column would wipe out the
    // whole string. The picture needs a case instead of ifnull because hex(NULL) gives an empty
    // string, which would look like an empty blob.
    return text(
        "select ifnull(notif_type,'n')||'|'||notif_status||'|'||notif_message||'|'||"
        "ifnull(notif_mapobj_id,'n')||'|'||ifnull(notif_text_id,'n')||'|'||notif_created||'|'||"
        "ifnull(notif_recommendationId,'n')||'|'||ifnull(notif_pictureURL,'n')||'|'||"
        "ifnull(notif_Btn1Text,'n')||'|'||ifnull(notif_Btn2Text,'n')||'|'||ifnull(notif_Btn2URL,'n'"
        ")"
        "||'|'||ifnull(notif_userId,'n')||'|'||case when picture is null then 'n' else "
        "hex(picture) end||'|'||notif_persistState||"
        "'|'||ifnull(notif_expires,'n') from Notification where notif_hub_id=" +
        std::to_string(hubId));
  }
  // "hub id/step/state" of every step row in order, NULL ids as "n".
  std::string steps() {
    // The inner select fixes the order by rowid, the order of insertion, before the rows are
    // joined. A read step of Hub id 71 in state 1 comes out as "71/7/1".
    return text(
        "select group_concat(ifnull(notifstep_id,'n')||'/'||notifstep_step_id||'/'||"
        "notifstep_persistState, ' ') from (select * from Notification_step order by rowid)");
  }
};

TEST_F(HubNotificationRecordTest, PersistInsertsAllColumnsThenUpdatesByLocalIdOrElseByHubId) {
  const auto n = promotion(71);
  EXPECT_EQ(n->currentState(), 1) << "a new record";
  ASSERT_EQ(persist(*n), ORVHubNotification::kPersistInserted);
  ASSERT_TRUE(n->id());
  // The order of the row query tells which column holds what: the cancel text is in
  // notif_Btn1Text, the OK text in notif_Btn2Text and the OK address in notif_Btn2URL. The 1
  // before the expiry is the stored state.
  EXPECT_EQ(row(71),
            "7|0|Porto guide half price|9001|12|1700000000|33|https://hub.example/p.png|Later|Open|"
            "https://hub.example/offer|2|89504E47|1|4102444800");

  // By local id: even the Hub id can change.
  n->setHubID(72);
  n->setMessage("changed");
  ASSERT_EQ(persist(*n), ORVHubNotification::kPersistUpdated);
  // Still one row: the local id found the row stored as 71 and its Hub id became 72, where a match
  // by Hub id would have found nothing to update.
  EXPECT_EQ(count("select count(*) from Notification"), 1);
  EXPECT_EQ(text("select notif_message from Notification where notif_hub_id=72"), "changed");

  // Without a local id, by Hub id; nones are written as NULL.
  auto other = ORVHubNotification::init();
  other->setHubID(72);
  other->setType(1);
  other->setMessage("Rui follows you");
  other->setCreated(5);
  ASSERT_EQ(persist(*other), ORVHubNotification::kPersistUpdated);
  EXPECT_FALSE(other->id()) << "an update does not learn the local id";
  EXPECT_EQ(count("select count(*) from Notification"), 1);
  // An update writes the whole row, not just the fields that were set: the button texts, picture,
  // user and expiry of the promotion are gone. The map object, text and recommendation ids are
  // plain numbers, so unset they are written as 0, not NULL.
  EXPECT_EQ(row(72), "1|0|Rui follows you|0|0|5|0|n|n|n|n|n|n|1|n");
  // The local id survives, so the row was updated in place and not deleted and inserted again.
  EXPECT_EQ(count("select notif_id from Notification"), *n->id());

  // A record without a Hub id cannot be stored: the write fails.
  auto broken = ORVHubNotification::init();
  EXPECT_EQ(persist(*broken), ORVHubNotification::kPersistFailed);
  EXPECT_EQ(count("select count(*) from Notification"), 1);
}

TEST_F(HubNotificationRecordTest, RefreshLoadsByEitherIdAndLeavesTheRecordWhenNoRowIsFound) {
  const auto stored = promotion(71);
  ASSERT_EQ(persist(*stored), ORVHubNotification::kPersistInserted);
  // Leaves out the nullable columns and the state, to see what a load makes of NULL.
  ASSERT_TRUE(
      run("insert into Notification (notif_hub_id, notif_type, notif_status, "
          "notif_message, notif_created) values (80, 1, 1, 'nulls', 3)"));

  // Shared by both loads, so that it makes no difference which id found the row.
  const auto check = [&](ORVHubNotification& n) {
    EXPECT_EQ(n.id(), stored->id());
    EXPECT_EQ(n.hubID(), 71);
    EXPECT_EQ(n.type(), 7);
    EXPECT_EQ(n.message(), "Porto guide half price");
    EXPECT_EQ(n.mapObjId(), 9001);
    EXPECT_EQ(n.textId(), 12);
    EXPECT_EQ(n.created(), 1700000000);
    EXPECT_EQ(n.recommendationId(), 33);
    EXPECT_EQ(n.pictureURL(), "https://hub.example/p.png");
    EXPECT_EQ(n.btnCancelText(), "Later");
    EXPECT_EQ(n.btnOKText(), "Open");
    EXPECT_EQ(n.btnOKURL(), "https://hub.example/offer");
    EXPECT_EQ(n.userId(), 2);
    EXPECT_EQ(n.expiresOn(), 4102444800);
    EXPECT_FALSE(n.picture()) << "the picture column is not read back";
    EXPECT_FALSE(n.read());
    // A tracked setter called outside the loading mark would have turned this 1 into 3.
    EXPECT_EQ(n.currentState(), 1) << "the row's state, without a change mark";
  };
  auto byLocal = ORVHubNotification::init();
  byLocal->setId(stored->id());
  hub_->refresh(*byLocal);
  check(*byLocal);
  auto byHub = ORVHubNotification::init();
  // Unlike an update by Hub id, a load by Hub id does learn the local id, which the check compares
  // with the stored record's.
  byHub->setHubID(71);
  hub_->refresh(*byHub);
  check(*byHub);

  // NULL columns: no user to load (not a user of local id 0), no expiry.
  auto nulls = ORVHubNotification::init();
  nulls->setHubID(80);
  hub_->refresh(*nulls);
  EXPECT_TRUE(nulls->id());
  EXPECT_TRUE(nulls->read());
  EXPECT_FALSE(nulls->userId());
  EXPECT_FALSE(nulls->user());
  EXPECT_FALSE(nulls->expiresOn());
  EXPECT_FALSE(nulls->pictureURL());
  // A plain number has no none, so a NULL column and a stored 0 look the same after loading.
  EXPECT_EQ(nulls->mapObjId(), 0);

  // No row: the record keeps its values and has no local id; no ids: nothing.
  for (const std::optional<std::int64_t> hubId :
       {std::optional<std::int64_t>(999), std::optional<std::int64_t>()}) {
    auto missing = ORVHubNotification::init();
    missing->setPersisted(true);
    missing->setHubID(hubId);
    missing->setType(10);
    missing->setMessage("kept");
    missing->setPersisted(false);
    EXPECT_EQ(missing->currentState(), 1);
    hub_->refresh(*missing);
    EXPECT_FALSE(missing->id());
    EXPECT_EQ(missing->type(), 10);
    EXPECT_EQ(missing->message(), "kept");
    EXPECT_EQ(missing->hubID(), hubId);
  }
}

TEST_F(HubNotificationRecordTest, TrackedSettersMarkTheRecordChangedOnlyOnAChange) {
  struct Case {
    const char* name;
    std::function<void(ORVHubNotification&, const nlohmann::json&)> set;
    nlohmann::json value;
    std::function<bool(const ORVHubNotification&)> isNone;
  };
  // The setters take either text or a number. These two helpers wrap a setter so that it takes
  // JSON, with null becoming none, and one table can drive both kinds.
  const auto byText = [](auto setter) {
    return [setter](ORVHubNotification& n, const nlohmann::json& v) {
      (n.*setter)(ORVHubObject::cStr(v));
    };
  };
  const auto byNumber = [](auto setter) {
    return [setter](ORVHubNotification& n, const nlohmann::json& v) {
      (n.*setter)(ORVHubObject::cNumber(v));
    };
  };
  const std::vector<Case> cases = {
      {"pictureURL", byText(&ORVHubNotification::setPictureURL), "https://p",
       [](const ORVHubNotification& n) { return !n.pictureURL(); }},
      {"btnCancelText", byText(&ORVHubNotification::setBtnCancelText), "Later",
       [](const ORVHubNotification& n) { return !n.btnCancelText(); }},
      {"btnOKText", byText(&ORVHubNotification::setBtnOKText), "Open",
       [](const ORVHubNotification& n) { return !n.btnOKText(); }},
      {"btnOKURL", byText(&ORVHubNotification::setBtnOKURL), "https://o",
       [](const ORVHubNotification& n) { return !n.btnOKURL(); }},
      {"userId", byNumber(&ORVHubNotification::setUserId), 4,
       [](const ORVHubNotification& n) { return !n.userId(); }},
      {"expiresOn", byNumber(&ORVHubNotification::setExpiresOn), 1800000000,
       [](const ORVHubNotification& n) { return !n.expiresOn(); }},
  };
  for (const auto& c : cases) {
    // A fresh record for each case, so that a mark left by one setter cannot hide a missing mark
    // of the next.
    auto n = ORVHubNotification::init();
    // JSON null gives none, the value it had: no change.
    c.set(*n, nlohmann::json());
    EXPECT_TRUE(c.isNone(*n)) << c.name;
    EXPECT_EQ(n->currentState(), 1) << c.name;
    c.set(*n, c.value);
    EXPECT_FALSE(c.isNone(*n)) << c.name;
    // A change takes the state from 1 to 3; further down it also takes it from 0 to 3.
    EXPECT_EQ(n->currentState(), 3) << c.name;
    // The same value again changes nothing; null clears it, a change.
    n->setPersisted(true);
    // Puts the record in state 0 under the loading mark, so that a 3 seen afterwards can come only
    // from the setter calls below.
    n->setCurrentState(0);
    n->setPersisted(false);
    c.set(*n, c.value);
    EXPECT_EQ(n->currentState(), 0) << c.name;
    c.set(*n, nlohmann::json());
    EXPECT_TRUE(c.isNone(*n)) << c.name;
    EXPECT_EQ(n->currentState(), 3) << c.name;
    // The change marks can leave a delayed write pending. It is cancelled so that it does not run
    // during later cases; the record has no Hub id and could not be stored anyway.
    n->cancelDelayedPersist();
  }
  // The other setters only store their value.
  auto plain = ORVHubNotification::init();
  plain->setType(7);
  plain->setStatus(1);
  plain->setMessage("m");
  plain->setMapObjId(1);
  plain->setTextId(1);
  plain->setCreated(1);
  plain->setRecommendationId(1);
  plain->setPicture("bytes");
  // These setters ran without the loading mark and the state is still 1, so whoever changes such a
  // field must see to storing the record.
  EXPECT_EQ(plain->currentState(), 1);
  EXPECT_TRUE(plain->read());
}

// The test lays down the database file itself, so nothing may open the store before the facade
// call does.
class HubNotificationMigrationTest : public hubtest::HubTest {};

TEST_F(HubNotificationMigrationTest, APromotionOfAnOlderDatabaseGetsTheFixedExpiry) {
  // SQLite creates a missing database file but not its directories.
  ASSERT_TRUE(base::files::createDirectories(documentsDirectory()));
  {
    // Every column but notif_expires.
    base::Database old;
    // This connection lives only to the end of the block, so it is gone before the facade opens
    // the same file.
    ASSERT_TRUE(old.open(hubDatabasePath()));
    ASSERT_TRUE(old.execute(
        "CREATE TABLE \"Notification\" (\"notif_id\" INTEGER PRIMARY KEY AUTOINCREMENT, "
        "\"notif_hub_id\" INTEGER NOT NULL, \"notif_type\" INTEGER NOT NULL, \"notif_status\" "
        "INTEGER NOT NULL, \"notif_message\" TEXT NOT NULL, \"notif_mapobj_id\" INTEGER, "
        "\"notif_text_id\" INTEGER, \"notif_created\" INTEGER NOT NULL, "
        "\"notif_recommendationId\" INTEGER, \"notif_pictureURL\" TEXT, \"notif_Btn1Text\" Text, "
        "\"notif_Btn2Text\" Text, \"notif_Btn2URL\" Text, \"notif_userId\" INTEGER, \"picture\" "
        "BLOB, \"notif_persistState\" INTEGER NOT NULL Default 0);"
        "insert into Notification (notif_hub_id, notif_type, notif_status, notif_message, "
        "notif_created) values (100, 7, 0, 'Free map today', 1), (101, 3, 0, 'New follower', 2);"));
  }
  const auto list = ORVHubObjectController::notifications();
  ASSERT_EQ(list.size(), 2u);
  // The later notification comes first: 101, created at 2, is at index 0 and 100, created at 1, at
  // index 1.
  EXPECT_EQ(list[1]->hubID(), 100);
  // Both old rows lack an expiry, but just the one of type 7, a promotion, is given this value.
  // The follower row of type 3 keeps none.
  EXPECT_EQ(list[1]->expiresOn(), 1737469774);
  EXPECT_EQ(list[0]->hubID(), 101);
  EXPECT_FALSE(list[0]->expiresOn());
}

TEST_F(HubNotificationRecordTest, EachStepOperationWritesOneRowAtOnce) {
  const auto n = promotion(71);
  struct Case {
    void (ORVHubNotification::*operation)();
    std::int32_t step;
  };
  for (const Case& c :
       {Case{&ORVHubNotification::logOpenBySwipeInMessageCenter, 3},
        Case{&ORVHubNotification::logShownOnDeviceAfterSwipeInMessageCenter, 4},
        Case{&ORVHubNotification::logShownOnDeviceWhenTappingInNotifcationsInApp, 5},
        Case{&ORVHubNotification::logRead, 7}, Case{&ORVHubNotification::logTappedButton1, 8},
        Case{&ORVHubNotification::logTappedButton2, 9},
        Case{&ORVHubNotification::logShownAfterSync, 10}}) {
    ((*n).*c.operation)();
    // Here count returns the value the query selects, the step id of the newest row, not a number
    // of rows. It is read straight after the call with no wait, so a delayed write would fail
    // here.
    EXPECT_EQ(count("select notifstep_step_id from Notification_step order by rowid desc limit 1"),
              c.step);
  }
  // Steps carry the Hub id, 71. The notification was not stored and so has no local id they could
  // use.
  EXPECT_EQ(steps(), "71/3/1 71/4/1 71/5/1 71/7/1 71/8/1 71/9/1 71/10/1");
  EXPECT_EQ(count("select count(*) from Notification"), 0) << "steps do not store the notification";
}

TEST_F(HubNotificationRecordTest,
       TheTrayOpenStepHasNoNotificationAndMarkingReadTwiceWritesTwoSteps) {
  // This step belongs to no single notification, so its row has a NULL id, shown as "n".
  ORVHubPersistController::sharedInstance()->persist(
      *ORVHubNotificationFunnelStep::initNotificationTrayOpen());
  const auto n = promotion(71);
  n->markAsRed();
  n->markAsRed();
  EXPECT_TRUE(n->read());
  EXPECT_EQ(n->currentState(), 1) << "the read mark is a plain store";
  // To keep the read mark, the caller has to store the record as well; only the step is written
  // here.
  EXPECT_EQ(count("select count(*) from Notification"), 0) << "markAsRed does not store";
  EXPECT_EQ(steps(), "n/6/1 71/7/1 71/7/1");

  // The rows read back; their time is the database's clock.
  std::vector<std::shared_ptr<ORVHubNotificationFunnelStep>> read;
  hub_->inDatabase([&](base::Database& db) {
    auto rows = db.query("select * from Notification_step order by rowid");
    while (rows.next()) read.push_back(ORVHubNotificationFunnelStep::initWithResultSet(rows));
  });
  ASSERT_EQ(read.size(), 3u);
  EXPECT_FALSE(read[0]->notificationID());
  EXPECT_EQ(read[0]->type(), 6);
  EXPECT_EQ(read[1]->notificationID(), 71);
  // This is the step number, not the notification's type. Both happen to be 7 here, for the read
  // step and for a promotion.
  EXPECT_EQ(read[2]->type(), 7);
  EXPECT_EQ(read[2]->currentState(), 1);
  // The exact time is unknown, so this is a lower bound. It equals the promotion's own creation
  // time, 1700000000, and being strictly greater shows that the step did not copy it.
  EXPECT_GT(read[2]->created(), 1.7e9);
}

TEST_F(HubNotificationRecordTest, TheFacadeListReadsEveryFieldBackWithItsSender) {
  // The two ids differ on purpose: the notification refers to its user by the local id 2, not by
  // the Hub id 501.
  ASSERT_TRUE(
      run("insert into User (user_id, user_hub_id, u_name, self, temporary, lastUpdated) "
          "values (2, 501, 'Rui', 0, 0, 1)"));
  ASSERT_EQ(persist(*promotion(71)), ORVHubNotification::kPersistInserted);
  auto social = ORVHubNotification::init();
  social->setHubID(72);
  social->setType(1);
  social->setStatus(1);
  social->setMessage("Eva follows you");
  social->setCreated(1700000100);
  ASSERT_EQ(persist(*social), ORVHubNotification::kPersistInserted);

  const auto list = ORVHubObjectController::notifications();
  ASSERT_EQ(list.size(), 2u);
  const auto& first = *list[0];
  EXPECT_EQ(first.hubID(), 72);
  EXPECT_TRUE(first.read());
  // No user was set on this one, and the list gives none instead of a user id of 0.
  EXPECT_FALSE(first.userId());
  const auto& promo = *list[1];
  EXPECT_EQ(promo.message(), "Porto guide half price");
  EXPECT_EQ(promo.btnOKURL(), "https://hub.example/offer");
  EXPECT_EQ(promo.expiresOn(), 4102444800);
  EXPECT_EQ(promo.userId(), 2);
  // The local id 2 held by the promotion leads to the stored user, whose own Hub id is 501.
  EXPECT_EQ(list[1]->user()->name(), "Rui");
  EXPECT_EQ(list[1]->user()->hubID(), 501);
  // The row does hold the four picture bytes, but the list leaves them unread, so hasPicture tells
  // about the loaded record, not about the row.
  EXPECT_FALSE(promo.picture());
  EXPECT_FALSE(promo.hasPicture()) << "no picture loaded yet";
}

}  // namespace
