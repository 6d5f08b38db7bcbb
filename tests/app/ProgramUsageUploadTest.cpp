// The program's usage upload as the sync drives it (ORVProgramSyncNeighbours):
// a refused upload clears nothing, so the next accepted one sends the same
// rows, once; the clearing after it takes exactly the rows that upload read,
// so a tap written meanwhile goes with the one after. Against the local Hub
// (orvane-hubstand) the upload is taken and what it sent is cleared.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/ORVProgramSyncNeighbours.h"
#include "hub/HubPeer.h"
#include "hub/HubTestSupport.h"
#include "hub/ORVHubPersistController.h"
#include "hub/OrvHubCommunicationModel.h"
#include "orvane-hubstand/HubStandIn.h"
#include "platform/base/Database.h"
#include "platform/base/Status.h"
#include "platform/base/UserDefaults.h"
#include "platform/crypto/PasswordContainer.h"

namespace {

// The same constant goes into the info written by SetUp and opens the containers in tapsSent, so
// the sealing and the opening side cannot drift apart.
constexpr const char* kProgramUploadPhrase = "m1n2b3v4c5x6z7l8k9j0h1g2f3d4s5a6";

class ProgramUsageUploadTest : public hubtest::HubTest {
 protected:
  void SetUp() override {
    HubTest::SetUp();
    writeInfo("com.orvane.citymaps",
              std::string("\"USAGE_UPLOAD_PASSPHRASE\": \"") + kProgramUploadPhrase + "\"");
  }
  void TearDown() override {
    // The address is static state of the communication model, so a later test would inherit the
    // one of a peer that is gone.
    OrvHubCommunicationModel::setServerAddress(std::nullopt);
    HubTest::TearDown();
  }
  static void tap(int type) {
    // The row goes straight into the Hub database. Only t differs between taps, and t is what
    // tapsSent reads back to tell them apart.
    ORVHubPersistController::sharedInstance()->inDatabase([&](base::Database& db) {
      db.update("insert into MDC (t, persistState, ts) values (?, 1, 1700000000)", {type});
    });
  }
  // The place-tap kinds of one uploaded body, in order.
  static std::vector<int> tapsSent(const std::string& body) {
    // An uploaded body is undone in layers: base64, then the password container, then a JSON
    // document whose "m" array holds each row as a string of JSON, hence the second parse in the
    // loop.
    const auto container = base::base64Decode(body);
    EXPECT_TRUE(container);
    const auto document =
        crypto::readPasswordContainer(kProgramUploadPhrase, container.value_or(""));
    EXPECT_TRUE(document);
    std::vector<int> kinds;
    // EXPECT does not leave the function, so a body that could not be opened falls back to an
    // empty list here and the caller compares against no kinds.
    const nlohmann::json parsed = nlohmann::json::parse(document.value_or("{\"m\": []}"));
    for (const auto& text : parsed.at("m")) {
      kinds.push_back(nlohmann::json::parse(text.get<std::string>()).at("t").get<int>());
    }
    return kinds;
  }
};

TEST_F(ProgramUsageUploadTest, ARefusedUploadKeepsTheRowsAndAnAcceptedOneClearsWhatItRead) {
  // One scripted reply for each of the three uploads below: refused, accepted, accepted. All are
  // marked to be kept, so the bodies can be compared at the end.
  hubtest::HubPeer peer(*hubtest::parseHubReplyTable(R"([
    {"call": "POST user/upload/bin", "keep": true, "envelope": {"success": false,
     "errorMessage": "try later"}},
    {"call": "POST user/upload/bin", "keep": true, "envelope": {"success": true}},
    {"call": "POST user/upload/bin", "keep": true, "envelope": {"success": true}}
  ])"));
  OrvHubCommunicationModel::setServerAddress(peer.url());
  ORVProgramSyncNeighbours neighbours(nullptr);
  tap(5);
  tap(6);

  // Refused: the sync does not clear, and nothing is held to clear.
  EXPECT_FALSE(neighbours.appUsage(false));
  // Called after the refusal on purpose: if it cleared anything here, the second body could not
  // hold 5 and 6 again.
  neighbours.setUsageUserToUnchanged();
  // Accepted; a tap arrives before the sync clears.
  EXPECT_TRUE(neighbours.appUsage(false));
  // The upload before this line has already read {5, 6}. Row 1 must survive the next call and then
  // make up the third body alone.
  tap(1);
  neighbours.setUsageUserToUnchanged();
  EXPECT_TRUE(neighbours.appUsage(false));
  neighbours.setUsageUserToUnchanged();

  const auto kept = peer.keptBodies();
  // The count is asserted because the lines below index the list.
  ASSERT_EQ(kept.size(), 3u) << (peer.failures().empty() ? "" : peer.failures().front());
  EXPECT_EQ(tapsSent(kept[0].body), (std::vector<int>{5, 6}));
  EXPECT_EQ(tapsSent(kept[1].body), (std::vector<int>{5, 6})) << "sent again after the refusal";
  EXPECT_EQ(tapsSent(kept[2].body), (std::vector<int>{1})) << "each tap sent once";
  auto db = openHubDatabase();
  EXPECT_EQ(db->queryInt64("select count(*) from MDC"), 0);
}

TEST_F(ProgramUsageUploadTest, WithoutAPassPhraseTheUploadFailsAndSendsNothing) {
  writeInfo("com.orvane.citymaps", "");
  // The peer has no replies to give, but its address is set, so an attempt to send would show up
  // in its requests.
  hubtest::HubPeer peer({});
  OrvHubCommunicationModel::setServerAddress(peer.url());
  ORVProgramSyncNeighbours neighbours(nullptr);
  tap(5);
  EXPECT_FALSE(neighbours.appUsage(true));
  neighbours.setUsageUserToUnchanged();
  EXPECT_TRUE(peer.requests().empty());
  // The tap stays although setUsageUserToUnchanged ran: no upload read it, so it waits for a later
  // one.
  EXPECT_EQ(openHubDatabase()->queryInt64("select count(*) from MDC"), 1);
}

TEST_F(ProgramUsageUploadTest, TheLocalHubTakesTheUploadAndTheSentRowsAreCleared) {
  hubstand::HubStandInOptions options;
  // The database lies in the test's own temporary directory, so the test can open it once the
  // local Hub has gone.
  options.databasePath = temp_.file("local-hub.sqlite");
  options.accountPerToken = true;
  auto stand = std::make_unique<hubstand::HubStandIn>(options);
  const base::Status started = stand->start();
  ASSERT_TRUE(started.ok()) << started.error();
  OrvHubCommunicationModel::setServerAddress(stand->url());
  ORVProgramSyncNeighbours neighbours(nullptr);
  tap(5);
  tap(6);

  EXPECT_TRUE(neighbours.appUsage(false));
  neighbours.setUsageUserToUnchanged();
  EXPECT_EQ(openHubDatabase()->queryInt64("select count(*) from MDC"), 0);
  // The local Hub is destroyed before its database is opened below for reading.
  stand.reset();

  base::Database kept;
  ASSERT_TRUE(kept.open(options.databasePath, base::OpenMode::ReadOnly));
  auto uploads = kept.query("select kind, body from uploads");
  ASSERT_TRUE(uploads.next()) << "the local Hub kept no upload";
  EXPECT_EQ(uploads.textValue("kind"), "usage");
  EXPECT_EQ(tapsSent(uploads.getBlob("body").value_or("")), (std::vector<int>{5, 6}));
  EXPECT_FALSE(uploads.next()) << "one upload";
}

}  // namespace
