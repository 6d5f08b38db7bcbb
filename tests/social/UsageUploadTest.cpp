// The usage statistics upload: the document built from the Hub tables
// (compared after parsing), Base64, the probe, and the upload itself against
// the scripted Hub: the container's layout, fresh salts each time, and the
// failures that send nothing.
#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "hub/HubPeer.h"
#include "hub/HubTestSupport.h"
#include "hub/ORVHubPersistController.h"
#include "hub/OrvHubCommunicationModel.h"
#include "platform/base/Clock.h"
#include "platform/base/Database.h"
#include "platform/base/UserDefaults.h"
#include "platform/crypto/PasswordContainer.h"
#include "social/usage/ORVBase64.h"
#include "social/usage/ORVHubUsageUserList.h"
#include "social/usage/ORVHubUserUsageController.h"

namespace {

// Both ends of the round trip use this constant: the controller encrypts with it and the upload
// test opens the posted container with it. The last test also writes it into the information file.
constexpr const char* kUploadPhrase = "q8w7e6r5t4y3u2i1o0p9a8s7d6f5g4h3";

class UsageUploadTest : public hubtest::HubTest {
 protected:
  // The position object is created after the base set-up and released before the base tear-down,
  // so it lives wholly inside the environment that HubTest provides.
  void SetUp() override {
    HubTest::SetUp();
    position_ = std::make_unique<hubtest::TestPosition>();
  }
  // A peer is local to its test body and is already destroyed here, so the address is reset lest
  // the next test inherit one that nobody serves.
  void TearDown() override {
    OrvHubCommunicationModel::setServerAddress(std::nullopt);
    position_.reset();
    HubTest::TearDown();
  }

  // The result leaves the lambda through a local because ASSERT_TRUE returns from the function it
  // stands in; inside the lambda it would end only the lambda. For the same reason a failed
  // statement ends this helper, not the test that called it, which carries on with the rows it
  // has.
  void execute(const std::string& sql) {
    bool done = false;
    ORVHubPersistController::sharedInstance()->inDatabase(
        [&](base::Database& db) { done = db.update(sql); });
    ASSERT_TRUE(done) << sql;
  }
  // Tests fill the tables before calling this, since the list is built by a single refresh.
  static std::shared_ptr<ORVHubUsageUserList> readUsage() {
    auto list = std::make_shared<ORVHubUsageUserList>();
    ORVHubPersistController::sharedInstance()->refresh(*list);
    return list;
  }
  // Only the pass phrase is always replaced. Without an argument canOpenURL stays an empty
  // function, and the random source is left as the Seams default.
  static ORVHubUserUsageController controller(
      std::function<bool(const std::string&)> canOpen = {}) {
    ORVHubUserUsageController::Seams seams;
    seams.passphrase = [] { return std::optional<std::string>(kUploadPhrase); };
    seams.canOpenURL = std::move(canOpen);
    return ORVHubUserUsageController(std::move(seams));
  }
  // Parsing makes the comparisons independent of key order and spacing; text that is not valid
  // JSON throws and so fails the test.
  static nlohmann::json documentOf(const ORVHubUsageUserList& list) {
    return nlohmann::json::parse(controller().document(list));
  }

  std::unique_ptr<hubtest::TestPosition> position_;
};

// Five arrays plus "apf", "appName" and "k" make the eight keys. The size check catches an extra
// key, while at() throws for a missing one.
TEST_F(UsageUploadTest, EmptyTablesGiveAllEightKeysWithEmptyArrays) {
  const nlohmann::json document = documentOf(*readUsage());
  EXPECT_EQ(document.size(), 8u) << document.dump();
  for (const char* key : {"userusage", "r", "m", "n", "ev"}) {
    EXPECT_EQ(document.at(key), nlohmann::json::array()) << key;
  }
  // With no canOpenURL given, each of the 41 probes still contributes a digit, so the string keeps
  // its full length.
  EXPECT_EQ(document.at("apf"), std::string(41, '0'));
  EXPECT_EQ(document.at("appName"), "citymaps");
  EXPECT_TRUE(document.at("k").is_string());
  EXPECT_FALSE(document.at("k").get<std::string>().empty());
}

// Each case fills the tables, then looks at one part of the document.
TEST_F(UsageUploadTest, TheDocumentCarriesEachKindOfRowAsTheHubReadsIt) {
  // One row of the table: statements run in order, the consent flag, the single key to look at,
  // and its expected value. The text in "what" appears only when the comparison fails.
  struct Case {
    const char* what;
    std::vector<std::string> sql;
    bool tracking;
    const char* key;
    nlohmann::json expected;
  };
  // The kinds treat absent values differently. A day drops "lat" and "lon" when they are NULL but
  // reports a missing accUse as "0", and its numbers become strings, so 75 gives "75". Steps and
  // taps keep an explicit null and real numbers. Without consent a day loses only its position,
  // whereas a location event disappears altogether.
  const std::vector<Case> cases = {
      {"a stored day with position (tracking on)",
       {"insert into Usage_user2 (timestamp, lat, lon, duration, accUse) values "
        "('1699920000', '41.1', '-8.6', 75, 2)"},
       true,
       "userusage",
       R"([{"date": "1699920000", "lat": "41.1", "lon": "-8.6", "duration": "75", "accUse": "2",
            "bg": false}])"_json},
      {"a day without position",
       {"insert into Usage_user2 (timestamp, duration) values ('1699920000', 5)"},
       true,
       "userusage",
       R"([{"date": "1699920000", "duration": "5", "accUse": "0", "bg": false}])"_json},
      {"a day's position without tracking consent",
       {"insert into Usage_user2 (timestamp, lat, lon, duration, accUse) values "
        "('1699920000', '41.1', '-8.6', 75, 0)"},
       false,
       "userusage",
       R"([{"date": "1699920000", "duration": "75", "accUse": "0", "bg": false}])"_json},
      {"a tray-open step and a tapped notification's step",
       {"insert into Notification_step (notifstep_id, notifstep_step_id, notifstep_created, "
        "notifstep_persistState) values (NULL, 6, 1700000000.25, 1), (88, 4, 1700000001, 1)"},
       false,
       "n",
       R"([{"ni": null, "t": 6, "tt": 1700000000.25}, {"ni": 88, "t": 4, "tt": 1700000001}])"_json},
      {"a place tap",
       {"insert into MDC (orvaneID, uniqueID, d, t, st, persistState, ts) values "
        "(360, 900100360, NULL, 4, 'Bolsa', 1, 1700000000.5)"},
       false,
       "m",
       nlohmann::json::array({R"({"tt": 1700000000.5, "t": 4, "s": null, "ui": 900100360,
                                  "orvi": 360, "st": "Bolsa"})"_json})},
      {"an event with two properties and one with none",
       {"insert into EventName (ev_uuid, ev_name, ev_created, ev_persistState) values "
        "('A', 'tap: share', 1700000000, 1), ('B', 'app: start', 1700000002, 1)",
        "insert into EventProperties (ep_uuid, ep_name, ep_valueString, ep_persistState) values "
        "('A', 'screen', 'map', 1), ('A', 'count', '2', 1)"},
       false,
       "ev",
       R"([{"en": "tap: share", "uuid": "A", "ts": 1700000000,
            "attr": {"screen": "map", "count": "2"}},
           {"en": "app: start", "uuid": "B", "ts": 1700000002, "attr": {}}])"_json},
      {"a location event without tracking consent",
       {"insert into EventName (ev_uuid, ev_name, ev_created, ev_persistState) values "
        "('L', 'HUB_USER_USAGE_EVENT_LOCATION', 1700000000, 1)",
        "insert into EventProperties (ep_uuid, ep_name, ep_valueString, ep_persistState) values "
        "('L', 'HUB_USER_USAGE_EVENT_ATTR_LAT', '41.15', 1)"},
       false,
       "ev",
       nlohmann::json::array()},
      {"a location event with tracking consent",
       {"insert into EventName (ev_uuid, ev_name, ev_created, ev_persistState) values "
        "('L', 'HUB_USER_USAGE_EVENT_LOCATION', 1700000000, 1)",
        "insert into EventProperties (ep_uuid, ep_name, ep_valueString, ep_persistState) values "
        "('L', 'HUB_USER_USAGE_EVENT_ATTR_LAT', '41.15', 1)"},
       true,
       "ev",
       R"([{"en": "HUB_USER_USAGE_EVENT_LOCATION", "uuid": "L", "ts": 1700000000,
            "attr": {"HUB_USER_USAGE_EVENT_ATTR_LAT": "41.15"}}])"_json},
  };
  for (const Case& c : cases) {
    // All cases share one database, so rows left by the previous case would otherwise show up in
    // this one's arrays.
    for (const char* table :
         {"Usage_user2", "MDC", "RDC", "Notification_step", "EventName", "EventProperties"}) {
      execute(std::string("delete from ") + table);
    }
    for (const std::string& sql : c.sql) execute(sql);
    // Consent is set before both the read and the building of the document, so the case holds
    // whichever of the two applies it.
    base::UserDefaults::standard().setBool("usagetrnew", c.tracking);
    const nlohmann::json document = documentOf(*readUsage());
    // A copy, because the steps below rewrite it; the failure message still prints the document as
    // it was built.
    nlohmann::json actual = document.at(c.key);
    // Once each element is parsed, the order of keys inside the inner text no longer matters.
    if (std::string(c.key) == "m" || std::string(c.key) == "r") {
      // JSON texts inside strings.
      for (auto& text : actual) text = nlohmann::json::parse(text.get<std::string>());
    }
    // JSON arrays compare by position, so events are put in uuid order first and their order in
    // the document is left untested. The other arrays are compared in the order they come.
    if (std::string(c.key) == "ev") {
      std::sort(actual.begin(), actual.end(),
                [](const auto& a, const auto& b) { return a.at("uuid") < b.at("uuid"); });
    }
    EXPECT_EQ(actual, c.expected) << c.what << "\n" << document.dump();
  }
}

TEST_F(UsageUploadTest, ABackgroundSyncAddsTodayWithSixDecimalsAndThePosition) {
  // 1700003600 is 83600 seconds after 1699920000, less than the 86400 of a full day, so "today"
  // starts at 1699920000 in UTC.
  base::VirtualClock clock(1700000000.0 + 3600);
  // Declared after the clock, so it is destroyed first and the override ends while the clock still
  // exists.
  base::ScopedClockOverride override(clock);
  base::UserDefaults::standard().setBool("usagetrnew", true);
  position_->locate(41.1496, -8.6109);
  // This stored row has the same date as the entry about to be added; the two must stay separate
  // rather than merge.
  execute("insert into Usage_user2 (timestamp, duration) values ('1699920000', 5)");
  auto list = readUsage();
  // The entry is added to the list already read, so this has to follow readUsage and precede the
  // building of the document.
  list->addBackgroundData();
  const nlohmann::json days = documentOf(*list).at("userusage");
  ASSERT_EQ(days.size(), 2u) << days.dump();
  EXPECT_EQ(days[0].at("bg"), false);
  // The added entry has no duration or accUse, and its coordinates keep one decimal: 41.1496
  // becomes "41.1" and -8.6109 becomes "-8.6".
  EXPECT_EQ(days[1],
            R"({"date": "1699920000.000000", "lat": "41.1", "lon": "-8.6", "bg": true})"_json);
}

TEST_F(UsageUploadTest, Base64FollowsTheStandardAlphabetWithPadding) {
  // The lengths cover each padding case: one byte left over gives "==", two give "=", none gives
  // no padding. The last vector splits into the 6-bit values 63, 63, 56 and 0, hence "//4A", which
  // tells this alphabet from the URL-safe one. Its explicit length keeps the zero byte, where a
  // plain C string would end.
  const std::pair<std::string, std::string> vectors[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"abc", "YWJj"},
      {"foob", "Zm9vYg=="},
      {"foobar", "Zm9vYmFy"},
      {std::string("\xff\xfe\x00", 3), "//4A"},
  };
  for (const auto& [bytes, text] : vectors) EXPECT_EQ(ORVBase64::base64forData(bytes), text);
}

TEST_F(UsageUploadTest, TheProbeAsksEveryOneOfItsFortyOneSchemesInOrder) {
  const std::string onlyFacebook =
      controller([](const std::string& url) { return url == "fb://"; }).getAppsInstalled();
  EXPECT_EQ(onlyFacebook,
            "0000000100000000000000000000000000000000"
            "0");
  EXPECT_EQ(ORVHubUserUsageController::probeURLs().size(), 41u);
  EXPECT_EQ(ORVHubUserUsageController::probeURLs()[6], "yelp:");
  // The desktop opens only web, mail, telephone and message links: no
  // application of the list is ever reported.
  EXPECT_EQ(ORVHubUserUsageController().getAppsInstalled(), std::string(41, '0'));
}

TEST_F(UsageUploadTest, TheUploadPostsTheBase64ContainerOfTheDocumentWithFreshSalts) {
  execute("insert into MDC (t, persistState, ts) values (5, 1, 1700000000)");
  // The replies are scripted for four uploads: two accepted in the loop, then one refused, then
  // one whose body is not JSON.
  hubtest::HubPeer peer(*hubtest::parseHubReplyTable(R"([
    {"call": "POST user/upload/bin", "expect": {"gzip": true}, "envelope": {"success": true}},
    {"call": "POST user/upload/bin", "envelope": {"success": true}},
    {"call": "POST user/upload/bin", "envelope": {"success": false, "errorMessage": "busy"}},
    {"call": "POST user/upload/bin", "body": "<html>"}
  ])"));
  OrvHubCommunicationModel::setServerAddress(peer.url());
  const auto list = readUsage();
  const auto usage = controller();
  // Built once and compared with both containers, so the same list must give identical text each
  // time, "k" included.
  const std::string document = usage.document(*list);
  std::vector<std::string> containers;
  for (int i = 0; i < 2; ++i) {
    const auto response = usage.appUsage(*list);
    ASSERT_TRUE(response);
    EXPECT_TRUE(response->success());
  }
  // Only the two accepted uploads have been made at this point, which the later count of
  // containers confirms.
  for (const auto& request : peer.requests()) {
    const auto container = base::base64Decode(request.body);
    ASSERT_TRUE(container) << request.body;
    // Apart from 66 fixed bytes, the container consists of whole 16-byte blocks.
    EXPECT_EQ((container->size() - 66) % 16, 0u);
    EXPECT_EQ(container->substr(0, 2), "\x02\x01");
    EXPECT_EQ(crypto::readPasswordContainer(kUploadPhrase, *container), document);
    EXPECT_NE(request.query.find("access_token="), std::string::npos) << request.query;
    containers.push_back(*container);
  }
  ASSERT_EQ(containers.size(), 2u);
  // The 32 bytes after the two leading ones must differ although the document and the phrase are
  // the same; a fixed random source would fail here.
  EXPECT_NE(containers[0].substr(2, 32), containers[1].substr(2, 32));
  EXPECT_NE(containers[0], containers[1]);

  // A refusal still yields a response, with success false and the Hub's errorMessage as msg. An
  // empty result is kept for uploads that were never sent.
  const auto refused = usage.appUsage(*list);
  ASSERT_TRUE(refused);
  EXPECT_FALSE(refused->success());
  EXPECT_EQ(refused->msg(), "busy");
  const auto notJson = usage.appUsage(*list);
  ASSERT_TRUE(notJson);
  EXPECT_FALSE(notJson->success());
  // The streamed part is evaluated only when the check fails, so front() is not called on an empty
  // list.
  EXPECT_TRUE(peer.failures().empty()) << peer.failures().front();

  // The Hub gone: the transport's code.
  OrvHubCommunicationModel::setServerAddress("http://127.0.0.1:9/");
  // A failed connection also gives a response, so a caller can tell it from an upload that was not
  // attempted.
  const auto gone = usage.appUsage(*list);
  ASSERT_TRUE(gone);
  EXPECT_EQ(gone->errorCode(), -5);
}

TEST_F(UsageUploadTest, WithoutAPassPhraseNothingIsSent) {
  // The peer has no replies scripted but its address is set, so a request sent by mistake would be
  // recorded and caught by the check on requests().
  hubtest::HubPeer peer({});
  OrvHubCommunicationModel::setServerAddress(peer.url());
  const auto list = readUsage();
  // The information file holds no pass phrase: the program's own reading.
  EXPECT_EQ(ORVHubUserUsageController().appUsage(*list), std::nullopt);
  // The phrase is supplied here so that the failing random source is the only reason left to stop.
  ORVHubUserUsageController::Seams noRandom;
  noRandom.passphrase = [] { return std::optional<std::string>(kUploadPhrase); };
  noRandom.random = [](std::size_t) -> std::optional<std::string> { return std::nullopt; };
  EXPECT_EQ(ORVHubUserUsageController(noRandom).appUsage(*list), std::nullopt);
  // Checked after both attempts, so it covers the missing phrase and the missing random bytes
  // alike.
  EXPECT_TRUE(peer.requests().empty());
  // Set in the information file, it is used.
  writeInfo("com.orvane.citymaps",
            std::string("\"USAGE_UPLOAD_PASSPHRASE\": \"") + kUploadPhrase + "\"");
  // A new controller without seams reads the phrase just written; only the presence of a result is
  // checked.
  EXPECT_TRUE(ORVHubUserUsageController().encrypt("{}"));
}

}  // namespace
