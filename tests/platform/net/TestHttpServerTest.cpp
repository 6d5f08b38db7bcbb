// The scripted peer is shared by the tests of several modules; these cases pin
// down the web-server behaviour they rely on.
#include <gtest/gtest.h>

#include "platform/base/Log.h"
#include "platform/net/CurlHttpClient.h"
#include "platform/net/support/TestHttpServer.h"

namespace {

using orvtest::TestHttpServer;

// Takes the headers by value, so the table's entries are copied for the request and can still be
// read for the label afterwards.
net::HttpResponse get(net::HttpClient& client, const std::string& url, net::HttpHeaders headers) {
  net::HttpRequest request = net::HttpRequest::get(url, 10.0);
  request.headers = std::move(headers);
  return client.send(request);
}

// Runs a table of Range and If-Range requests against one ten-byte file. An open range "bytes=4-"
// ends at the last byte, 9. A matching ETag or Last-Modified in If-Range keeps the 206, an
// outdated one brings the whole file with 200, and a start equal to the size is already out of
// range.
TEST(TestHttpServer, AnswersRangesAsAWebServerDoes) {
  TestHttpServer server;
  ASSERT_TRUE(server.isRunning());
  net::CurlHttpClient client;
  server.serveFile("/f",
                   TestHttpServer::File("0123456789").withETag("\"a\"").withLastModified("Mon"));
  struct Case {
    net::HttpHeaders headers;
    int status;
    std::string body;
    std::string contentRange;
  } cases[] = {
      {{}, 200, "0123456789", ""},
      {{{"Range", "bytes=4-"}}, 206, "456789", "bytes 4-9/10"},
      {{{"Range", "bytes=2-4"}}, 206, "234", "bytes 2-4/10"},
      {{{"Range", "bytes=4-"}, {"If-Range", "\"a\""}}, 206, "456789", "bytes 4-9/10"},
      {{{"Range", "bytes=4-"}, {"If-Range", "Mon"}}, 206, "456789", "bytes 4-9/10"},
      {{{"Range", "bytes=4-"}, {"If-Range", "\"old\""}}, 200, "0123456789", ""},
      {{{"Range", "bytes=10-"}}, 416, "", "bytes */10"},
  };
  for (const auto& c : cases) {
    // The label joins the Range and If-Range values, so a failure names its case.
    std::string label = c.headers.empty() ? "plain" : c.headers.front().second;
    if (c.headers.size() > 1) label += " " + c.headers.back().second;
    net::HttpResponse response = get(client, server.url("/f"), c.headers);
    EXPECT_EQ(response.status, c.status) << label;
    EXPECT_EQ(response.body, c.body) << label;
    // An absent header compares as an empty string, which is what the 200 cases expect.
    EXPECT_EQ(response.header("Content-Range").value_or(""), c.contentRange) << label;
  }
  EXPECT_EQ(get(client, server.url("/f"), {}).header("ETag"), "\"a\"");
}

// The file breaks off at byte 400 of 1000. The HEAD must leave the fault in place, the first GET
// uses it up and ends in an error, and the second GET gets all 1000 bytes.
TEST(TestHttpServer, FaultsHitOnlyTheNextGetAnswers) {
  base::LogCapture quiet([](base::LogLevel, const std::string&, const std::string&) {});
  TestHttpServer server;
  net::CurlHttpClient client;
  server.serveFile("/f", TestHttpServer::File(std::string(1000, 'z')).droppingAt(400));
  EXPECT_EQ(client.head(server.url("/f"), 5.0).status, 200) << "HEAD is not a GET answer";
  net::HttpResponse dropped = get(client, server.url("/f"), {});
  ASSERT_TRUE(dropped.error);
  EXPECT_EQ(dropped.error->code, net::ErrorCode::NetworkConnectionLost);
  EXPECT_EQ(get(client, server.url("/f"), {}).body.size(), 1000u);
}

TEST(TestHttpServer, RecordsRequestsAndRunsHandlers) {
  TestHttpServer server;
  net::CurlHttpClient client;
  server.handle("GET", "/hub/user", [](const TestHttpServer::Request& r) {
    TestHttpServer::Response response;
    response.body = "{\"q\":\"" + r.query + "\"}";
    response.contentType = "application/json";
    return response;
  });
  // The route is found by the path alone; the part after the question mark reaches the handler as
  // its query.
  net::HttpResponse response = get(client, server.url("/hub/user?a=1&b=2"), {{"X-Test", "yes"}});
  EXPECT_EQ(response.status, 200);
  EXPECT_EQ(response.body, "{\"q\":\"a=1&b=2\"}");
  auto recorded = server.requestsFor("/hub/user");
  ASSERT_EQ(recorded.size(), 1u);
  // Names are recorded in lower case and the wanted name is lowered too, so any spelling finds the
  // header.
  EXPECT_EQ(recorded[0].header("X-TEST"), "yes");
  // With neither a route nor a fallback handler, the server answers 404.
  EXPECT_EQ(get(client, server.url("/nothing"), {}).status, 404);
}

}  // namespace
