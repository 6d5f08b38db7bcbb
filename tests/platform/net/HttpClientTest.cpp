/*
 * Runs the curl client against a scripted local server and compares what the caller gets, what
 * lands on disk and which requests the server saw. Plain requests block until they return a
 * response; downloads run on a transfer thread and report through the main run loop, so a test has
 * to run that loop until an outcome arrives. An interrupted download leaves its data and a
 * validator record at the partial path. Many tests break off a first transfer and then check
 * whether the next one continues that data or starts again.
 */
#include <cerrno>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <curl/curl.h>
#include <gtest/gtest.h>

#include "platform/base/Files.h"
#include "platform/base/Log.h"
#include "platform/base/RunLoop.h"
#include "platform/net/CurlHttpClient.h"
#include "platform/net/DownloadTask.h"
#include "platform/net/PartialDownload.h"
#include "platform/net/support/TestHttpServer.h"
#include "support/TempDir.h"

namespace {

using orvtest::TestHttpServer;

// Everything one download reported, in order.
struct DownloadResult {
  std::vector<net::DownloadProgress> progress;
  bool finished = false;
  std::optional<net::HttpError> failure;
  // What the tests wait for: progress alone does not end a download, either outcome does.
  bool ended() const { return finished || failure.has_value(); }
};

// Gives each test its own server, directory and client. Members are destroyed in reverse order, so
// the client goes first and joins its transfer thread while the server, the directory and the log
// capture still exist. Keep the client declared last.
class HttpClientTest : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running against a server that did not start.
  void SetUp() override { ASSERT_TRUE(server.isRunning()); }

  // The requests of one test share both paths, so a second download finds what the first one left.
  // The "resume" directory does not exist at first; tests that put data there themselves create
  // it.
  net::DownloadRequest request(const std::string& path) {
    net::DownloadRequest r;
    r.url = server.url(path);
    r.destinationPath = dir.file("dest.bin");
    r.partialDataPath = dir.file("resume/dest.bin");
    return r;
  }

  // The callbacks share ownership of the result, so a report that arrives late still writes to
  // living memory. They name no loop and so run on the main one.
  std::shared_ptr<net::DownloadTask> start(const net::DownloadRequest& r,
                                           std::shared_ptr<DownloadResult> result) {
    net::DownloadCallbacks callbacks;
    callbacks.progress = [result](const net::DownloadProgress& p) {
      result->progress.push_back(p);
    };
    callbacks.finished = [result] { result->finished = true; };
    callbacks.failed = [result](const net::HttpError& e) { result->failure = e; };
    return client->startDownload(r, callbacks);
  }

  // Holds the task while the main loop runs, for at most 20 seconds. If the time runs out, the
  // expectation fails and the result returned has neither outcome.
  DownloadResult download(const net::DownloadRequest& r) {
    auto result = std::make_shared<DownloadResult>();
    auto task = start(r, result);
    EXPECT_TRUE(base::RunLoop::main().runUntil([&] { return result->ended(); }, 20.0));
    return *result;
  }

  // A missing file reads as empty, so tests that need to tell the two apart also ask exists().
  std::string contents(const std::string& path) { return base::files::readFile(path).value_or(""); }

  base::LogCapture quiet{[](base::LogLevel, const std::string&, const std::string&) {}};
  orvtest::TempDir dir;
  TestHttpServer server;
  std::unique_ptr<net::CurlHttpClient> client = std::make_unique<net::CurlHttpClient>();
};

TEST_F(HttpClientTest, HeadAnswersTheStatusWithoutABodyAndAsksForAFreshAnswer) {
  server.serveFile("/v6/paris.v44.zip", TestHttpServer::File(std::string(1000, 'x')));
  server.serveStatus("/v6/gone.zip", 500);
  struct Case {
    const char* path;
    int status;
  } cases[] = {{"/v6/paris.v44.zip", 200}, {"/v6/missing.zip", 404}, {"/v6/gone.zip", 500}};
  for (const auto& c : cases) {
    net::HttpResponse response = client->head(server.url(c.path), 10.0);
    // An error status is still an answer: error stays empty for 404 and 500, and the caller has to
    // look at the status.
    EXPECT_FALSE(response.error) << c.path;
    EXPECT_EQ(response.status, c.status) << c.path;
    EXPECT_TRUE(response.body.empty()) << c.path;
  }
  // Fetched before the last HEAD of this test, so the list holds just the request from the loop.
  auto heads = server.requestsFor("/v6/paris.v44.zip");
  ASSERT_EQ(heads.size(), 1u);
  EXPECT_EQ(heads[0].method, "HEAD");
  EXPECT_EQ(heads[0].header("cache-control").value_or(""), "no-cache");
  // The length describes the file although no body came, and the header is found whatever the case
  // of its name.
  EXPECT_EQ(client->head(server.url("/v6/paris.v44.zip"), 10.0).header("Content-Length"), "1000");
}

TEST_F(HttpClientTest, FetchDataGivesTheBodyOfASuccessOnly) {
  server.serveFile("/list.sqlite", TestHttpServer::File("catalogue bytes"));
  server.serveStatus("/error.sqlite", 503, "maintenance page");
  EXPECT_EQ(client->fetchData(server.url("/list.sqlite")), "catalogue bytes");
  EXPECT_EQ(client->fetchData(server.url("/error.sqlite")), std::nullopt)
      << "an error page is not the file";
  EXPECT_EQ(client->fetchData(server.url("/missing.sqlite")), std::nullopt);

  net::HttpRequest capped = net::HttpRequest::get(server.url("/list.sqlite"), 10.0);
  // The body is 15 bytes long; going over the bound is an error and not a shortened body.
  capped.maxBodyBytes = 4;
  net::HttpResponse response = client->send(capped);
  ASSERT_TRUE(response.error);
  EXPECT_EQ(response.error->code, net::ErrorCode::DataLengthExceedsMaximum);
}

TEST_F(HttpClientTest, ABodySinkTakesTheBodyInsteadOfTheResponse) {
  // Three MiB is far more than curl hands over in one call, so the sink has to join many pieces in
  // order.
  const std::string body = TestHttpServer::patternBody(3 * 1024 * 1024);
  server.serveFile("/list.sqlite", TestHttpServer::File(body));
  std::string sunk;
  net::HttpRequest request = net::HttpRequest::get(server.url("/list.sqlite"), 10.0);
  // Returning true asks for more; the last part of this test returns false to stop.
  request.bodySink = [&](std::string_view piece) {
    sunk.append(piece);
    return true;
  };
  net::HttpResponse response = client->send(request);
  ASSERT_FALSE(response.error) << response.error->message;
  EXPECT_TRUE(response.body.empty());
  EXPECT_EQ(sunk, body);

  // The bound counts what went to the sink; a sink that refuses stops the transfer.
  request.maxBodyBytes = 1024 * 1024;
  // Empties what the first transfer left, since the sink appends.
  sunk.clear();
  response = client->send(request);
  ASSERT_TRUE(response.error);
  EXPECT_EQ(response.error->code, net::ErrorCode::DataLengthExceedsMaximum);
  // Raised to the full size so that the bound cannot end this transfer; the failure must come from
  // the sink.
  request.maxBodyBytes = body.size();
  request.bodySink = [](std::string_view) { return false; };
  response = client->send(request);
  ASSERT_TRUE(response.error);
  EXPECT_NE(response.error->message.find("could not be kept"), std::string::npos);
}

TEST_F(HttpClientTest, OnlyWebAddressesAreFetched) {
  struct Case {
    std::string url;
    net::ErrorCode code;
  } cases[] = {{"file:///etc/passwd", net::ErrorCode::UnsupportedURL},
               {"ftp://127.0.0.1/x", net::ErrorCode::UnsupportedURL},
               {"http://[::1", net::ErrorCode::BadURL}};
  // The last address has an unclosed bracket, so it fails as malformed, while the first two are
  // well formed but use schemes the client does not accept.
  for (const auto& c : cases) {
    net::HttpResponse response = client->send(net::HttpRequest::get(c.url, 5.0));
    ASSERT_TRUE(response.error) << c.url;
    EXPECT_EQ(response.error->code, c.code) << c.url;
  }
  // A redirect to a local file is refused as well.
  server.handle("GET", "/redirect", [](const TestHttpServer::Request&) {
    TestHttpServer::Response r;
    r.status = 302;
    r.headers = {{"Location", "file:///etc/passwd"}};
    return r;
  });
  net::HttpResponse response = client->send(net::HttpRequest::get(server.url("/redirect"), 5.0));
  ASSERT_TRUE(response.error);
  EXPECT_EQ(response.error->code, net::ErrorCode::UnsupportedURL);
}

TEST(HttpRedirects, ARequestThatRefusesThemSendsNothingToTheOtherAddress) {
  TestHttpServer server;
  TestHttpServer elsewhere;
  ASSERT_TRUE(server.isRunning());
  ASSERT_TRUE(elsewhere.isRunning());
  const auto client = std::make_unique<net::CurlHttpClient>();
  // Would answer with a success, so a client that followed the redirect would show it both in its
  // response and in this server's request list.
  elsewhere.handleAny([](const TestHttpServer::Request&) {
    TestHttpServer::Response r;
    r.body = R"({"success": true})";
    return r;
  });
  const std::string target = elsewhere.url("/collect?access_token=SECRET");
  // 307 and 308 ask for the same POST with its body at the new address, while clients commonly
  // turn the others into a GET. With redirects refused, none of them may lead to a second request.
  for (const int status : {301, 302, 303, 307, 308}) {
    const std::string path = "/moved" + std::to_string(status);
    // The status and target are copied into the handler because it outlives this round of the
    // loop.
    server.handle("POST", path, [status, target](const TestHttpServer::Request&) {
      TestHttpServer::Response r;
      r.status = status;
      r.headers = {{"Location", target}};
      // Looks like a success, so a client that took the redirect's own body for the answer would
      // be caught below.
      r.body = R"({"success": true})";
      return r;
    });
    net::HttpRequest request =
        net::HttpRequest::post(server.url(path + "?access_token=SECRET"), "private notes", 5.0);
    request.compressBody = true;
    request.followRedirects = false;
    std::vector<std::string> lines;
    net::HttpResponse response;
    {
      // Lives only for this one send, so the lines collected are those of a single request.
      base::LogCapture capture([&](base::LogLevel, const std::string&, const std::string& line) {
        lines.push_back(line);
      });
      response = client->send(request);
    }
    ASSERT_TRUE(response.error) << status;
    EXPECT_EQ(response.error->code, net::ErrorCode::BadServerResponse) << status;
    EXPECT_EQ(response.status, status);
    EXPECT_TRUE(response.body.empty()) << status << ": the redirect's body is not the answer";
    EXPECT_EQ(server.requestsFor(path).size(), 1u);
    ASSERT_EQ(lines.size(), 1u) << status;
    // The log line has to name the status but leave out the query, which appears both in the
    // address asked for and in the Location header.
    EXPECT_NE(lines[0].find(std::to_string(status)), std::string::npos) << lines[0];
    EXPECT_EQ(lines[0].find("SECRET"), std::string::npos) << lines[0];
  }
  // Checked before the GET below, which does reach the other server.
  EXPECT_TRUE(elsewhere.requests().empty());

  // Other requests follow redirects as before (map files may move).
  server.handle("GET", "/catalogue", [target](const TestHttpServer::Request&) {
    TestHttpServer::Response r;
    r.status = 302;
    r.headers = {{"Location", target}};
    return r;
  });
  const net::HttpResponse followed =
      client->send(net::HttpRequest::get(server.url("/catalogue"), 5.0));
  EXPECT_TRUE(followed.ok());
  EXPECT_EQ(elsewhere.requests().size(), 1u);
}

TEST_F(HttpClientTest, APostSendsItsBodyPlainOrCompressed) {
  // Handlers get the body already inflated, so the echo is the plain JSON in both rounds and the
  // header alone tells how it was sent.
  server.handle("POST", "/echo", [](const TestHttpServer::Request& request) {
    TestHttpServer::Response r;
    r.body = request.body;
    return r;
  });
  // Large enough that a client waiting for "100 Continue" would pause.
  const std::string json = "{\"text\": \"" + std::string(200000, 'a') + "\"}";
  for (bool compressed : {false, true}) {
    net::HttpRequest request = net::HttpRequest::post(server.url("/echo"), json, 10.0);
    request.headers = {{"Content-Type", "application/json"}};
    request.compressBody = compressed;
    net::HttpResponse response = client->send(request);
    EXPECT_FALSE(response.error) << compressed;
    EXPECT_EQ(response.status, 200) << compressed;
    EXPECT_EQ(response.body, json) << compressed;
  }
  const auto requests = server.requestsFor("/echo");
  ASSERT_EQ(requests.size(), 2u);
  for (const auto& request : requests) {
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.body, json);
    EXPECT_EQ(request.header("content-type"), "application/json");
    // An Expect header would make the client wait for an interim answer before sending a large
    // body.
    EXPECT_FALSE(request.header("expect"));
  }
  EXPECT_FALSE(requests[0].header("content-encoding"));
  EXPECT_EQ(requests[1].header("content-encoding"), "gzip");
  // Labelled gzip but not compressed: the peer refuses it. A short body: the
  // peer answers at the first bytes it cannot inflate and closes, and a
  // socket closed with a long body still unread is reset under the client,
  // which may then never see the answer.
  net::HttpRequest mislabelled =
      net::HttpRequest::post(server.url("/echo"), "{\"text\": \"a\"}", 10.0);
  mislabelled.headers = {{"Content-Encoding", "gzip"}};
  EXPECT_EQ(client->send(mislabelled).status, 400);
}

TEST_F(HttpClientTest, ADroppedOrStalledAnswerIsATransportFailure) {
  server.handle("POST", "/drop", [](const TestHttpServer::Request&) {
    TestHttpServer::Response r;
    r.body = "{\"success\": true}";
    // Closes the connection before the first byte of the body.
    r.dropAt = 0;
    return r;
  });
  server.handle("GET", "/stall", [](const TestHttpServer::Request&) {
    TestHttpServer::Response r;
    r.body = "{\"success\": true}";
    // Sends three bytes and then holds the rest back, so the request can end only by its time
    // limit.
    r.stallAt = 3;
    return r;
  });
  net::HttpResponse dropped = client->send(net::HttpRequest::post(server.url("/drop"), "{}", 5.0));
  ASSERT_TRUE(dropped.error);
  EXPECT_EQ(dropped.error->code, net::ErrorCode::NetworkConnectionLost);
  net::HttpResponse stalled = client->send(net::HttpRequest::get(server.url("/stall"), 0.3));
  ASSERT_TRUE(stalled.error);
  EXPECT_EQ(stalled.error->code, net::ErrorCode::TimedOut);
  // Lets go of the answer the server is still holding back.
  server.releaseStalls();
}

TEST_F(HttpClientTest, TwoDifferentContentLengthsAreRefusedWithTheHead) {
  // The larger length is never sent: a client that believed it would wait
  // for the timeout.
  auto twoLengths = [](const TestHttpServer::Request&) {
    TestHttpServer::Response r;
    r.body = "hello";
    // The body really has 5 bytes, so the first length is true and the second promises bytes that
    // do not come.
    r.headers = {{"Content-Length", "5"}, {"Content-Length", "100000"}};
    return r;
  };
  server.handle("GET", "/two-lengths", twoLengths);
  server.handle("GET", "/maps/two.zip", twoLengths);
  server.handle("GET", "/same-twice", [](const TestHttpServer::Request&) {
    TestHttpServer::Response r;
    r.body = "hello";
    r.headers = {{"Content-Length", "5"}, {"Content-Length", "5"}};
    return r;
  });

  // With 30 seconds allowed, the message shows that the refusal came from the head and not from a
  // time-out.
  net::HttpResponse refused = client->send(net::HttpRequest::get(server.url("/two-lengths"), 30.0));
  ASSERT_TRUE(refused.error);
  EXPECT_NE(refused.error->message.find("two different Content-Length"), std::string::npos)
      << refused.error->message;

  // Downloads must apply the same check as plain requests. The method is called through this
  // because the local variable has its name.
  DownloadResult download = this->download(request("/maps/two.zip"));
  ASSERT_TRUE(download.failure);
  EXPECT_NE(download.failure->message.find("two different Content-Length"), std::string::npos)
      << download.failure->message;

  // The same length given twice is no contradiction, so the answer is accepted.
  net::HttpResponse repeated = client->send(net::HttpRequest::get(server.url("/same-twice"), 30.0));
  EXPECT_FALSE(repeated.error) << repeated.error->message;
  EXPECT_EQ(repeated.body, "hello");
}

TEST_F(HttpClientTest, AClosedPortCannotBeConnected) {
  std::string url;
  {
    // Exists just long enough to be given a port; after the block nothing listens there.
    TestHttpServer gone;
    url = gone.url("/file.zip");
  }
  net::HttpResponse response = client->send(net::HttpRequest::get(url, 5.0));
  ASSERT_TRUE(response.error);
  EXPECT_EQ(response.error->code, net::ErrorCode::CannotConnectToHost);
}

TEST(CurlHttpClientErrors, TransportFailuresMapToThePlatformCodes) {
  using net::ErrorCode;
  // The same curl code can mean different things: a refused connection is the host's doing while a
  // network interface is up, but means no internet when none is. An unreachable network counts as
  // no internet even with an interface up.
  struct Case {
    CURLcode curl;
    int osErrno;
    bool interfaceUp;
    ErrorCode expected;
  } cases[] = {
      {CURLE_COULDNT_CONNECT, ECONNREFUSED, true, ErrorCode::CannotConnectToHost},
      {CURLE_COULDNT_CONNECT, ENETUNREACH, true, ErrorCode::NotConnectedToInternet},
      {CURLE_COULDNT_CONNECT, ECONNREFUSED, false, ErrorCode::NotConnectedToInternet},
      {CURLE_COULDNT_RESOLVE_HOST, 0, true, ErrorCode::CannotFindHost},
      {CURLE_COULDNT_RESOLVE_HOST, 0, false, ErrorCode::NotConnectedToInternet},
      {CURLE_OPERATION_TIMEDOUT, 0, true, ErrorCode::TimedOut},
      {CURLE_PARTIAL_FILE, 0, true, ErrorCode::NetworkConnectionLost},
      {CURLE_RECV_ERROR, 0, true, ErrorCode::NetworkConnectionLost},
      {CURLE_PEER_FAILED_VERIFICATION, 0, true, ErrorCode::SecureConnectionFailed},
  };
  // The mapping takes plain values, so network conditions can be given that a test could not
  // easily bring about.
  for (const auto& c : cases) {
    EXPECT_EQ(net::CurlHttpClient::errorCodeForTransferFailure(c.curl, c.osErrno, c.interfaceUp),
              c.expected)
        << "curl code " << c.curl << ", errno " << c.osErrno;
  }
  // Pins the number too, so a change of the enum's values does not go unnoticed.
  EXPECT_EQ(static_cast<int>(ErrorCode::NotConnectedToInternet), -1009);
}

TEST_F(HttpClientTest, ACompleteDownloadLandsAtTheDestinationAndLeavesNoPartialData) {
  std::string body = TestHttpServer::patternBody(300 * 1024);
  server.serveFile("/maps/vienna.v42.zip", TestHttpServer::File(body).withETag("\"v1\""));
  net::DownloadRequest r = request("/maps/vienna.v42.zip");
  DownloadResult result = download(r);
  ASSERT_TRUE(result.finished) << (result.failure ? result.failure->message : "");
  EXPECT_EQ(contents(r.destinationPath), body);
  // Both the data and the validator record beside it must go, or a later download could try to
  // continue a file that is already complete.
  EXPECT_FALSE(base::files::exists(r.partialDataPath));
  EXPECT_FALSE(base::files::exists(net::PartialDownload(r.partialDataPath).validatorPath()));
  ASSERT_FALSE(result.progress.empty());
  const net::DownloadProgress& last = result.progress.back();
  EXPECT_EQ(last.resumedFrom, 0u);
  EXPECT_EQ(last.responseLength, body.size());
  EXPECT_EQ(last.bytesRead, body.size());
}

TEST_F(HttpClientTest, ADroppedTransferKeepsItsDataAndTheNextOneContinuesIt) {
  const std::size_t size = 100 * 1024;
  std::string body = TestHttpServer::patternBody(size);
  // The first answer stops after 40960 of 102400 bytes; the next request is served to the end.
  server.serveFile("/maps/vienna.v42.zip",
                   TestHttpServer::File(body).withETag("\"v1\"").droppingAt(size * 4 / 10));
  net::DownloadRequest r = request("/maps/vienna.v42.zip");

  DownloadResult first = download(r);
  ASSERT_TRUE(first.failure);
  EXPECT_EQ(first.failure->code, net::ErrorCode::NetworkConnectionLost);
  EXPECT_FALSE(base::files::exists(r.destinationPath));
  // What is kept must be an exact prefix of the file, because the next transfer appends to it.
  EXPECT_EQ(contents(r.partialDataPath), body.substr(0, size * 4 / 10));

  DownloadResult second = download(r);
  ASSERT_TRUE(second.finished) << (second.failure ? second.failure->message : "");
  EXPECT_EQ(contents(r.destinationPath), body);
  ASSERT_FALSE(second.progress.empty());
  EXPECT_EQ(second.progress.front().resumedFrom, size * 4 / 10);
  // The length reported is that of this answer, 102400 - 40960 = 61440 bytes, and not of the whole
  // file.
  EXPECT_EQ(second.progress.front().responseLength, size - size * 4 / 10);

  auto requests = server.requestsFor("/maps/vienna.v42.zip");
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_FALSE(requests[0].header("range"));
  EXPECT_EQ(requests[1].header("range"), "bytes=" + std::to_string(size * 4 / 10) + "-");
  // If-Range asks for the range only if the validator still matches; otherwise the server sends
  // the whole file and nothing is joined wrongly.
  EXPECT_EQ(requests[1].header("if-range"), "\"v1\"");
}

TEST_F(HttpClientTest, AValidatorThatIsNotUtf8IsKeptAsBytesAndTheTransferContinues) {
  const std::size_t size = 100 * 1024;
  const std::string body = TestHttpServer::patternBody(size);
  // HTTP allows any byte above 0x7f in a header value.
  const std::string etag =
      "\"v\xff\xfe"
      "1\"";
  // The bytes 0xff and 0xfe occur nowhere in valid UTF-8, so a record that treated the ETag as
  // text could not give it back unchanged.
  server.serveFile("/maps/a.zip", TestHttpServer::File(body).withETag(etag).droppingAt(size / 2));
  net::DownloadRequest r = request("/maps/a.zip");

  DownloadResult first = download(r);
  ASSERT_TRUE(first.failure);
  EXPECT_EQ(first.failure->code, net::ErrorCode::NetworkConnectionLost) << first.failure->message;
  EXPECT_EQ(contents(r.partialDataPath).size(), size / 2);

  DownloadResult second = download(r);
  ASSERT_TRUE(second.finished) << (second.failure ? second.failure->message : "");
  // Compared inside EXPECT_TRUE, so a mismatch does not print two bodies of 100 KiB.
  EXPECT_TRUE(contents(r.destinationPath) == body);
  auto requests = server.requestsFor("/maps/a.zip");
  ASSERT_EQ(requests.size(), 2u);
  // The server compares the validator byte for byte, so one changed byte would cost the whole
  // transfer again.
  EXPECT_EQ(requests[1].header("if-range"), etag);
}

TEST_F(HttpClientTest, AnOlderResumeRecordWithTextValidatorsIsStillRead) {
  net::PartialDownload partial(dir.file("resume/a.zip"));
  ASSERT_TRUE(base::files::createDirectories(dir.file("resume")));
  // The offset is the size of this file, five bytes; the record holds no offset.
  ASSERT_TRUE(base::files::writeFileAtomically(partial.dataPath(), "12345"));
  // Holds the ETag as plain text and has no entry for the length, so the resume data must come
  // without a total rather than be refused.
  ASSERT_TRUE(base::files::writeFileAtomically(
      partial.validatorPath(),
      R"({"url": "http://x/a.zip", "etag": "\"v1\"", "lastModified": ""})"));
  const auto resume = partial.resumeFor("http://x/a.zip");
  ASSERT_TRUE(resume);
  EXPECT_EQ(resume->offset, 5u);
  EXPECT_EQ(resume->ifRange, "\"v1\"");
  EXPECT_FALSE(resume->totalLength) << "no length to compare a range answer's total with";
}

TEST_F(HttpClientTest, TheResumeRecordKeepsTheLengthOfTheFirstAnswer) {
  const std::size_t size = 30000;
  // Stops after 10000 of 30000 bytes, so the total cannot be worked out from the data kept and has
  // to come from the record.
  server.serveFile("/maps/l.zip", TestHttpServer::File(TestHttpServer::patternBody(size))
                                      .withETag("\"l\"")
                                      .droppingAt(size / 3));
  net::DownloadRequest r = request("/maps/l.zip");
  ASSERT_TRUE(download(r).failure);
  const auto resume = net::PartialDownload(r.partialDataPath).resumeFor(r.url);
  ASSERT_TRUE(resume);
  EXPECT_EQ(resume->offset, size / 3);
  EXPECT_EQ(resume->totalLength, size);
}

TEST_F(HttpClientTest, ARangeAnswerMustHoldExactlyTheRangeItAnnounces) {
  const std::size_t size = 64 * 1024;
  // Half of 65536, so the correct rest would be "bytes 32768-65535/65536".
  const std::size_t start = size / 2;
  const std::string body = TestHttpServer::patternBody(size);
  const std::string total = std::to_string(size);
  struct Case {
    const char* label;
    std::string contentRange;
    std::string rangeBody;
  } cases[] = {
      {"the whole file after the right start",
       "bytes " + std::to_string(start) + "-" + std::to_string(size - 1) + "/" + total, body},
      {"a range that stops before the end",
       "bytes " + std::to_string(start) + "-" + std::to_string(size - 2) + "/" + total,
       body.substr(start, size - 1 - start)},
      {"more than the range in a body without a length",
       "bytes " + std::to_string(start) + "-" + std::to_string(size - 1) + "/*", body},
      // The same validator, but the file has another length now: its rest
      // would make a file of two versions.
      {"the rest of a longer file",
       "bytes " + std::to_string(start) + "-" + std::to_string(size + 999) + "/" +
           std::to_string(size + 1000),
       TestHttpServer::patternBody(size + 1000, 7).substr(start)},
      {"the rest of a shorter file",
       "bytes " + std::to_string(start) + "-" + std::to_string(size - 101) + "/" +
           std::to_string(size - 100),
       TestHttpServer::patternBody(size - 100, 7).substr(start)},
  };
  // Each case makes three requests: one that breaks off and leaves half the file, one for the rest
  // that gets the wrong range, and one for the whole file after the client has turned that range
  // down. The caller sees only the success at the end.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    server.serveFile("/maps/r.zip", TestHttpServer::File(body).withETag("\"r\"").droppingAt(start));
    net::DownloadRequest r = request("/maps/r.zip");
    // Clears what an earlier case may have left, so that the first request asks for the whole
    // file.
    net::PartialDownload(r.partialDataPath).discard();
    ASSERT_TRUE(download(r).failure);
    ASSERT_EQ(contents(r.partialDataPath).size(), start);

    server.handle("GET", "/maps/r.zip", [&](const TestHttpServer::Request& request) {
      TestHttpServer::Response response;
      // The validator is the one recorded before, so it cannot give the change away; the client
      // has to notice it from the range, the total or the amount of data.
      response.headers = {{"ETag", "\"r\""}};
      if (request.header("range")) {
        response.status = 206;
        response.headers.emplace_back("Content-Range", c.contentRange);
        response.body = c.rangeBody;
      } else {
        response.body = body;
      }
      return response;
    });
    DownloadResult result = download(r);
    ASSERT_TRUE(result.finished) << (result.failure ? result.failure->message : "");
    // The size in the message tells a splice or a cut file from wrong bytes of the right length.
    EXPECT_TRUE(contents(r.destinationPath) == body)
        << "size " << contents(r.destinationPath).size();
    const auto requests = server.requestsFor("/maps/r.zip");
    ASSERT_GE(requests.size(), 3u);
    // The last request must carry no range, or the client would get the same wrong answer again.
    EXPECT_FALSE(requests.back().header("range")) << "started again from zero";
    // The counts of the next case must not include these requests.
    server.clearRequests();
  }
}

TEST_F(HttpClientTest, PartialDataOfAnotherFileIsReplacedByTheWholeNewFile) {
  const std::size_t size = 64 * 1024;
  std::string oldBody = TestHttpServer::patternBody(size, 1);
  // Differs in both content and length, so old bytes at the front or a wrong end would show.
  std::string newBody = TestHttpServer::patternBody(size + 5000, 2);
  struct Case {
    const char* name;
    TestHttpServer::File second;
  } cases[] = {
      {"changed ETag", TestHttpServer::File(newBody).withETag("\"v2\"")},
      {"changed date",
       TestHttpServer::File(newBody).withLastModified("Thu, 02 Jan 2025 00:00:00 GMT")},
      {"server ignores ranges", TestHttpServer::File(newBody).withETag("\"v1\"").withoutRanges()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Leaves the first half of the old file with both an ETag and a date recorded.
    server.serveFile("/maps/a.zip", TestHttpServer::File(oldBody)
                                        .withETag("\"v1\"")
                                        .withLastModified("Wed, 01 Jan 2025 00:00:00 GMT")
                                        .droppingAt(size / 2));
    net::DownloadRequest r = request("/maps/a.zip");
    net::PartialDownload(r.partialDataPath).discard();
    ASSERT_TRUE(download(r).failure);

    // In the first two cases the validator no longer matches. In the last it does, but the server
    // answers with the whole file instead of a range, and the client must not append that.
    server.serveFile("/maps/a.zip", c.second);
    DownloadResult result = download(r);
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(contents(r.destinationPath), newBody) << "never a splice of two files";
    ASSERT_FALSE(result.progress.empty());
    // The progress has to count from zero as well, or it would include bytes that were thrown
    // away.
    EXPECT_EQ(result.progress.front().resumedFrom, 0u);
  }
}

TEST_F(HttpClientTest, DataIsContinuedOnlyWithAValidatorOfTheSameAddress) {
  std::string body = TestHttpServer::patternBody(20000);
  struct Case {
    const char* name;
    TestHttpServer::File file;
    std::string otherUrlPath;  // the data was fetched from this address instead
    bool continued;
  } cases[] = {
      {"strong ETag", TestHttpServer::File(body).withETag("\"e\"").droppingAt(5000), "", true},
      {"date only",
       TestHttpServer::File(body)
           .withLastModified("Wed, 01 Jan 2025 00:00:00 GMT")
           .droppingAt(5000),
       "", true},
      {"weak ETag only", TestHttpServer::File(body).withETag("W/\"e\"").droppingAt(5000), "",
       false},
      {"no validator", TestHttpServer::File(body).droppingAt(5000), "", false},
      {"another address", TestHttpServer::File(body).withETag("\"e\"").droppingAt(5000),
       "/v5/b.zip", false},
  };
  // A strong ETag or a date is enough to continue. A weak ETag is not, since in HTTP it does not
  // promise the same bytes, and a validator recorded for one address says nothing about another.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string firstPath = c.otherUrlPath.empty() ? "/v6/b.zip" : c.otherUrlPath;
    server.serveFile(firstPath, c.file);
    net::DownloadRequest r = request(firstPath);
    net::PartialDownload(r.partialDataPath).discard();
    ASSERT_TRUE(download(r).failure);
    // The data is kept in all cases, even without a validator; whether it can be used is decided
    // by the next download.
    EXPECT_EQ(base::files::fileSize(r.partialDataPath), 5000u);

    // The same file and validators, but without the break, so that the second transfer can finish.
    TestHttpServer::File whole = c.file;
    whole.dropAt.reset();
    server.serveFile("/v6/b.zip", whole);

    server.clearRequests();
    // Only the address changes: the partial path stays, so the record found there may belong to
    // the other address.
    r.url = server.url("/v6/b.zip");
    DownloadResult result = download(r);
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(contents(r.destinationPath), body);
    auto requests = server.requestsFor("/v6/b.zip");
    // One request means that the client decides before sending and does not first try a range it
    // cannot use.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].header("range").has_value(), c.continued);
    EXPECT_EQ(result.progress.front().resumedFrom, c.continued ? 5000u : 0u);
  }
}

TEST_F(HttpClientTest, AnErrorStatusFailsAndLeavesThePartialDataAlone) {
  net::DownloadRequest r = request("/maps/missing.zip");
  ASSERT_TRUE(base::files::createDirectories(dir.file("resume")));
  // Data without a validator record cannot be continued, yet a failed request must not delete or
  // overwrite it.
  ASSERT_TRUE(base::files::writeFileAtomically(r.partialDataPath, "earlier bytes"));
  server.serveStatus("/maps/missing.zip", 404, "<html>not here</html>");
  DownloadResult result = download(r);
  ASSERT_TRUE(result.failure);
  EXPECT_EQ(result.failure->code, net::ErrorCode::BadServerResponse);
  // The caller gets the HTTP status along with the general code and can tell a missing file from a
  // server in trouble.
  EXPECT_EQ(result.failure->status, 404);
  // The error page must not end up in the kept data.
  EXPECT_EQ(contents(r.partialDataPath), "earlier bytes");
  EXPECT_FALSE(base::files::exists(r.destinationPath));
}

TEST_F(HttpClientTest, CompletePartialDataThatTheServerCannotContinueIsFetchedAgain) {
  std::string body = TestHttpServer::patternBody(8000);
  server.serveFile("/maps/c.zip", TestHttpServer::File(body).withETag("\"c\""));
  net::DownloadRequest r = request("/maps/c.zip");
  ASSERT_TRUE(base::files::createDirectories(dir.file("resume")));
  // As if the transfer had stopped between the last byte and the move to the destination: all 8000
  // bytes are there, so a range from 8000 on has nothing to give.
  ASSERT_TRUE(base::files::writeFileAtomically(r.partialDataPath, body));
  // Without a record for this address the client would not ask for a range at all, and the case
  // would not arise.
  net::PartialDownload(r.partialDataPath).recordValidator(r.url, "\"c\"", std::nullopt);

  DownloadResult result = download(r);
  ASSERT_TRUE(result.finished);
  EXPECT_EQ(contents(r.destinationPath), body);
  auto requests = server.requestsFor("/maps/c.zip");
  ASSERT_EQ(requests.size(), 2u) << "a 416 answer, then the whole file";
  EXPECT_FALSE(requests[1].header("range"));
}

TEST_F(HttpClientTest, ATimedOutTransferIsTriedOnceMoreFromWhereItStopped) {
  std::string body = TestHttpServer::patternBody(40000);
  server.serveFile("/maps/slow.zip",
                   TestHttpServer::File(body).withETag("\"s\"").stallingAt(20000));
  net::DownloadRequest r = request("/maps/slow.zip");
  r.timeoutSeconds = 0.3;
  DownloadResult result = download(r);
  ASSERT_TRUE(result.finished) << (result.failure ? result.failure->message : "");
  EXPECT_EQ(contents(r.destinationPath), body);
  auto requests = server.requestsFor("/maps/slow.zip");
  // Both requests belong to a single download: the retry happens inside the client and the caller
  // hears of no failure.
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[1].header("range"), "bytes=20000-");
  server.releaseStalls();
}

TEST_F(HttpClientTest, ASecondTimeOutFails) {
  std::string body = TestHttpServer::patternBody(40000);
  server.serveFile("/maps/slow.zip",
                   TestHttpServer::File(body).withETag("\"s\"").stallingAt(10000, 2));
  net::DownloadRequest r = request("/maps/slow.zip");
  r.timeoutSeconds = 0.3;
  DownloadResult result = download(r);
  ASSERT_TRUE(result.failure);
  EXPECT_EQ(result.failure->code, net::ErrorCode::TimedOut);
  // Two requests and no third, so a server that keeps stalling cannot hold the client in a loop.
  EXPECT_EQ(server.requestsFor("/maps/slow.zip").size(), 2u);
  // The retry continued from 10000 and stalled there too; the data of the first try must still be
  // whole.
  EXPECT_EQ(base::files::fileSize(r.partialDataPath), 10000u);
  server.releaseStalls();
}

// A server that sends a byte now and then is never silent for a whole
// time-out; below the minimum rate it fails all the same, as a stall does.
TEST_F(HttpClientTest, ATransferSlowerThanTheMinimumRateTimesOut) {
  const std::string body = TestHttpServer::patternBody(400);
  server.handle("GET", "/trickle", [&](const TestHttpServer::Request&) {
    TestHttpServer::Response response;
    response.body = body;
    response.headers = {{"ETag", "\"t\""}};
    // A byte every 0.02 seconds makes about 50 bytes a second, well under the 1000 required below,
    // while the pauses stay far shorter than the 5 second time-outs.
    response.trickleSeconds = 0.02;
    return response;
  });

  net::HttpRequest fetch = net::HttpRequest::get(server.url("/trickle"), 5.0);
  fetch.minimumRate = 1000;
  fetch.minimumRatePeriod = 0.3;
  const net::HttpResponse fetched = client->send(fetch);
  ASSERT_TRUE(fetched.error);
  EXPECT_EQ(fetched.error->code, net::ErrorCode::TimedOut) << fetched.error->message;

  net::DownloadRequest r = request("/trickle");
  r.timeoutSeconds = 5.0;
  r.minimumRate = 1000;
  r.minimumRatePeriod = 0.3;
  // Drops the plain fetch from the list, so the count below is that of the download alone.
  server.clearRequests();
  const DownloadResult result = download(r);
  ASSERT_TRUE(result.failure);
  EXPECT_EQ(result.failure->code, net::ErrorCode::TimedOut) << result.failure->message;
  EXPECT_EQ(server.requestsFor("/trickle").size(), 2u) << "tried once more, as after a stall";
  EXPECT_FALSE(base::files::exists(r.destinationPath));

  // Without the bound the same answer arrives whole, however slowly.
  net::HttpRequest patient = net::HttpRequest::get(server.url("/trickle"), 5.0);
  // Zero turns the minimum rate off.
  patient.minimumRate = 0;
  // Twenty bytes take about 0.4 seconds at this pace: just as slow as before, but soon over.
  const std::string shortBody = body.substr(0, 20);
  server.handle("GET", "/trickle", [&](const TestHttpServer::Request&) {
    TestHttpServer::Response response;
    response.body = shortBody;
    response.trickleSeconds = 0.02;
    return response;
  });
  const net::HttpResponse whole = client->send(patient);
  EXPECT_TRUE(whole.ok());
  EXPECT_EQ(whole.body, shortBody);
}

TEST_F(HttpClientTest, CancellingReportsACancellationAndKeepsThePartialData) {
  std::string body = TestHttpServer::patternBody(50000);
  server.serveFile("/maps/big.zip", TestHttpServer::File(body).withETag("\"b\"").stallingAt(25000));
  net::DownloadRequest r = request("/maps/big.zip");
  auto result = std::make_shared<DownloadResult>();
  auto task = start(r, result);
  // Waits for the stall itself, so that the cancellation meets a transfer that is waiting and the
  // amount kept is known.
  ASSERT_TRUE(base::RunLoop::main().runUntil(
      [&] { return !result->progress.empty() && result->progress.back().bytesRead == 25000; }));
  task->cancel();
  ASSERT_TRUE(base::RunLoop::main().runUntil([&] { return result->ended(); }));
  ASSERT_TRUE(result->failure);
  EXPECT_EQ(result->failure->code, net::ErrorCode::Cancelled);
  server.releaseStalls();
  // A cancellation can be reported before the transfer has stopped, so the files are looked at
  // only once its thread is gone.
  client.reset();  // joins the transfer thread
  EXPECT_EQ(contents(r.partialDataPath), body.substr(0, 25000));
  EXPECT_FALSE(base::files::exists(r.destinationPath));
}

TEST_F(HttpClientTest, WithoutAPartialDataPathAStoppedTransferLeavesNothing) {
  std::string body = TestHttpServer::patternBody(30000);
  server.serveFile("/list.sqlite", TestHttpServer::File(body).droppingAt(10000));
  net::DownloadRequest r = request("/list.sqlite");
  // An empty path means that nothing is to be kept for a later download.
  r.partialDataPath.clear();
  DownloadResult result = download(r);
  ASSERT_TRUE(result.failure);
  EXPECT_FALSE(base::files::exists(r.destinationPath));
  // The data goes to a temporary name beside the destination, and that file must not stay behind
  // after a failure.
  EXPECT_FALSE(base::files::exists(r.destinationPath + ".download"));
  // With nothing kept, this download starts from zero, and the server breaks off only the first
  // answer.
  EXPECT_TRUE(download(r).finished);
  EXPECT_EQ(contents(r.destinationPath), body);
}

TEST_F(HttpClientTest, AnEmptyFileIsDownloaded) {
  server.serveFile("/empty.gz", TestHttpServer::File("").withETag("\"0\""));
  net::DownloadRequest r = request("/empty.gz");
  DownloadResult result = download(r);
  ASSERT_TRUE(result.finished);
  // No piece of a body arrives, so the file has to be created without any data to write.
  EXPECT_TRUE(base::files::exists(r.destinationPath));
  EXPECT_EQ(base::files::fileSize(r.destinationPath), 0u);
}

TEST(HttpsTransfers, WorkWithATrustedCertificateAndAreRefusedOtherwise) {
  base::LogCapture quiet([](base::LogLevel, const std::string&, const std::string&) {});
  auto server = TestHttpServer::makeHttps();
  ASSERT_TRUE(server->isRunning());
  orvtest::TempDir dir;
  // The server's own certificate serves as the authority file for the second client.
  ASSERT_TRUE(
      base::files::writeFileAtomically(dir.file("authority.pem"), server->certificatePem()));
  const std::string body = TestHttpServer::patternBody(40000);
  server->serveFile("/maps/a.zip", TestHttpServer::File(body).withETag("\"t\"").droppingAt(15000));
  const std::string url = server->url("/maps/a.zip");
  // rfind with position 0 looks at the start only, so this checks the prefix.
  ASSERT_EQ(url.rfind("https://", 0), 0u);

  // Built without an authority file, it does not know the test certificate and has to refuse the
  // connection.
  net::CurlHttpClient systemAuthorities;
  net::HttpResponse refused = systemAuthorities.send(net::HttpRequest::get(url, 60.0));
  ASSERT_TRUE(refused.error);
  EXPECT_EQ(refused.error->code, net::ErrorCode::SecureConnectionFailed);

  // The same resumable download as over http.
  net::CurlHttpClient trusting(dir.file("authority.pem"));
  net::DownloadRequest request;
  request.url = url;
  request.destinationPath = dir.file("a.zip");
  request.partialDataPath = dir.file("resume/a.zip");
  // The first attempt breaks off after 15000 bytes and the second continues it. Either outcome
  // ends the wait; the file and the requests show afterwards that both went as planned.
  for (int attempt = 0; attempt < 2; ++attempt) {
    // The callbacks write to this local by reference, which holds because the round waits for the
    // outcome before it ends.
    bool ended = false;
    net::DownloadCallbacks callbacks;
    callbacks.finished = [&] { ended = true; };
    callbacks.failed = [&](const net::HttpError&) { ended = true; };
    auto task = trusting.startDownload(request, callbacks);
    ASSERT_TRUE(base::RunLoop::main().runUntil([&] { return ended; }, 20.0));
  }
  EXPECT_EQ(base::files::readFile(request.destinationPath), body);
  auto requests = server->requestsFor("/maps/a.zip");
  ASSERT_EQ(requests.size(), 2u) << "the refused request never reached the server";
  EXPECT_EQ(requests[1].header("range"), "bytes=15000-");
}

}  // namespace
