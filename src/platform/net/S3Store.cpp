/*
 * Builds a signed PUT for one object and sends it to a store that speaks the S3 interface.
 * putFileToS3 reads the file and hands its bytes to makeS3PutRequest, which checks the endpoint,
 * compresses the body when asked, hashes it and signs the headers; sendS3Request then turns the
 * answer into a Status. A failed step returns at once, so nothing is sent for a request that could
 * not be built.
 */
#include "platform/net/S3Store.h"

#include <algorithm>
#include <cctype>
#include <utility>

#include "platform/base/Files.h"
#include "platform/base/Log.h"
#include "platform/base/Zlib.h"
#include "platform/crypto/Digest.h"
#include "platform/net/HttpClient.h"

namespace net {
namespace {

constexpr const char* kS3StoreLog = "s3";
constexpr const char* kContentType = "application/octet-stream";
// A store's answers to a put are short XML documents.
constexpr std::uint64_t kMaxAnswerBytes = 64 * 1024;

// "scheme://authority" of an endpoint, or nothing when it is not an http or
// https address of a host without path, query or user part.
struct S3Endpoint {
  std::string origin;
  std::string authority;
};

std::optional<S3Endpoint> parseS3Endpoint(std::string text) {
  if (!text.empty() && text.back() == '/') text.pop_back();
  const auto schemeEnd = text.find("://");
  if (schemeEnd == std::string::npos) return std::nullopt;
  std::string scheme = text.substr(0, schemeEnd);
  // std::tolower is undefined for negative values, so the bytes go through unsigned char.
  std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (scheme != "http" && scheme != "https") return std::nullopt;
  const std::string authority = text.substr(schemeEnd + 3);
  if (authority.empty() || authority.find_first_of("/?#@ ") != std::string::npos) {
    return std::nullopt;
  }
  return S3Endpoint{scheme + "://" + authority, authority};
}

// The text of the first <name> element of a store's XML answer.
std::string s3XmlElement(const std::string& xml, const std::string& name) {
  const auto open = xml.find("<" + name + ">");
  if (open == std::string::npos) return {};
  // The 2 stands for the angle brackets: "<Code>" is 4 + 2 = 6 characters long.
  const auto start = open + name.size() + 2;
  const auto close = xml.find("</" + name + ">", start);
  // The text ends up in a log line and a failure message, so one longer than 200 bytes counts as
  // absent.
  if (close == std::string::npos || close - start > 200) return {};
  return xml.substr(start, close - start);
}

}  // namespace

base::Result<HttpRequest> makeS3PutRequest(const S3Store& store, const std::string& key,
                                           std::string body, bool compress, std::int64_t now,
                                           double timeoutSeconds) {
  const auto endpoint = parseS3Endpoint(store.endpoint);
  if (!endpoint) {
    return base::Result<HttpRequest>::failure("the store's endpoint \"" + store.endpoint +
                                              "\" is not an http or https address of a host");
  }
  if (store.bucket.empty() || key.empty()) {
    return base::Result<HttpRequest>::failure("an object needs a bucket and a key");
  }
  HttpRequest request;
  request.timeoutSeconds = timeoutSeconds;
  request.maxBodyBytes = kMaxAnswerBytes;
  // Compression comes before the hash below, because the store checks the hash against the bytes
  // it receives.
  if (compress) {
    auto compressed = base::zlib::gzipCompress(body);
    if (!compressed) return base::Result<HttpRequest>::failure("the object does not compress");
    body = std::move(*compressed);
    request.headers.emplace_back("Content-Encoding", "gzip");
  }
  // The same encoded path is signed and put into the URL. The store computes the signature from
  // the path it is asked for, so the two must not drift apart.
  const std::string path = "/" + awsUriEncode(store.bucket, false) + "/" + awsUriEncode(key, true);
  const std::string amzDate = awsAmzDate(now);
  const std::string payloadHash = crypto::toHex(crypto::sha256(body));
  request.headers.emplace_back("Content-Type", kContentType);
  request.headers.emplace_back("Host", endpoint->authority);
  request.headers.emplace_back("x-amz-content-sha256", payloadHash);
  request.headers.emplace_back("x-amz-date", amzDate);

  // A header that is to be signed must be added above this point. Authorization follows
  // afterwards, since it carries the signature and cannot be covered by it.
  const AwsV4Request signing{"PUT", path, "", request.headers, payloadHash};
  const AwsV4Signature signature =
      signAwsV4(signing, store.credentials, store.region, "s3", amzDate);
  request.headers.emplace_back("Authorization", signature.authorization);
  request.method = Method::Put;
  request.url = endpoint->origin + path;
  request.body = std::move(body);
  return request;
}

base::Status sendS3Request(HttpClient& client, const HttpRequest& request) {
  const HttpResponse response = client.send(request);
  // Status 0 together with an error means that no HTTP answer came. An error beside a real status
  // is left to the branch below, which appends its text to the reason.
  if (response.error && response.status == 0) {
    return base::Status::failure("the object did not reach the store: " + response.error->message);
  }
  if (!response.ok()) {
    std::string reason = "HTTP " + std::to_string(response.status);
    // A 403 whose body holds <Code>SignatureDoesNotMatch</Code> gives "HTTP 403
    // SignatureDoesNotMatch"; without such an element the status stands alone.
    if (const std::string code = s3XmlElement(response.body, "Code"); !code.empty()) {
      reason += " " + code;
    }
    if (response.error) reason += ", " + response.error->message;
    base::logWarning(kS3StoreLog) << "PUT " << redactUrl(request.url) << " refused: " << reason;
    return base::Status::failure("the store refused the object: " + reason);
  }
  return {};
}

base::Status putFileToS3(HttpClient& client, const S3Store& store, const std::string& key,
                         const std::string& path, bool compress, std::int64_t now,
                         double timeoutSeconds) {
  // The whole file is held in memory, as its hash goes into a header and must be known before the
  // body is sent.
  auto contents = base::files::readFile(path);
  if (!contents) return base::Status::failure("cannot read " + path);
  auto request = makeS3PutRequest(store, key, std::move(*contents), compress, now, timeoutSeconds);
  if (!request) return request.status();
  return sendS3Request(client, *request);
}

}  // namespace net
