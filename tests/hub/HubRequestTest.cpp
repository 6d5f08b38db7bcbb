// The Hub request layer against the scripted peer: the keys in the query,
// the request forms, the server address rules, the reply envelope in every
// form, transport failures, and the user texts of the error codes.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "hub/HubTestSupport.h"
#include "hub/ORVHubObject.h"
#include "hub/ORVHubObjectController.h"
#include "hub/ORVHubRecommendationController.h"
#include "hub/ORVHubResponse.h"
#include "hub/ORVHubUser.h"
#include "hub/OrvHubCommunicationModel.h"
#include "platform/base/Files.h"
#include "platform/base/Log.h"
#include "platform/net/CurlHttpClient.h"
#include "platform/net/Http.h"
#include "platform/net/support/TestHttpServer.h"

namespace {

using hubtest::HubTest;
using orvtest::TestHttpServer;

TestHttpServer::Response envelope(const nlohmann::json& body, int status = 200) {
  TestHttpServer::Response response;
  response.status = status;
  response.body = body.dump();
  response.contentType = "application/json";
  return response;
}

class HubRequestTest : public HubTest {
 protected:
  void SetUp() override {
    machine_ = "iPhone7,2 (test)&x=1";
    HubTest::SetUp();
    ASSERT_TRUE(server_.isRunning());
    useHubAddress(server_.url("/hub/"));
    ORVHubObjectController::setHttpClient(std::make_shared<net::CurlHttpClient>());
  }
  void TearDown() override {
    ORVHubObjectController::setHttpClient(nullptr);
    OrvHubCommunicationModel::setServerAddress(std::nullopt);
    HubTest::TearDown();
  }
  void useHubAddress(const std::string& address) {
    writeInfo("com.orvane.citymaps",
              "\"HUB_URL\": \"" + address + "\", \"SUPPORT_EMAIL\": \"help@orvane.example\"");
  }
  std::string url(const std::string& path) {
    return OrvHubCommunicationModel::sharedInstance()->urlForPath(path);
  }
  ORVHubResponse get(const std::string& path, const ORVHubReplyReading& reading = {}) {
    return ORVHubObjectController::sendRequest(ORVHubObjectController::createGetRequest(url(path)),
                                               reading);
  }

  TestHttpServer server_;
};

TEST_F(HubRequestTest, TheQueryCarriesTheKeysInOrderEachPercentEncoded) {
  server_.handle("GET", "/hub/user/whoami", [](const TestHttpServer::Request&) {
    return envelope({{"success", true}, {"return", {{"name", "Ana"}}}, {"whoami", 42}});
  });
  const auto model = OrvHubCommunicationModel::sharedInstance();
  const ORVHubResponse response = get("user/whoami");
  EXPECT_TRUE(response.success()) << response.description();
  EXPECT_EQ(response.whoAmI(), 42);
  EXPECT_EQ(response.hubResponseObject(), (nlohmann::json{{"name", "Ana"}}));
  const auto requests = server_.requestsFor("/hub/user/whoami");
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "GET");
  EXPECT_EQ(requests[0].query, "access_token=" + model->accessToken() +
                                   "&installation_uuid=" + model->installationUUID() +
                                   "&device=iPhone7%2C2%20%28test%29%26x%3D1");
  EXPECT_EQ(requests[0].header("user-agent"), "Orvane 1.0");
}

TEST_F(HubRequestTest, AddressAndPathAreJoinedByExactlyOneSlash) {
  struct Case {
    std::string address;
    std::string path;
    std::string extraQuery;
    std::string expected;  // before the "?"
  };
  const std::string root = server_.url("");
  const Case cases[] = {
      {root + "/hub/", "user/whoami", "", root + "/hub/user/whoami"},
      {root + "/hub/", "/user/whoami", "", root + "/hub/user/whoami"},
      {root + "/hub", "user/whoami", "", root + "/hub/user/whoami"},
      {root + "/hub//", "//photo/upload", "hid=5", root + "/hub/photo/upload"},
  };
  const auto model = OrvHubCommunicationModel::sharedInstance();
  for (const Case& c : cases) {
    OrvHubCommunicationModel::setServerAddress(c.address);
    const std::string made = model->urlForPath(c.path, c.extraQuery);
    EXPECT_EQ(made.substr(0, made.find('?')), c.expected) << c.address << " " << c.path;
    EXPECT_EQ(made.substr(made.find('?') + 1),
              model->getTokenString() + (c.extraQuery.empty() ? "" : "&" + c.extraQuery));
  }
}

TEST_F(HubRequestTest, APostCarriesItsHeadersAndAGzipBody) {
  server_.handle("POST", "/hub/user/push", [](const TestHttpServer::Request& request) {
    return envelope({{"success", true},
                     {"return", {{"timestamp", 1700000123}, {"echo", request.body}}},
                     {"whoami", 7}});
  });
  net::HttpRequest request = ORVHubObjectController::createPostRequest(url("user/push"));
  EXPECT_EQ(request.method, net::Method::Post);
  EXPECT_EQ(request.timeoutSeconds, ORVHubObjectController::kRequestTimeout);
  EXPECT_TRUE(request.compressBody);
  EXPECT_FALSE(request.followRedirects);
  const nlohmann::json body = {{"bookmarks", nlohmann::json::array()}, {"language", "en"}};
  request.body = body.dump();
  const ORVHubResponse response = ORVHubObjectController::sendRequest(request, {true, true});
  EXPECT_TRUE(response.success()) << response.description();
  EXPECT_EQ(response.lastOnline(), 1700000123);
  EXPECT_EQ(response.whoAmI(), 7);
  const auto requests = server_.requestsFor("/hub/user/push");
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(requests[0].header("content-type"), "application/json");
  EXPECT_EQ(requests[0].header("content-encoding"), "gzip");
  EXPECT_EQ(requests[0].header("user-agent"), "Orvane 1.0");
  EXPECT_EQ(nlohmann::json::parse(requests[0].body), body);

  // The GET form: the user agent and the time-out, nothing else.
  const net::HttpRequest plain = ORVHubObjectController::createGetRequest("https://h/x");
  EXPECT_EQ(plain.method, net::Method::Get);
  EXPECT_TRUE(plain.body.empty());
  EXPECT_EQ(plain.headers, (net::HttpHeaders{{"User-Agent", "Orvane 1.0"}}));
  EXPECT_EQ(plain.timeoutSeconds, ORVHubObjectController::kRequestTimeout);
  EXPECT_FALSE(plain.followRedirects);
}

TEST_F(HubRequestTest, EveryReplyIsReadAsTheEnvelopeWhateverItsStatus) {
  struct Case {
    const char* path;
    TestHttpServer::Response reply;
    bool success;
    std::optional<std::string> msg;
    std::optional<std::int64_t> code;
    std::optional<std::int64_t> whoAmI;
  };
  const nlohmann::json blocked = {
      {"success", false}, {"errorMessage", "User is blocked"}, {"errorCode", 17}};
  TestHttpServer::Response notJson;
  notJson.body = "<html>Bad Gateway</html>";
  notJson.contentType = "text/html";
  TestHttpServer::Response notJsonError = notJson;
  notJsonError.status = 502;
  const std::vector<Case> cases = {
      {"/hub/ok", envelope({{"success", true}, {"return", nlohmann::json::array()}, {"whoami", 5}}),
       true, std::nullopt, std::nullopt, 5},
      {"/hub/refused", envelope(blocked), false, "User is blocked", 17, std::nullopt},
      {"/hub/error500", envelope({{"success", false}, {"errorCode", 16}}, 500), false, std::nullopt,
       16, std::nullopt},
      {"/hub/ok500", envelope({{"success", true}, {"whoami", 9}}, 500), true, std::nullopt,
       std::nullopt, 9},
      {"/hub/notjson", notJson, false, std::nullopt, std::nullopt, std::nullopt},
      {"/hub/notjson502", notJsonError, false, std::nullopt, std::nullopt, std::nullopt},
      {"/hub/nosuccess", envelope({{"return", 1}, {"whoami", 3}}), false, std::nullopt,
       std::nullopt, std::nullopt},
      {"/hub/stringcode", envelope({{"success", false}, {"errorCode", "17"}}), false, std::nullopt,
       std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    const TestHttpServer::Response reply = c.reply;
    server_.handle("GET", c.path, [reply](const TestHttpServer::Request&) { return reply; });
    const ORVHubResponse response = get(std::string(c.path).substr(5));
    EXPECT_EQ(response.success(), c.success) << c.path;
    EXPECT_EQ(response.msg(), c.msg) << c.path;
    EXPECT_EQ(response.errorCode(), c.code) << c.path;
    EXPECT_EQ(response.whoAmI(), c.whoAmI) << c.path;
  }
}

TEST_F(HubRequestTest, NoReplyIsTheTransportFailureWithoutTheQueryInAnyText) {
  std::vector<std::string> lines;
  base::LogCapture capture(
      [&](base::LogLevel, const std::string& component, const std::string& line) {
        lines.push_back(component + ": " + line);
      });
  server_.handle("POST", "/hub/drop", [](const TestHttpServer::Request&) {
    TestHttpServer::Response r = envelope({{"success", true}});
    r.dropAt = 2;
    return r;
  });
  server_.handle("GET", "/hub/stall", [](const TestHttpServer::Request&) {
    TestHttpServer::Response r = envelope({{"success", true}});
    r.stallAt = 1;
    return r;
  });
  std::vector<ORVHubResponse> failures;
  net::HttpRequest dropped = ORVHubObjectController::createPostRequest(url("drop"));
  dropped.body = "{}";
  failures.push_back(ORVHubObjectController::sendRequest(dropped));
  net::HttpRequest stalled = ORVHubObjectController::createGetRequest(url("stall"));
  stalled.timeoutSeconds = 0.3;
  failures.push_back(ORVHubObjectController::sendRequest(stalled));
  server_.releaseStalls();
  {
    TestHttpServer gone;
    OrvHubCommunicationModel::setServerAddress(gone.url("/hub/"));
  }
  failures.push_back(get("user/whoami"));
  const std::string token = OrvHubCommunicationModel::sharedInstance()->accessToken();
  for (const ORVHubResponse& response : failures) {
    EXPECT_FALSE(response.success());
    EXPECT_EQ(response.errorCode(), ORVHubResponse::kTransportErrorCode);
    ASSERT_TRUE(response.msg());
    EXPECT_FALSE(response.msg()->empty());
    EXPECT_EQ(response.msg()->find(token), std::string::npos) << *response.msg();
    EXPECT_EQ(response.errorUserMsg(),
              "Could not connect to Orvane Hub. Please check your Internet connection.");
  }
  ASSERT_FALSE(lines.empty());
  for (const auto& line : lines) {
    EXPECT_EQ(line.find("access_token"), std::string::npos) << line;
    EXPECT_EQ(line.find(token), std::string::npos) << line;
  }
}

TEST_F(HubRequestTest, OnlyHttpsOrALoopbackAddressCarriesTheKeys) {
  struct Case {
    const char* address;
    bool allowed;
  };
  const Case cases[] = {
      {"https://hub.orvane.example/", true},
      {"HTTPS://hub.orvane.example/api/", true},
      {"http://127.0.0.1:8080/hub/", true},
      {"http://127.4.5.6/hub/", true},
      {"http://localhost:9000/hub/", true},
      {"http://[::1]:9000/hub/", true},
      {"http://user@127.0.0.1/hub/", true},
      {"http://hub.orvane.example/", false},
      {"http://128.0.0.1/hub/", false},
      {"http://127.0.0.1.evil.example/", false},
      {"http://localhost.evil.example/", false},
      {"ftp://127.0.0.1/hub/", false},
      {"hub.orvane.example/", false},
      {"http://evil.example/?h=127.0.0.1", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(OrvHubCommunicationModel::isAllowedServerAddress(c.address), c.allowed) << c.address;
  }

  std::vector<std::string> lines;
  base::LogCapture capture(
      [&](base::LogLevel, const std::string&, const std::string& line) { lines.push_back(line); });
  useHubAddress("http://hub.orvane.example/hub/");
  for (int i = 0; i < 2; ++i) {
    const ORVHubResponse response = get("user/whoami");
    EXPECT_EQ(response.errorCode(), ORVHubResponse::kTransportErrorCode);
  }
  EXPECT_EQ(server_.requests().size(), 0u);
  std::size_t refusals = 0;
  for (const auto& line : lines) refusals += line.find("refused") != std::string::npos;
  EXPECT_EQ(refusals, 1u);

  // No address at all: the same failure, said once, and nothing is sent.
  lines.clear();
  OrvHubCommunicationModel::setServerAddress(std::nullopt);
  for (const char* info : {"", "\"HUB_URL\": \"\""}) {
    writeInfo("com.orvane.citymaps", info);
    EXPECT_EQ(get("user/whoami").errorCode(), ORVHubResponse::kTransportErrorCode) << info;
  }
  EXPECT_EQ(server_.requests().size(), 0u);
  std::size_t offline = 0;
  for (const auto& line : lines) {
    offline += line.find("no Hub is configured") != std::string::npos;
    EXPECT_EQ(line.find("request to"), std::string::npos) << line;
  }
  EXPECT_EQ(offline, 1u);
}

TEST(HubAddress, TheHostIsReadAsTheHttpClientReadsIt) {
  struct Case {
    const char* address;
    const char* host;
  };
  const Case cases[] = {
      {"https://Hub.Orvane.Example/api/", "hub.orvane.example"},
      {"http://user:secret@127.0.0.1:8080/hub/", "127.0.0.1"},
      {"http://a@b@localhost/", "localhost"},
      {"http://[::1]:9000/hub/", "::1"},
      {"https://hub.orvane.example?x=@evil.example", "hub.orvane.example"},
      {"https://hub.orvane.example#@evil.example", "hub.orvane.example"},
      // A backslash belongs to the user info, as the HTTP client reads it.
      {"https://hub.orvane.example\\@evil.example/p", "evil.example"},
      {"http://[::1/hub/", ""},
      {"https:///hub/", ""},
      {"hub.orvane.example/hub/", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(OrvHubCommunicationModel::hostOfAddress(c.address), c.host) << c.address;
  }
}

TEST_F(HubRequestTest, CertificatesAreVerified) {
  base::LogCapture quiet([](base::LogLevel, const std::string&, const std::string&) {});
  auto secure = TestHttpServer::makeHttps();
  ASSERT_TRUE(secure->isRunning());
  secure->handle("GET", "/hub/user/whoami", [](const TestHttpServer::Request&) {
    return envelope({{"success", true}, {"whoami", 1}});
  });
  useHubAddress(secure->url("/hub/"));
  EXPECT_EQ(get("user/whoami").errorCode(), ORVHubResponse::kTransportErrorCode);
  EXPECT_TRUE(secure->requests().empty());

  const std::string authority = temp_.file("authority.pem");
  ASSERT_TRUE(base::files::writeFileAtomically(authority, secure->certificatePem()));
  ORVHubObjectController::setHttpClient(std::make_shared<net::CurlHttpClient>(authority));
  EXPECT_TRUE(get("user/whoami").success());
}

TEST(HubResponse, ErrorCodesGiveTheirUserTexts) {
  struct Case {
    std::optional<std::int64_t> code;
    std::optional<std::string> text;
  };
  const Case cases[] = {
      {-5, "Could not connect to Orvane Hub. Please check your Internet connection."},
      {1, "An error occurred."},
      {30, "An error occurred."},
      {6, "Orvane Hub Database connection error."},
      {16, "Orvane Hub Database connection error."},
      {12, "User not found. Please verify your email address and try again."},
      {14, "The old password is incorrect."},
      {19, "An error occurred while sending email. Please check the email address you entered."},
      {5, std::nullopt},
      {17, std::nullopt},
      {std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    ORVHubResponse response;
    response.setErrorCode(c.code);
    EXPECT_EQ(response.errorUserMsg(), c.text) << c.code.value_or(0);
  }
}

TEST_F(HubRequestTest, TheGenericErrorTextNamesTheSupportAddress) {
  ORVHubResponse response;
  response.setErrorCode(2);
  EXPECT_EQ(response.errorUserMsg(), "An error occurred. Please contact help@orvane.example");
}

TEST(HubResponse, OnlyCode17Or18OrAn401MeansABlockedOrDeletedAccountNeverTheGenericCode1) {
  struct Case {
    bool success;
    std::optional<std::int64_t> code;
    bool blocked;
  };
  const Case cases[] = {{false, 1, false},  {false, 17, true},           {false, 18, true},
                        {false, 11, false}, {false, -5, false},          {true, 17, false},
                        {true, 1, false},   {false, std::nullopt, false}};
  for (const Case& c : cases) {
    ORVHubResponse response;
    response.setSuccess(c.success);
    response.setErrorCode(c.code);
    EXPECT_EQ(response.userIsBlockedOrDeleted(), c.blocked)
        << c.success << " " << c.code.value_or(0);
  }

  // As replies arrive: the HTTP status 401 says the token is refused,
  // whatever the body says.
  struct Reply {
    int status;
    const char* body;
    bool success;
    bool blocked;
  };
  const Reply replies[] = {
      {401, R"({"success": false, "errorCode": 5})", false, true},
      {401, R"({"success": true, "return": {}})", false, true},
      {401, "Unauthorized", false, true},
      {403, R"({"success": false, "errorCode": 1, "errorMessage": "error"})", false, false},
      {200, R"({"success": false, "errorCode": 18})", false, true},
      {200, R"({"success": true, "return": {}})", true, false},
  };
  for (const Reply& r : replies) {
    net::HttpResponse reply;
    reply.status = r.status;
    reply.body = r.body;
    const ORVHubResponse response = ORVHubResponse::fromReply(reply);
    EXPECT_EQ(response.success(), r.success) << r.status << " " << r.body;
    EXPECT_EQ(response.userIsBlockedOrDeleted(), r.blocked) << r.status << " " << r.body;
  }
  EXPECT_EQ(ORVHubResponse().description(), "success: 0, msg: , errorCode: 0, userMsg:  ");
}

// A reply far below the byte limit that would parse into gigabytes (millions
// of empty objects) is refused before it is parsed, as a reply that is not
// an envelope.
TEST(HubReplyLimits, AReplyOfTooManyValuesIsAFailure) {
  std::vector<std::string> lines;
  base::LogCapture capture(
      [&](base::LogLevel, const std::string&, const std::string& line) { lines.push_back(line); });
  net::HttpResponse reply;
  reply.status = 200;
  reply.body = R"({"success": true, "return": [)";
  for (std::size_t i = 0; i < ORVHubResponse::kMaxReplyValues; ++i) reply.body += "{},";
  reply.body += "{}]}";
  ASSERT_LT(reply.body.size(), ORVHubResponse::kMaxReplyBytes);
  const ORVHubResponse refused = ORVHubResponse::fromReply(reply);
  EXPECT_FALSE(refused.success());
  EXPECT_FALSE(refused.errorCode());
  EXPECT_FALSE(refused.refusedByHub());
  EXPECT_TRUE(refused.hubResponseObject().is_null());
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("a Hub reply is made of more than the 2000000 values"), std::string::npos)
      << lines[0];

  reply.body = R"({"success": true, "return": [{}, {}]})";
  EXPECT_EQ(ORVHubResponse::fromReply(reply).hubResponseObject().size(), 2u);
}

// Texts from the Hub are cut to their field before a record holds them: a
// profile name of 5 MB froze every screen that laid it out.
TEST(HubReplyLimits, TextsAreCutToTheirFieldNeverInsideACharacter) {
  struct Case {
    const char* label;
    nlohmann::json value;
    std::size_t maxLength;
    std::optional<std::string> cut;
  };
  std::string accents;
  for (int i = 0; i < 300; ++i) accents += "\xC3\xA9";  // é, one unit
  std::string faces;
  for (int i = 0; i < 200; ++i) faces += "\xF0\x9F\x98\x80";  // two units each
  const Case cases[] = {
      {"short", "Ana", 255, "Ana"},
      {"at the length", std::string(255, 'a'), 255, std::string(255, 'a')},
      {"longer", std::string(5u << 20, 'a'), 255, std::string(255, 'a')},
      {"two bytes a unit", accents, 255, accents.substr(0, 510)},
      {"a pair not split", faces, 255, faces.substr(0, 127 * 4)},
      {"not a text", 5, 255, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ORVHubObject::cStr(c.value, c.maxLength), c.cut) << c.label;
  }
  EXPECT_EQ(ORVHubObject::cStr(std::string(20000, 'b'))->size(), ORVHubObject::kMaxTextLength);
}

TEST(HubReplyLimits, OnlyWholeNumbersFrom1To2Pow63Minus1AreHubIds) {
  for (const nlohmann::json& odd : hubtest::oddHubIds()) {
    EXPECT_EQ(ORVHubObject::cHubId(odd), std::nullopt) << odd.dump();
  }
  EXPECT_EQ(ORVHubObject::cHubId(1), 1);
  EXPECT_EQ(ORVHubObject::cHubId(77.0), 77);
  EXPECT_EQ(ORVHubObject::cHubId(static_cast<std::uint64_t>(INT64_MAX)), INT64_MAX);
  // A number past the signed range is no number at all, never a negative one.
  EXPECT_EQ(ORVHubObject::cNumber(static_cast<std::uint64_t>(-1)), std::nullopt);
}

TEST_F(HubRequestTest, AUserOfAHubListWithoutAUsableIdIsLeftOutWithALogLine) {
  nlohmann::json users = nlohmann::json::array({{{"name", "no id"}}});
  for (const nlohmann::json& odd : hubtest::oddHubIds()) users.push_back({{"id", odd}});
  users.push_back({{"id", 41}, {"name", "Ana"}});
  std::vector<std::string> lines;
  const auto made = [&] {
    base::LogCapture capture(
        [&](base::LogLevel level, const std::string&, const std::string& line) {
          if (level == base::LogLevel::Warning) lines.push_back(line);
        });
    return ORVHubRecommendationController::getUsersFromResult(users, false);
  }();
  ASSERT_EQ(made.size(), 1u);
  EXPECT_EQ(made[0]->hubID(), 41);
  EXPECT_EQ(lines.size(), users.size() - 1);
}

TEST_F(HubRequestTest, AUserOfAHubListHoldsItsTextsCutToTheirFields) {
  const std::string huge(5u << 20, 'x');
  const nlohmann::json users = nlohmann::json::array(
      {{{"id", 41}, {"name", huge}, {"about", huge}, {"location", huge}, {"pic", huge}}});
  const auto made = ORVHubRecommendationController::getUsersFromResult(users, false);
  ASSERT_EQ(made.size(), 1u);
  EXPECT_EQ(made[0]->name()->size(), ORVHubObject::kMaxNameLength);
  EXPECT_EQ(made[0]->about()->size(), ORVHubObject::kMaxAboutLength);
  EXPECT_EQ(made[0]->location()->size(), ORVHubObject::kMaxNameLength);
  EXPECT_EQ(made[0]->imageURLString()->size(), ORVHubObject::kMaxURLLength);
}

}  // namespace
