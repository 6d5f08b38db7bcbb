#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace orvtest {

// A scripted HTTP peer for tests: a server on 127.0.0.1 with an ephemeral
// port, running on its own threads from construction to destruction. Each test
// tells it what to answer per path:
//  - serveFile(): a file with its validators, answered to GET and HEAD as a
//    web server does (Range "bytes=a-" or "bytes=a-b", If-Range, 416), with
//    optional faults: the connection dropped, or the sending stalled, at a
//    given offset of the file;
//  - serveStatus(): a bare status;
//  - handle(): any answer computed by the test, also with a fault.
// Unknown paths answer 404. Every request is recorded; a request body sent
// with "Content-Encoding: gzip" is recorded (and handed on) inflated, and a
// body that does not inflate is refused with 400. Any thread.
class TestHttpServer {
 public:
  using Headers = std::vector<std::pair<std::string, std::string>>;

  struct Request {
    std::string method;  // "GET", "HEAD", "POST", ...
    std::string path;    // without the query
    std::string query;   // the text after "?", if any
    Headers headers;     // names in lower case
    std::string body;
    std::optional<std::string> header(const std::string& name) const;
  };

  struct Response {
    int status = 200;
    Headers headers;
    std::string body;
    std::string contentType = "application/octet-stream";
    // Faults of this answer: the connection is closed when the body offset
    // `dropAt` is reached (after the status line and headers), or the sending
    // pauses at `stallAt` until releaseStalls() (or the server stops). The
    // body must not be empty for a fault to happen.
    std::optional<std::uint64_t> dropAt;
    std::optional<std::uint64_t> stallAt;
    // Sends the body a byte at a time, one every `trickleSeconds`, as a
    // server does that holds a client without really sending.
    std::optional<double> trickleSeconds;
  };
  using Handler = std::function<Response(const Request&)>;

  // A file and how it is answered; built fluently:
  //   TestHttpServer::File(body).withETag("\"v1\"").droppingAt(4000)
  struct File {
    std::string body;
    std::string etag;          // sent as ETag when not empty (quotes included, "\"v1\"")
    std::string lastModified;  // sent as Last-Modified when not empty
    bool acceptRanges = true;  // false: Range is ignored, the whole file is sent
    // Faults of the next `faultCount` GET answers: the connection is closed
    // when the file offset `dropAt` is reached, or the sending pauses at
    // `stallAt` until releaseStalls() (or the server stops).
    std::optional<std::uint64_t> dropAt;
    std::optional<std::uint64_t> stallAt;
    int faultCount = 1;

    File() = default;
    explicit File(std::string content) : body(std::move(content)) {}
    File& withETag(std::string value) {
      etag = std::move(value);
      return *this;
    }
    File& withLastModified(std::string value) {
      lastModified = std::move(value);
      return *this;
    }
    File& withoutRanges() {
      acceptRanges = false;
      return *this;
    }
    File& droppingAt(std::uint64_t offset, int times = 1) {
      dropAt = offset;
      faultCount = times;
      return *this;
    }
    File& stallingAt(std::uint64_t offset, int times = 1) {
      stallAt = offset;
      faultCount = times;
      return *this;
    }
  };

  // A plain http server.
  TestHttpServer();
  // An https server with a fresh self-signed certificate for 127.0.0.1 (an
  // authority of its own); certificatePem() gives it, to trust it.
  static std::unique_ptr<TestHttpServer> makeHttps();
  ~TestHttpServer();
  TestHttpServer(const TestHttpServer&) = delete;
  TestHttpServer& operator=(const TestHttpServer&) = delete;

  // False when the server could not bind (the test should fail).
  bool isRunning() const;
  int port() const;
  // "http://127.0.0.1:<port>" (https for a TLS server) followed by `path`
  // (which begins with "/").
  std::string url(const std::string& path) const;
  // The server's certificate in PEM; empty for a plain server.
  const std::string& certificatePem() const;

  void serveFile(const std::string& path, File file);
  void serveStatus(const std::string& path, int status, std::string body = {});
  // A body without a length that never ends (chunked), as a broken or
  // hostile server sends it; it stops when the client hangs up (or, so
  // that a client without a bound fails instead of filling the disk, after 64 MiB).
  void serveEndless(const std::string& path);
  // `method` "GET" also answers HEAD (without a body).
  void handle(const std::string& method, const std::string& path, Handler handler);
  // Answers every request that no path or method above answers (instead of 404).
  void handleAny(Handler handler);
  // From now on every new connection is refused, as by a server that went
  // down; answers under way go on. Callable from a handler.
  void goDown();
  // The path answers 404 again.
  void remove(const std::string& path);
  // Lets every stalled answer go on.
  void releaseStalls();

  std::vector<Request> requests() const;
  std::vector<Request> requestsFor(const std::string& path) const;
  void clearRequests();

  // A file body of `size` bytes with a recognisable pattern (offset-dependent).
  static std::string patternBody(std::size_t size, unsigned seed = 1);

 private:
  struct Impl;
  explicit TestHttpServer(std::unique_ptr<Impl> impl);
  void start();
  std::unique_ptr<Impl> impl_;
};

}  // namespace orvtest
