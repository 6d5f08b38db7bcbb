// The Hub peer that answers from a reply table: every kind of answer as the
// Hub request layer reads it, calls out of order, unmet expectations and
// tables that cannot be read.
#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "hub/HubPeer.h"
#include "hub/HubTestSupport.h"
#include "hub/ORVHubObjectController.h"
#include "hub/ORVHubResponse.h"
#include "hub/OrvHubCommunicationModel.h"
#include "platform/net/CurlHttpClient.h"

namespace {

using hubtest::HubPeer;
using hubtest::HubReplyRow;

// The tests drive the app's own request layer over real curl connections to a HubPeer on this
// machine. The HTTP client and the server address are static settings, so set-up installs the
// client, a test sets the address once its peer is up, and tear-down resets both.
class HubPeerTest : public hubtest::HubTest {
 protected:
  void SetUp() override {
    HubTest::SetUp();
    ORVHubObjectController::setHttpClient(std::make_shared<net::CurlHttpClient>());
  }
  void TearDown() override {
    ORVHubObjectController::setHttpClient(nullptr);
    // A peer's port is gone once the test has destroyed its peer, so the address must not outlive
    // the test.
    OrvHubCommunicationModel::setServerAddress(std::nullopt);
    HubTest::TearDown();
  }
  // A table that does not parse fails the test here and yields no rows; a peer built from it then
  // counts every request as a failure.
  static std::vector<HubReplyRow> table(const std::string& text) {
    auto rows = hubtest::parseHubReplyTable(text);
    EXPECT_TRUE(rows.ok()) << rows.error();
    return rows.ok() ? *rows : std::vector<HubReplyRow>{};
  }
  // The body goes out gzip-compressed unless gzip is false, which is how a test breaks a row's
  // gzip expectation.
  static ORVHubResponse post(const std::string& path, const nlohmann::json& body,
                             bool gzip = true) {
    auto request = ORVHubObjectController::createPostRequest(
        OrvHubCommunicationModel::sharedInstance()->urlForPath(path));
    request.body = body.dump();
    request.compressBody = gzip;
    return ORVHubObjectController::sendRequest(request, {.whoAmI = true, .timestamp = true});
  }
  static ORVHubResponse get(const std::string& path) {
    return ORVHubObjectController::sendRequest(ORVHubObjectController::createGetRequest(
        OrvHubCommunicationModel::sharedInstance()->urlForPath(path)));
  }
};

TEST_F(HubPeerTest, AnswersEachRowOfItsTableInOrder) {
  auto rows = hubtest::readHubReplyTable(hubtest::hubReplyTablePath("peer-answers.json"));
  ASSERT_TRUE(rows.ok()) << rows.error();
  HubPeer peer(*rows);
  ASSERT_FALSE(peer.url().empty());
  OrvHubCommunicationModel::setServerAddress(peer.url());
  const nlohmann::json pull = {{"maps", {{{"mapid", 9001}, {"lastsync", 0.0}}}}};

  const auto first = post("mapobj/pull", pull);
  EXPECT_TRUE(first.success()) << first.description();
  EXPECT_EQ(first.whoAmI(), 7);
  EXPECT_EQ(first.lastOnline(), 1700000000);

  const auto refused = post("mapobj/pull", pull);
  EXPECT_FALSE(refused.success());
  EXPECT_EQ(refused.errorCode(), 16) << "an envelope at HTTP 500 is read as such";

  // Two rows whose bodies do not parse: such a reply carries no error code at all, unlike the
  // refusal above (16) and the broken connection below (the transport code).
  for (const char* which : {"not JSON", "JSON cut short"}) {
    const auto broken = post("mapobj/pull", pull);
    EXPECT_FALSE(broken.success()) << which;
    EXPECT_EQ(broken.errorCode(), std::nullopt) << which;
  }

  const auto dropped = post("mapobj/pull", pull);
  EXPECT_FALSE(dropped.success());
  EXPECT_EQ(dropped.errorCode(), ORVHubResponse::kTransportErrorCode);

  // A held answer arrives only once the test lets it go.
  auto held = std::async(std::launch::async, [] { return get("user/whoami"); });
  // Wait until the held request has reached the peer, otherwise the check that it is still
  // unanswered could pass before it was even sent. It is the sixth: one success, one refusal, two
  // broken bodies, one dropped connection, then this. The deadline keeps a lost request from
  // hanging the loop.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (peer.requests().size() < 6 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::yield();
  }
  ASSERT_EQ(peer.requests().size(), 6u);
  // A zero wait just asks for the future's state: the request has arrived but its answer has not.
  EXPECT_EQ(held.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);
  peer.release();
  EXPECT_TRUE(held.get().success());
  EXPECT_TRUE(get("user/whoami").success());

  // A server that goes down half-way: this call and every later one fail in transport.
  for (int call = 0; call < 2; ++call) {
    // The first pass uses up the "down" row; the second finds the connection refused, so the peer
    // neither sees a request nor moves to another row.
    const auto down = post("mapobj/pull", pull);
    EXPECT_EQ(down.errorCode(), ORVHubResponse::kTransportErrorCode) << "call " << call;
  }
  EXPECT_EQ(peer.rowsLeft(), 1u) << "the refused connection consumed no row";
  // Six up to the held one, the second whoami and the call that broke make 8.
  EXPECT_EQ(peer.requests().size(), 8u);
  // The message is built only when the check fails, so front() is not called on an empty list.
  EXPECT_TRUE(peer.failures().empty()) << peer.failures().front();
}

TEST_F(HubPeerTest, ACallOutOfOrderOrAnUnmetExpectationFailsNamingBoth) {
  HubPeer peer(table(R"([
    {"call": "POST user/push", "envelope": {"success": true}},
    {"call": "POST mapobj/pull", "expect": {"gzip": true}, "envelope": {"success": true}},
    {"call": "POST mapobj/pull", "expect": {"body": {"maps": []}}, "envelope": {"success": true}}
  ])"));
  OrvHubCommunicationModel::setServerAddress(peer.url());

  // A mismatch still uses up its row: this call spends row 1, so the next is held against row 2.
  EXPECT_FALSE(get("user/whoami").success());
  EXPECT_FALSE(post("mapobj/pull", {{"maps", nlohmann::json::array()}}, false).success());
  EXPECT_FALSE(post("mapobj/pull", {{"maps", {1}}}).success());
  EXPECT_FALSE(post("user/push", nlohmann::json::object()).success());

  const std::vector<std::string> expected = {
      "row 1 expects POST user/push, got GET user/whoami",
      "row 2 (POST mapobj/pull): the body did not come gzip-compressed",
      "row 3 (POST mapobj/pull): the body's \"maps\" is [1], expected []",
      "no row left for POST user/push",
  };
  EXPECT_EQ(peer.failures(), expected);
}

TEST(HubReplyTable, ATableThatCannotBeReadNamesTheRowAndTheFault) {
  // Rows are counted from 1, so the third table, whose first row is sound, is faulted at row 2. A
  // drop at 3 in a three-byte body is refused because no byte would be left to cut off.
  const struct {
    const char* table;
    const char* error;
  } cases[] = {
      {R"({"call": "GET a"})", "the table is not a JSON array of rows"},
      {R"([{"envelope": {}}])", "row 1: no \"call\" (\"POST mapobj/pull\")"},
      {R"([{"call": "GET a", "body": ""}, {"call": "pull", "body": ""}])",
       "row 2: the call \"pull\" is not \"METHOD path\""},
      {R"([{"call": "GET a"}])",
       "row 1: needs exactly one answer: \"envelope\", \"body\" or \"down\""},
      {R"([{"call": "GET a", "body": "", "envelope": {}}])",
       "row 1: needs exactly one answer: \"envelope\", \"body\" or \"down\""},
      {R"([{"call": "GET a", "envelope": []}])", "row 1: \"envelope\" is not an object"},
      {R"([{"call": "GET a", "body": "abc", "drop": 3}])", "row 1: \"drop\" lies beyond the body"},
      {R"([{"call": "GET a", "body": "abc", "status": 42}])",
       "row 1: \"status\" is not an HTTP status"},
      {R"([{"call": "GET a", "down": true, "hold": true}])",
       "row 1: \"down\" takes no other answer"},
      {R"([{"call": "GET a", "body": "", "expect": {"gzipped": true}}])",
       "row 1: \"expect\" holds an unknown or wrong \"gzipped\""},
  };
  for (const auto& c : cases) {
    const auto rows = hubtest::parseHubReplyTable(c.table);
    EXPECT_FALSE(rows.ok()) << c.table;
    EXPECT_EQ(rows.error(), c.error) << c.table;
  }
  const auto missing = hubtest::readHubReplyTable(hubtest::hubReplyTablePath("none.json"));
  // The message holds the full path, which depends on where the test data lies, so just a part of
  // it is matched.
  EXPECT_NE(missing.error().find("none.json: cannot be read"), std::string::npos);
}

}  // namespace
