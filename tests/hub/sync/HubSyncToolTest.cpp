// orvane-hub sync on a storage directory of its own against a reply table:
// an account's first sync pulls and then runs a pass with the pulled time
// stamp (the data facade asks for the follow counts after each), the pass
// pushing first the default lists the start work's legacy import made; each
// request is printed with its outcome, never with its query.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "hub/HubPeer.h"
#include "hub/HubTestSupport.h"
#include "support/ProgramRun.h"

namespace {

using HubSyncToolTest = hubtest::HubToolRunTest;

TEST_F(HubSyncToolTest, AFirstSyncPullsThenSyncsAndAPushOnlyPushes) {
  auto rows = hubtest::parseHubReplyTable(R"([
    {"call": "GET user/pull",
     "envelope": {"success": true, "whoami": 500, "return": {"timestamp": 1700000000}}},
    {"call": "POST user/stats", "envelope": {"success": true, "return": {}}},
    {"call": "POST user/push", "expect": {"gzip": true},
     "envelope": {"success": true, "whoami": 500, "return": {"timestamp": 1700000001,
       "lists": [{"listID": 700, "listClientID": 1}, {"listID": 701, "listClientID": 2}]}}},
    {"call": "POST user/sync/1700000000", "expect": {"gzip": true},
     "envelope": {"success": true, "whoami": 500, "return": {"timestamp": 1700000100}}},
    {"call": "POST user/stats", "envelope": {"success": true, "return": {}}},
    {"call": "GET app/promoFreeAppADay", "envelope": {"success": true, "return": null}},
    {"call": "GET app/promoThirdParty", "envelope": {"success": true, "return": null}},
    {"call": "POST user/push", "expect": {"gzip": true},
     "envelope": {"success": false, "errorCode": 6, "errorMessage": "database"}},
    {"call": "POST user/stats", "envelope": {"success": true, "return": {}}},
    {"call": "GET app/promoFreeAppADay", "envelope": {"success": true, "return": null}},
    {"call": "GET app/promoThirdParty", "envelope": {"success": true, "return": null}}])");
  ASSERT_TRUE(rows.ok()) << rows.error();
  hubtest::HubPeer peer(*rows);
  const auto synced = hub({"--hub-url", peer.url(), "sync"});
  // No map is installed here, so the places pull cannot run and the sync
  // as a whole fails; the pulled time stamp stays stored.
  EXPECT_EQ(synced.exitStatus, 1) << synced.output;
  expectIn(synced, "GET /user/pull -> HTTP 200, success\n");
  expectIn(synced, "POST /user/sync/1700000000 -> HTTP 200, success\n");
  expectIn(synced, "sync: failed\n");
  expectIn(synced, "stored time stamp: 1700000000\n");
  EXPECT_EQ(synced.output.find("access_token"), std::string::npos);

  const auto pushed = hub({"--hub-url", peer.url(), "sync", "--push"});
  EXPECT_EQ(pushed.exitStatus, 1) << pushed.output;
  expectIn(pushed, "POST /user/push -> HTTP 200, failure, code 6\n");
  expectIn(pushed, "stored time stamp: 1700000000\n");
  EXPECT_TRUE(peer.failures().empty()) << peer.failures().front();
  EXPECT_EQ(peer.rowsLeft(), 0u);
}

}  // namespace
