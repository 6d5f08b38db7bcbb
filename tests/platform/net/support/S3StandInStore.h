#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/net/AwsSigning.h"

namespace orvtest {

// A stand-in for an object store with the S3 interface, for tests: an HTTP
// server on 127.0.0.1 with an ephemeral port, on its own thread from
// construction to destruction, that takes PUTs of objects (path-style,
// "/<bucket>/<key>") signed with signature version 4 by one key pair.
//
// It checks every request as a real store does, on the bytes as received
// (a gzip body is kept as it came, never inflated): the body's SHA-256
// against "x-amz-content-sha256" (400 "XAmzContentSHA256Mismatch"), the
// credential's key id, region and service and the day of "x-amz-date"
// (403 "InvalidAccessKeyId" / "AuthorizationHeaderMalformed"), and the
// signature recomputed from the signed headers as received (403
// "SignatureDoesNotMatch"). An accepted object is stored under its path and
// answered 200 with an ETag. Faults queued with failNext answer the next
// requests instead of the check. One request per connection. Any thread.
class S3StandInStore {
 public:
  using Headers = std::vector<std::pair<std::string, std::string>>;

  struct Request {
    std::string method;
    std::string target;     // path and query as received
    Headers headers;        // names in lower case
    std::string body;       // as received
    int status = 0;         // what the store answered (0: the connection was dropped)
    std::string errorCode;  // the store's error code, or empty
    std::optional<std::string> header(const std::string& name) const;
  };

  enum class Fault {
    InternalError,  // 500 with an "InternalError" document, nothing stored
    Drop,           // the connection is closed after the request, without an answer
  };

  S3StandInStore(net::AwsCredentials accepted, std::string region);
  ~S3StandInStore();
  S3StandInStore(const S3StandInStore&) = delete;
  S3StandInStore& operator=(const S3StandInStore&) = delete;

  // False when the server could not listen (the test should fail).
  bool isRunning() const;
  // "http://127.0.0.1:<port>".
  std::string endpoint() const;

  void failNext(Fault fault);

  std::vector<Request> requests() const;
  // The stored object of that path ("/bucket/key"), as received.
  std::optional<std::string> object(const std::string& path) const;
  std::map<std::string, std::string> objects() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace orvtest
