#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Plain value types of the HTTP client: requests, answers and failures.
namespace net {

// Failure codes. The numbers are those of the phone platform's URL loading
// system, which stored data and callers compare against (-1009 "not connected
// to the Internet" in particular).
enum class ErrorCode : int {
  None = 0,
  Unknown = -1,
  Cancelled = -999,
  BadURL = -1000,
  TimedOut = -1001,
  UnsupportedURL = -1002,
  CannotFindHost = -1003,
  CannotConnectToHost = -1004,
  NetworkConnectionLost = -1005,
  TooManyRedirects = -1007,
  NotConnectedToInternet = -1009,
  BadServerResponse = -1011,
  DataLengthExceedsMaximum = -1103,
  SecureConnectionFailed = -1200,
  CannotCreateFile = -3000,
  CannotWriteToFile = -3003,
  CannotMoveFile = -3005,
};

struct HttpError {
  ErrorCode code = ErrorCode::Unknown;
  // A one-line description for logs ("HTTP status 404", the transport's text).
  std::string message;
  // The HTTP status when the server answered, else 0.
  int status = 0;

  int codeValue() const { return static_cast<int>(code); }
};

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

// The slowest transfer a request accepts by default: 1 KiB a second on
// average over a minute (a phone's slowest mobile data is several times faster).
inline constexpr double kDefaultMinimumRate = 1024.0;
inline constexpr double kDefaultMinimumRatePeriod = 60.0;

enum class Method { Get, Head, Post, Put };

// One request answered as a whole (see HttpClient::send).
struct HttpRequest {
  Method method = Method::Get;
  std::string url;
  HttpHeaders headers;
  // Connecting, and any pause without received bytes, may last this long.
  double timeoutSeconds = 60.0;
  // From the first byte received on, a transfer that receives fewer than
  // `minimumRate` bytes a second over `minimumRatePeriod` seconds fails as
  // one that stays silent does (TimedOut): a server that sends a byte now and
  // then holds it as long as it likes otherwise. 0: no bound.
  double minimumRate = kDefaultMinimumRate;
  double minimumRatePeriod = kDefaultMinimumRatePeriod;
  // Asks caches on the way (proxies) for a fresh answer; the client itself keeps no cache.
  bool ignoreCache = false;
  // A larger body fails with DataLengthExceedsMaximum.
  std::uint64_t maxBodyBytes = 64u * 1024u * 1024u;
  // When set, the answer's body goes to it piece by piece as it arrives (an
  // error page's too), and HttpResponse::body stays empty: a large body need
  // not be held in memory. Returning false stops the transfer, a failure.
  std::function<bool(std::string_view)> bodySink;
  // The body of a POST or PUT.
  std::string body;
  // Sends the body gzip-compressed with "Content-Encoding: gzip".
  bool compressBody = false;
  // Follows redirects (at most 10, to http and https addresses). False: a
  // redirect (a 3xx answer other than 304) fails the request with
  // BadServerResponse and its status, without a body; nothing goes to the
  // address it names.
  bool followRedirects = true;

  static HttpRequest head(std::string url, double timeoutSeconds);
  static HttpRequest get(std::string url, double timeoutSeconds);
  static HttpRequest post(std::string url, std::string body, double timeoutSeconds);
};

struct HttpResponse {
  // The final status (after the redirects followed), or 0 when no answer arrived.
  int status = 0;
  // Header names in lower case, of the final answer.
  HttpHeaders headers;
  std::string body;
  // Set when the exchange failed (no answer, a broken transfer, a body over the cap).
  std::optional<HttpError> error;

  // No transport error and a 2xx status.
  bool ok() const { return !error && status >= 200 && status < 300; }
  // The first value of a header (name in any case), or nothing.
  std::optional<std::string> header(const std::string& name) const;
};

// A file fetched to disk by HttpClient::startDownload.
struct DownloadRequest {
  std::string url;
  // Where the complete file lands; an existing file there is replaced.
  std::string destinationPath;
  // Where the data of an unfinished transfer is kept, so that a later request
  // for the same URL continues it. Empty: no resuming.
  std::string partialDataPath;
  // Connecting, and any pause without received bytes, may last this long.
  double timeoutSeconds = 180.0;
  // The slowest transfer accepted, as HttpRequest's (a slower one is a
  // time-out, tried again as retriesOnTimeout says).
  double minimumRate = kDefaultMinimumRate;
  double minimumRatePeriod = kDefaultMinimumRatePeriod;
  // How often a transfer that timed out is started again (continuing its data).
  int retriesOnTimeout = 1;
  // The largest file accepted, resumed data included: an answer that says it
  // is longer, or a body that grows past it, fails with
  // DataLengthExceedsMaximum the moment that is known, and its data is
  // dropped. Nothing: no bound.
  std::optional<std::uint64_t> maxBytes;
};

// Progress of one download, as the client knows it.
struct DownloadProgress {
  // Bytes of earlier partial data this transfer continues from (0 when it started afresh).
  std::uint64_t resumedFrom = 0;
  // Length of this answer's body (the part still to come), when the server said.
  std::optional<std::uint64_t> responseLength;
  // Bytes of this answer received so far.
  std::uint64_t bytesRead = 0;
};

// A readable name of a failure code ("timed out").
const char* describe(ErrorCode code);

// The address without its query and fragment, for log lines (a query may carry credentials).
std::string redactUrl(const std::string& url);

}  // namespace net
