// What the Hub client takes from outside: a reply that redirects the request
// elsewhere is a failed request and nothing reaches the other address, for
// every kind of Hub request; JSON nested too deep or too long fails its read
// cleanly (a logged line) at every place it enters, instead of overflowing
// the stack when the value is copied.
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "hub/ORVHubImageController.h"
#include "hub/ORVHubObjectController.h"
#include "hub/ORVHubPOIImage.h"
#include "hub/ORVHubPersistController.h"
#include "hub/ORVHubRecommendationController.h"
#include "hub/ORVHubResponse.h"
#include "hub/ORVHubUser.h"
#include "hub/OrvHubCommunicationModel.h"
#include "hub/sync/ORVHubChangeSet.h"
#include "places/ORVMapObject.h"
#include "platform/base/Files.h"
#include "platform/base/Log.h"
#include "platform/base/Zlib.h"
#include "platform/crypto/SecretStore.h"
#include "platform/net/CurlHttpClient.h"
#include "platform/net/Http.h"
#include "platform/net/support/TestHttpServer.h"
#include "shell/ORVApplicationBundle.h"
#include "userdata/UserDataTestSupport.h"

namespace {

using orvtest::TestHttpServer;

// Gives well-formed JSON of 2 × depth bytes, for example "[[]]" for a depth of 2. As the text is
// valid, a read that fails on it fails for its depth and not for its syntax.
std::string nestedArrays(std::size_t depth) {
  return std::string(depth, '[') + std::string(depth, ']');
}

// Runs the real HTTP client against two local servers: hub_ is the address the client is set to,
// elsewhere_ is known to it only through a Location header. gtest builds a new fixture for each
// test, so both servers start with no handlers and no recorded requests.
class HubOutsideInputTest : public userdatatest::UserDataTest {
 protected:
  // The servers are checked before their address is handed on. The address, the client and the
  // time-out are set through static calls and outlive the fixture, so whatever is added here needs
  // its counterpart in TearDown.
  void SetUp() override {
    UserDataTest::SetUp();
    ASSERT_TRUE(hub_.isRunning());
    ASSERT_TRUE(elsewhere_.isRunning());
    OrvHubCommunicationModel::setServerAddress(hub_.url("/hub/"));
    ORVHubObjectController::setHttpClient(std::make_shared<net::CurlHttpClient>());
    ORVHubChangeSet::setTimeoutForTesting(5);
  }
  // Puts the static settings back while hub_ and elsewhere_ still exist, since members are
  // destroyed only after TearDown. Otherwise a later test could inherit the address of a server
  // that is gone.
  void TearDown() override {
    ORVHubChangeSet::setTimeoutForTesting(0);
    ORVHubObjectController::setHttpClient(nullptr);
    OrvHubCommunicationModel::setServerAddress(std::nullopt);
    UserDataTest::TearDown();
  }
  std::string url(const std::string& path) {
    return OrvHubCommunicationModel::sharedInstance()->urlForPath(path);
  }

  TestHttpServer hub_;
  TestHttpServer elsewhere_;
};

// One kind of Hub request: runs it; true when it did not fail as refused.
struct HubCall {
  const char* label;
  // The closures capture the test's locals by reference, so they may run only inside the test that
  // built them.
  std::function<bool()> run;
};

TEST_F(HubOutsideInputTest, NoHubRequestFollowsARedirect) {
  // The other address answers with a valid success. A client that followed the redirect would
  // therefore show it twice: run() would return true and elsewhere_ would have recorded a request.
  elsewhere_.handleAny([](const TestHttpServer::Request&) {
    TestHttpServer::Response r;
    r.body = R"({"success": true, "return": {"timestamp": 1700000000}, "whoami": 500})";
    r.contentType = "application/json";
    return r;
  });
  // The loop below changes the status between calls and the handler reads it while serving, so one
  // handler covers all the redirect codes.
  std::atomic<int> status = 0;
  hub_.handleAny([&](const TestHttpServer::Request& request) {
    TestHttpServer::Response r;
    r.status = status.load();
    // The target keeps the path and query of the request, so a followed redirect would arrive at
    // elsewhere_ with everything its query held.
    r.headers = {{"Location", elsewhere_.url(request.path + "?" + request.query)}};
    // A body the Hub would send: it must not be taken as the answer.
    r.body = R"({"success": true, "return": {"timestamp": 1700000000}, "whoami": 500})";
    r.contentType = "application/json";
    return r;
  });

  // A photo with its large copy on the device and on the Hub.
  auto photo = std::make_shared<ORVHubPOIImage>();
  photo->change([](ORVHubPOIImageValues& v) {
    v.fileName = "bolsa.jpg";
    v.hubMapObjectID = 473;
  });
  ASSERT_TRUE(base::files::createDirectories(ORVHubPOIImage::getLargeImagePath()));
  // The upload needs a file to send. The loop expects one request at the Hub from each call, so an
  // upload that gave up before sending would fail the test instead of passing as refused.
  ASSERT_TRUE(base::files::writeFileAtomically(
      base::files::join(ORVHubPOIImage::getLargeImagePath(), "bolsa.jpg"), "jpeg bytes"));
  // No file named ribeira.jpg is written here, so the large image can only come from largeURL. The
  // last check of the test relies on this too: a file of that name could only be the saved body of
  // a redirect or of its target.
  auto remotePhoto = std::make_shared<ORVHubPOIImage>();
  remotePhoto->change([&](ORVHubPOIImageValues& v) {
    v.fileName = "ribeira.jpg";
    v.largeURL = hub_.url("/hub/photos/l/ribeira.jpg");
  });
  auto user = ORVHubUser::initFromHub();
  user->setHubID(501);
  // Anything but the failure of a request that got no answer from the Hub.
  auto notRefused = [](const ORVHubResponse& response) {
    // Just one outcome gives false: no success, together with the transport error code. An error
    // code read from a reply's body counts as an answer and fails the test.
    return response.success() || response.errorCode() != ORVHubResponse::kTransportErrorCode;
  };
  const std::vector<HubCall> calls = {
      {"GET",
       [&] {
         return notRefused(ORVHubObjectController::sendRequest(
             ORVHubObjectController::createGetRequest(url("user/whoami"))));
       }},
      {"POST",
       [&] {
         net::HttpRequest request = ORVHubObjectController::createPostRequest(url("user/profile"));
         request.body = R"({"about": "private"})";
         return notRefused(ORVHubObjectController::sendRequest(request));
       }},
      {"a request made by hand",
       [&] {
         // Built without createGetRequest, so the refusal has to hold in the sending as well and
         // not only for requests that the create functions prepared.
         return notRefused(
             ORVHubObjectController::sendRequest(net::HttpRequest::get(url("user/whoami"), 5)));
       }},
      {"change-set sync", [&] { return notRefused(ORVHubChangeSet::sync(1690000000, {})); }},
      {"change-set push", [&] { return notRefused(ORVHubChangeSet::push({})); }},
      {"pull", [&] { return notRefused(ORVHubChangeSet::pull()); }},
      {"ratings of a city",
       [&] {
         return notRefused(
             ORVHubRecommendationController::getRecommendationForUser(*user, "Porto"));
       }},
      {"photo upload", [&] { return notRefused(ORVHubImageController::uploadImage(*photo)); }},
      {"photo download", [&] { return remotePhoto->getLargeImageRaw().has_value(); }},
  };
  const std::string token = OrvHubCommunicationModel::sharedInstance()->accessToken();
  // Clients commonly turn a POST into a GET on 301 and 302, while 307 and 308 ask for the same
  // method and body again, so both kinds are tried. Four codes and nine calls make 36 runs.
  for (const int redirect : {301, 302, 307, 308}) {
    status = redirect;
    for (const HubCall& call : calls) {
      // Cleared before each call so that the count of 1 below belongs to this call alone. It shows
      // both that the request was sent and that it was not repeated.
      hub_.clearRequests();
      std::vector<std::string> lines;
      {
        // The capture ends with the inner block, before the lines are examined, and lines is
        // declared outside it so that it outlives the callback writing to it.
        base::LogCapture capture([&](base::LogLevel, const std::string&, const std::string& line) {
          lines.push_back(line);
        });
        EXPECT_FALSE(call.run()) << call.label << " answered " << redirect;
      }
      EXPECT_EQ(hub_.requests().size(), 1u) << call.label << ": the Hub was asked";
      // Without a logged line the loop below would check nothing and still pass.
      EXPECT_FALSE(lines.empty()) << call.label;
      for (const std::string& line : lines) {
        EXPECT_EQ(line.find(token), std::string::npos) << call.label << ": " << line;
        EXPECT_EQ(line.find("access_token"), std::string::npos) << call.label << ": " << line;
      }
    }
  }
  // elsewhere_ is not cleared between calls, so this one check covers all the runs.
  EXPECT_TRUE(elsewhere_.requests().empty());
  EXPECT_FALSE(
      base::files::exists(base::files::join(ORVHubPOIImage::getLargeImagePath(), "ribeira.jpg")));
}

TEST_F(HubOutsideInputTest, JsonNestedTooDeepOrTooLongFailsItsReadCleanly) {
  const std::string deep = nestedArrays(200000);  // about 400 KB
  auto hubReply = [](std::string body) {
    TestHttpServer::Response r;
    r.body = std::move(body);
    r.contentType = "application/json";
    return r;
  };
  hub_.handle("GET", "/hub/user/whoami",
              [&](const TestHttpServer::Request&) { return hubReply(deep); });
  // The reply around the deep value is complete and says success, so success() can turn false only
  // because of the nesting in one of its fields.
  hub_.handle("POST", "/hub/user/sync/1690000000", [&](const TestHttpServer::Request&) {
    return hubReply(R"({"success": true, "whoami": 500, "return": {"timestamp": 1700000000,
                        "bookmarks": )" +
                    deep + "}}");
  });
  hub_.handle("GET", "/hub/user/pull", [&](const TestHttpServer::Request&) {
    return hubReply(R"({"success": true, "return": )" + deep + "}");
  });
  // Hub id 475 is the place that the bookmark case below names. Its annotation is then looked up
  // by the local id 14.
  execute(
      "insert into MapObject (Local_MapObj_ID, Hub_MapObj_ID, MapOBJ_TYPE, OBJECT_NAME, "
      "persistState, lastUpdated) values (14, 475, 0, 'Ribeira', 0, 0)");
  const std::string resources = temp_.file("deep-resources");
  ASSERT_TRUE(base::files::createDirectories(resources));
  // A plain readable key stands before the deep part, here and in the secrets file. If a reader
  // kept what it had parsed before giving up, that key would have a value and the entry would
  // fail.
  ASSERT_TRUE(base::files::writeFileAtomically(base::files::join(resources, "Info.json"),
                                               R"({"CFBundleName": "Orvane", "x": )" + deep + "}"));
  const std::string secrets = temp_.file("secrets.json");
  ASSERT_TRUE(base::files::writeFileAtomically(secrets, R"({"token": "t", "x": )" + deep + "}"));

  struct Entry {
    const char* label;
    std::function<bool()> readAnything;  // true when the deep or long part got through
  };
  const std::vector<Entry> entries = {
      {"a Hub reply",
       [&] {
         return ORVHubObjectController::sendRequest(
                    ORVHubObjectController::createGetRequest(url("user/whoami")))
             .success();
       }},
      {"a change-set reply", [] { return ORVHubChangeSet::sync(1690000000, {}).success(); }},
      {"a pull reply", [] { return ORVHubChangeSet::pull().success(); }},
      {"a Hub reply over the size limit",
       [] {
         // Built by hand, without the server. The string alone has kMaxReplyBytes characters, so
         // the JSON around it takes the body over the limit. Nothing in it is nested, which leaves
         // the length as the only ground for refusal.
         net::HttpResponse reply;
         reply.status = 200;
         reply.body = R"({"success": true, "return": ")" +
                      std::string(ORVHubResponse::kMaxReplyBytes, 'x') + "\"}";
         return ORVHubResponse::fromReply(reply).success();
       }},
      {"a bookmark's meta in a change set",
       [&] {
         // The meta is a string that holds JSON, so the change set itself is shallow. The depth
         // appears only when the string is parsed in turn, a separate place of entry from the
         // reply.
         nlohmann::json result = {
             {"bookmarks", {{{"mapobjId", 475}, {"meta", R"({"pinned": )" + deep + "}"}}}}};
         ORVHubChangeSet::getSynResult(result, 500, false);
         return value("select ifnull(pinned, 0) from Annotation where anno_mapobj_id=14") == "1";
       }},
      {"a cached place's details",
       [&] {
         // The same details without the deep part are read: the phone shows.
         const auto shallow = base::zlib::gzipCompress(R"({"PHONE": "+351", "x": [[1]]})");
         const auto meta = base::zlib::gzipCompress(R"({"PHONE": "+351", "x": )" + deep + "}");
         // A failed compression returns true, which the loop reports as a failure, so the case
         // cannot pass without having run.
         if (!meta || !shallow) return true;
         // The blobs fill the placeholders in order: the deep details go to place 477 and the
         // shallow ones to 478.
         ORVHubPersistController::sharedInstance()->inDatabase([&](base::Database& db) {
           db.update(
               "insert into MapObject (Local_MapObj_ID, Hub_MapObj_ID, MapOBJ_TYPE, "
               "OBJECT_NAME, meta, persistState, lastUpdated) values (16, 477, 1, "
               "'Café Majestic', ?, 0, 0), (17, 478, 1, 'Café Guarany', ?, 0, 0)",
               {base::SqlValue::blob(*meta), base::SqlValue::blob(*shallow)});
         });
         const auto control = ORVHubObjectController::getMapObjectFromHubMapObjectID(478);
         EXPECT_TRUE(control && control->phone() == "+351");
         const auto place = ORVHubObjectController::getMapObjectFromHubMapObjectID(477);
         // A place that is missing altogether also counts as a failure: the row must still load,
         // only without its phone.
         return !place || place->phone().has_value();
       }},
      {"the information file",
       [&] {
         ORVApplicationBundle::loadMainBundle(resources, std::nullopt);
         return ORVApplicationBundle::stringForInfoDictionaryKey("CFBundleName").has_value();
       }},
      {"the secret store",
       [&] { return crypto::SecretStore(secrets, "test").item("token").has_value(); }},
  };
  for (const Entry& entry : entries) {
    std::vector<std::string> lines;
    {
      base::LogCapture capture(
          [&](base::LogLevel, const std::string& component, const std::string& line) {
            // A file of the storage is named damaged by its owner's component.
            if (component == "json" || line.find(" is damaged (") != std::string::npos) {
              lines.push_back(line);
            }
          });
      EXPECT_FALSE(entry.readAnything()) << entry.label;
    }
    // An ASSERT, since lines[0] is read next and would be out of range on an empty vector.
    ASSERT_EQ(lines.size(), 1u) << entry.label;
    EXPECT_TRUE(lines[0].find("not read") != std::string::npos ||
                lines[0].find(" is damaged (") != std::string::npos)
        << lines[0];
  }
}

}  // namespace

namespace outsideinput {
namespace {

class HubOversizeReplyTest : public userdatatest::UserDataTest {
 protected:
  void SetUp() override {
    UserDataTest::SetUp();
    ASSERT_TRUE(hub_.isRunning());
    OrvHubCommunicationModel::setServerAddress(hub_.url("/hub/"));
    ORVHubObjectController::setHttpClient(std::make_shared<net::CurlHttpClient>());
  }
  void TearDown() override {
    // Comes first so that no answer is still held at its stall when the server is destroyed with
    // the fixture.
    hub_.releaseStalls();
    ORVHubObjectController::setHttpClient(nullptr);
    OrvHubCommunicationModel::setServerAddress(std::nullopt);
    UserDataTest::TearDown();
  }
  TestHttpServer hub_;
};

// A reply that announces more than the limit is refused on its length, before
// its body is read: the answer here stalls after its first megabyte, so a
// client that reads on waits for its time-out instead.
TEST_F(HubOversizeReplyTest, AReplyAnnouncedLargerThanTheLimitIsRefusedAtOnce) {
  std::atomic<int> pulls{0};
  hub_.handle("GET", "/hub/user/pull", [&](const TestHttpServer::Request&) {
    ++pulls;
    TestHttpServer::Response r;
    r.body = R"({"success": true, "return": ")" + std::string(ORVHubResponse::kMaxReplyBytes, 'x') +
             "\"}";
    r.contentType = "application/json";
    // The stall comes after 1,048,576 bytes, so a client that wants the whole body does not get it
    // while the stall lasts.
    r.stallAt = 1u << 20;
    return r;
  });
  const ORVHubResponse pulled = ORVHubChangeSet::pull();
  EXPECT_FALSE(pulled.success());
  // A time-out would also give no success, so the wording is what tells a refusal for size from a
  // read that waited in vain.
  EXPECT_NE(pulled.description().find("larger than"), std::string::npos) << pulled.description();
  // A refused reply must not be asked for again: the handler ran once.
  EXPECT_EQ(pulls.load(), 1);
}

}  // namespace
}  // namespace outsideinput
