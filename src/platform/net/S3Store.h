#pragma once

#include <cstdint>
#include <string>

#include "platform/base/Status.h"
#include "platform/net/AwsSigning.h"
#include "platform/net/Http.h"

// Writing objects into a store that speaks the S3 interface, with requests
// signed by signature version 4. Any thread; the put blocks the calling
// thread until the store answered.
namespace net {

class HttpClient;

// A bucket of a store, addressed path-style: "<endpoint>/<bucket>/<key>".
struct S3Store {
  // "https://store.example.org" or "http://127.0.0.1:9000": scheme, host and
  // optional port, nothing after them but an optional "/".
  std::string endpoint;
  std::string region = "us-east-1";
  std::string bucket;
  AwsCredentials credentials;
};

// The signed PUT of `body` as the object `key` of the store's bucket, made
// at `now` (seconds since 1970; the signature's date). `compress`: the body
// goes gzip-compressed with "Content-Encoding: gzip" (the signature covers
// the compressed bytes). Signed: "content-encoding" (when compressed),
// "content-type" ("application/octet-stream"), "host", "x-amz-content-sha256"
// and "x-amz-date". Fails, without a request, for an endpoint that is not an
// http or https address, an empty bucket or key, or a body that does not
// compress.
base::Result<HttpRequest> makeS3PutRequest(const S3Store& store, const std::string& key,
                                           std::string body, bool compress, std::int64_t now,
                                           double timeoutSeconds);

// Sends a request made by makeS3PutRequest. The failure says whether the
// object did not reach the store (the transport's text) or refused the object
// (its HTTP status and the store's error code, "SignatureDoesNotMatch").
base::Status sendS3Request(HttpClient& client, const HttpRequest& request);

// Reads the file at `path` and puts it as the object `key` (see above).
base::Status putFileToS3(HttpClient& client, const S3Store& store, const std::string& key,
                         const std::string& path, bool compress, std::int64_t now,
                         double timeoutSeconds = 60.0);

}  // namespace net
