/*
 * Builds the "Authorization" value for a request to an S3-style store. signAwsV4 normalises and
 * sorts the headers, joins them with the other request parts into one canonical text, and signs a
 * digest of that text with the key awsV4SigningKey derives. Path and query are taken as given, so
 * a caller encodes them first with awsUriEncode and makes the time stamp with awsAmzDate. Nothing
 * is kept between calls.
 */
#include "platform/net/AwsSigning.h"

#include <algorithm>
#include <cctype>
#include <ctime>
#include <utility>
#include <vector>

#include "platform/crypto/Digest.h"
#include "platform/crypto/Hmac.h"

namespace net {
namespace {

constexpr std::string_view kAlgorithm = "AWS4-HMAC-SHA256";

std::string headerNameLowerCased(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

// Leading and trailing blanks dropped, inner runs of blanks made one space.
std::string canonicalHeaderValue(std::string_view value) {
  std::string out;
  bool blank = false;
  for (char c : value) {
    if (c == ' ' || c == '\t') {
      // A blank is only remembered here and written before the next other character, so trailing
      // blanks never reach the output. "  a \t b " becomes "a b".
      blank = !out.empty();
      continue;
    }
    if (blank) out += ' ';
    blank = false;
    out += c;
  }
  return out;
}

}  // namespace

std::string awsUriEncode(std::string_view text, bool keepSlash) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  // As unsigned char, bytes from 0x80 up stay non-negative, which isalnum requires and which keeps
  // c >> 4 between 0 and 15. The byte 0xC3 becomes "%C3".
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~' ||
        (keepSlash && c == '/')) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0x0f];
    }
  }
  return out;
}

std::string awsAmzDate(std::int64_t secondsSince1970) {
  const std::time_t time = static_cast<std::time_t>(secondsSince1970);
  std::tm utc{};
  gmtime_r(&time, &utc);
  char text[20];
  std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &utc);
  return text;
}

std::string awsV4SigningKey(std::string_view secretAccessKey, std::string_view day,
                            std::string_view region, std::string_view service) {
  // Each digest is the key of the next step, which ties the result to one day, region and service.
  const std::string dateKey = crypto::hmacSha256("AWS4" + std::string(secretAccessKey), day);
  const std::string regionKey = crypto::hmacSha256(dateKey, region);
  const std::string serviceKey = crypto::hmacSha256(regionKey, service);
  return crypto::hmacSha256(serviceKey, "aws4_request");
}

AwsV4Signature signAwsV4(const AwsV4Request& request, const AwsCredentials& credentials,
                         std::string_view region, std::string_view service,
                         std::string_view amzDate) {
  std::vector<std::pair<std::string, std::string>> headers;
  headers.reserve(request.headers.size());
  for (const auto& [name, value] : request.headers) {
    headers.emplace_back(headerNameLowerCased(name), canonicalHeaderValue(value));
  }
  // Sorting follows lower-casing because the order must be that of the names as signed. Headers
  // with equal names keep the order they were given in.
  std::stable_sort(headers.begin(), headers.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });

  AwsV4Signature out;
  std::string canonicalHeaders;
  for (const auto& [name, value] : headers) {
    canonicalHeaders += name + ":" + value + "\n";
    if (!out.signedHeaders.empty()) out.signedHeaders += ';';
    out.signedHeaders += name;
  }
  out.canonicalRequest = request.method + "\n" +
                         (request.canonicalUri.empty() ? "/" : request.canonicalUri) + "\n" +
                         request.canonicalQuery + "\n" + canonicalHeaders + "\n" +
                         out.signedHeaders + "\n" + request.payloadHash;

  // "20130524T000000Z" gives "20130524". The same day goes into the scope and the key; if they
  // differed, the server would derive another key from the scope and refuse the signature.
  const std::string_view day = amzDate.substr(0, 8);
  out.credentialScope =
      std::string(day) + "/" + std::string(region) + "/" + std::string(service) + "/aws4_request";
  out.stringToSign = std::string(kAlgorithm) + "\n" + std::string(amzDate) + "\n" +
                     out.credentialScope + "\n" +
                     crypto::toHex(crypto::sha256(out.canonicalRequest));
  const std::string key = awsV4SigningKey(credentials.secretAccessKey, day, region, service);
  out.signature = crypto::toHex(crypto::hmacSha256(key, out.stringToSign));
  out.authorization = std::string(kAlgorithm) + " Credential=" + credentials.accessKeyId + "/" +
                      out.credentialScope + ", SignedHeaders=" + out.signedHeaders +
                      ", Signature=" + out.signature;
  return out;
}

}  // namespace net
