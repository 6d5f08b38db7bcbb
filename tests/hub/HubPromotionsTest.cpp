// The promotion windows: refreshed from the Hub by the sync, one stored row
// per kind, failures keeping the stored window, a reply without one clearing
// row and record, and the window read back
// from its row when the record is first used.
#include <string>

#include <gtest/gtest.h>

#include "hub/HubFacadeFakes.h"
#include "hub/ORVHubObjectController.h"
#include "hub/ORVHubPersistController.h"
#include "hub/ORVHubPromoWindow.h"

namespace {

// The tests bring promotion windows in by two routes, replies scripted for a fake peer and rows
// inserted with SQL, and compare the stored row with the values of the shared record. Those
// records are singletons that read their row at first use, so they are dropped before and after
// each test, and a test that wants a row read back inserts it before it first asks for the record.
class HubPromotionsTest : public hubtest::FacadeTest {
 protected:
  void SetUp() override {
    FacadeTest::SetUp();
    resetRecords();
  }
  void TearDown() override {
    resetRecords();
    FacadeTest::TearDown();
  }
  static void resetRecords() {
    ORVHubFreeAppADay::resetSharedInstanceForTesting();
    ORVHubThirdPartyPromo::resetSharedInstanceForTesting();
  }
  // Every stored partner window, "start-end type instStart-instEnd" (NULL
  // shown as "n"), joined by "; ".
  std::string partnerRows() {
    // In SQL, joining NULL with || gives NULL, and group_concat skips NULLs. Without ifnull, a
    // window lacking an installation bound would vanish from the text instead of showing an n.
    return text(
        "select group_concat(promostartTime || '-' || promoendTime || ' ' || promotype || ' ' || "
        "ifnull(promostartInstallationDate, 'n') || '-' || ifnull(promoendInstallationDate, 'n'), "
        "'; ') from thirdPartyPromo");
  }
  std::string freeRows() {
    return text(
        "select group_concat(startTime || '-' || endTime || ' ' || ifnull(startinstallationDate, "
        "'n') || '-' || ifnull(endInstallationDate, 'n'), '; ') from freeAppADay");
  }
};

TEST_F(HubPromotionsTest, EachRefreshReplacesTheOneStoredWindow) {
  startPeer(R"([
    {"call": "GET app/promoFreeAppADay", "envelope": {"success": true, "return":
      {"startTime": 100, "endTime": 200, "startTimeInstDate": 10, "endTimeInstDate": 20}}},
    {"call": "GET app/promoThirdParty", "envelope": {"success": true, "return":
      {"startTime": 300, "endTime": 400, "type": 2}}},
    {"call": "GET app/promoFreeAppADay", "envelope": {"success": true, "return":
      {"startTime": 110, "endTime": 210}}},
    {"call": "GET app/promoThirdParty", "envelope": {"success": true, "return":
      {"startTime": 310, "endTime": 410, "type": 3, "startTimeInstDate": 5,
       "endTimeInstDate": null}}}
  ])");
  // Each round asks for the free app first and the partner second, the order in which the replies
  // are scripted. The second round brings the windows that must remain.
  for (int round = 0; round < 2; ++round) {
    ORVHubObjectController::getFreeAppADay();
    ORVHubObjectController::getThirdPartyPromo();
  }
  // The first reply had the bounds 10 and 20, so n-n also shows that they were not carried over
  // into the new row.
  EXPECT_EQ(freeRows(), "110-210 n-n") << "a window without bounds stores NULL";
  // The end bound was sent as an explicit null and is stored as NULL, just like a bound left out
  // of the reply.
  EXPECT_EQ(partnerRows(), "310-410 3 5-n");
  const auto partner = ORVHubThirdPartyPromo::sharedInstance()->values();
  EXPECT_EQ(partner.startTime, 310);
  EXPECT_EQ(partner.endTime, 410);
  EXPECT_EQ(partner.promotype, 3);
  EXPECT_EQ(partner.startTimeInstallationDate, 5);
  EXPECT_FALSE(partner.endTimeInstallationDate);
  // The message is built only when the check fails, so front() is not called on an empty list.
  EXPECT_TRUE(peer_->failures().empty()) << peer_->failures().front();
}

TEST_F(HubPromotionsTest, FailuresKeepTheWindowAndAReplyWithoutOneEmptiesTheTable) {
  // Type 7 and the times 1 and 2 occur in none of the scripted replies, so a window taken from a
  // failed reply would show at once.
  ASSERT_TRUE(run(
      "insert into thirdPartyPromo (promostartTime, promoendTime, promotype) values (1, 2, 7)"));
  startPeer(R"([
    {"call": "GET app/promoThirdParty", "status": 500, "body": "<html>"},
    {"call": "GET app/promoThirdParty", "body": "{\"success\": tr"},
    {"call": "GET app/promoThirdParty", "envelope": {"success": true, "return":
      {"startTime": 9, "endTime": 10, "type": 1}}, "drop": 10},
    {"call": "GET app/promoThirdParty", "envelope": {"success": false, "return":
      {"startTime": 9, "endTime": 10, "type": 1}}},
    {"call": "GET app/promoThirdParty", "envelope": {"success": true, "return": null}}
  ])");
  // The four failures are an error status, cut-off JSON, a dropped connection and a reply marked
  // unsuccessful. Two of them carry a complete window, which must be ignored all the same.
  for (int attempt = 0; attempt < 4; ++attempt) {
    ORVHubObjectController::getThirdPartyPromo();
    EXPECT_EQ(partnerRows(), "1-2 7 n-n") << attempt;
  }
  ORVHubObjectController::getThirdPartyPromo();
  // Counted directly, because group_concat over an empty table gives NULL and not an empty text.
  EXPECT_EQ(count("select count(*) from thirdPartyPromo"), 0);
  const auto withdrawn = ORVHubThirdPartyPromo::sharedInstance()->values();
  EXPECT_FALSE(withdrawn.startTime) << "the record forgets the withdrawn window with its row";
  // The type goes back to 0, while the start time becomes empty.
  EXPECT_EQ(withdrawn.promotype, 0);
  EXPECT_TRUE(peer_->failures().empty()) << peer_->failures().front();
}

TEST_F(HubPromotionsTest, TheStoredWindowIsReadBackAtFirstUse) {
  ASSERT_TRUE(
      run("insert into thirdPartyPromo (promostartTime, promoendTime, promotype, "
          "promostartInstallationDate, promoendInstallationDate) values (50, 60, 4, 1, 2)"));
  // Both rows have to be in place before the first sharedInstance() call below, as that is when
  // the records read them.
  ASSERT_TRUE(run("insert into freeAppADay (startTime, endTime) values (70, 80)"));
  const auto partner = ORVHubThirdPartyPromo::sharedInstance();
  EXPECT_EQ(partner->values().startTime, 50);
  EXPECT_EQ(partner->values().promotype, 4);
  EXPECT_EQ(partner->values().endTimeInstallationDate, 2);
  EXPECT_EQ(ORVHubFreeAppADay::sharedInstance()->values().endTime, 80);

  // A row without installation bounds keeps the bounds the record holds.
  ASSERT_TRUE(run("delete from thirdPartyPromo"));
  ASSERT_TRUE(
      run("insert into thirdPartyPromo (promostartTime, promoendTime, promotype) values (51, 61, "
          "5)"));
  // The record has already had its first use, so the changed row reaches it only through this
  // explicit refresh. The start moves from 50 to 51, while the bounds 1 and 2 remain from the
  // earlier row.
  hub_->refresh(*partner);
  EXPECT_EQ(partner->values().startTime, 51);
  EXPECT_EQ(partner->values().startTimeInstallationDate, 1);
  EXPECT_EQ(partner->values().endTimeInstallationDate, 2);
}

TEST_F(HubPromotionsTest, AWindowWithoutAnEndIsNotStoredAndNotCountedAsWritten) {
  auto& partner = *ORVHubThirdPartyPromo::sharedInstance();
  ORVThirdPartyPromo window;
  // Only the start is set. The missing end is what must make the write fail.
  window.startTime = 1;
  partner.setValues(window);
  int result = -1;
  hub_->inDatabase([&](base::Database& db) {
    // The failing statement is expected here, so error logging is off for this one call and goes
    // back on before the block ends.
    db.setLogsErrors(false);
    result = partner.persistDeleteModeLastDBCommand(db, false, 0);
    db.setLogsErrors(true);
  });
  EXPECT_EQ(result, ORVHubPromoWindow::kPersistFailed);
  EXPECT_EQ(count("select count(*) from thirdPartyPromo"), 0);
}

}  // namespace
