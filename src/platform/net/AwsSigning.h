#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/net/Http.h"

// Request signing of object stores with the S3 interface: signature version 4
// ("AWS4-HMAC-SHA256"), HMAC-SHA256 over a canonical form of the request.
// Pure functions; any thread.
namespace net {

// An access key pair. The secret never appears in a request, only the
// signature made with it.
struct AwsCredentials {
  std::string accessKeyId;
  std::string secretAccessKey;

  bool complete() const { return !accessKeyId.empty() && !secretAccessKey.empty(); }
};

// What the signature covers.
struct AwsV4Request {
  std::string method;  // "PUT"
  // The path as it goes on the wire (already encoded with awsUriEncode);
  // empty is taken as "/".
  std::string canonicalUri;
  // The query as its canonical form: encoded, sorted "name=value" pairs
  // joined by "&"; empty when there is none.
  std::string canonicalQuery;
  // The headers that are signed, names in any case, "host" among them;
  // each must go out with exactly this value.
  HttpHeaders headers;
  // The body's SHA-256 as lower-case hex (the value of "x-amz-content-sha256").
  std::string payloadHash;
};

// The parts of one signature, kept for logs of a refused request and tests.
struct AwsV4Signature {
  std::string canonicalRequest;
  std::string stringToSign;
  std::string credentialScope;  // "20130524/us-east-1/s3/aws4_request"
  std::string signedHeaders;    // "host;x-amz-content-sha256;x-amz-date"
  std::string signature;        // 64 lower-case hex digits
  std::string authorization;    // the value of the "Authorization" header
};

// Signs `request` for `region` and `service` ("s3") at `amzDate`
// ("YYYYMMDDTHHMMSSZ", UTC; its first eight characters are the scope's day).
// Header names are lower-cased, values trimmed with inner runs of blanks
// made one space, and sorted by name.
AwsV4Signature signAwsV4(const AwsV4Request& request, const AwsCredentials& credentials,
                         std::string_view region, std::string_view service,
                         std::string_view amzDate);

// The key of one day ("YYYYMMDD"), region and service, 32 bytes.
std::string awsV4SigningKey(std::string_view secretAccessKey, std::string_view day,
                            std::string_view region, std::string_view service);

// "YYYYMMDDTHHMMSSZ" of a time in whole seconds since 1970 (UTC).
std::string awsAmzDate(std::int64_t secondsSince1970);

// Percent-encoding of the canonical form: letters, digits and "-._~" stay,
// every other byte becomes "%XX" (upper-case hex); "/" stays when
// `keepSlash` (object keys in a path).
std::string awsUriEncode(std::string_view text, bool keepSlash);

}  // namespace net
