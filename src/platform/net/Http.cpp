/*
 * Builds requests from the few values a caller passes, leaving the rest at the defaults of
 * HttpRequest, and offers lookups that turn answers, failure codes and addresses into something
 * callers can use or log.
 */
#include "platform/net/Http.h"

#include <algorithm>
#include <cctype>

namespace net {

namespace {

// The sizes are compared first because std::equal reads as many characters of b as a has.
// Characters are taken as unsigned char since std::tolower is undefined for negative values other
// than EOF.
bool equalsIgnoringCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
           return std::tolower(x) == std::tolower(y);
         });
}

}  // namespace

HttpRequest HttpRequest::head(std::string url, double timeoutSeconds) {
  HttpRequest r;
  r.method = Method::Head;
  r.url = std::move(url);
  r.timeoutSeconds = timeoutSeconds;
  return r;
}

HttpRequest HttpRequest::get(std::string url, double timeoutSeconds) {
  HttpRequest r;
  r.url = std::move(url);
  r.timeoutSeconds = timeoutSeconds;
  return r;
}

HttpRequest HttpRequest::post(std::string url, std::string body, double timeoutSeconds) {
  HttpRequest r;
  r.method = Method::Post;
  r.url = std::move(url);
  r.body = std::move(body);
  r.timeoutSeconds = timeoutSeconds;
  return r;
}

std::optional<std::string> HttpResponse::header(const std::string& name) const {
  for (const auto& [key, value] : headers) {
    // Returns a copy, so the result outlives the response; of repeated headers the one that
    // arrived first wins.
    if (equalsIgnoringCase(key, name)) return value;
  }
  return std::nullopt;
}

const char* describe(ErrorCode code) {
  switch (code) {
    case ErrorCode::None:
      return "no error";
    case ErrorCode::Unknown:
      return "unknown error";
    case ErrorCode::Cancelled:
      return "cancelled";
    case ErrorCode::BadURL:
      return "bad URL";
    case ErrorCode::TimedOut:
      return "timed out";
    case ErrorCode::UnsupportedURL:
      return "unsupported URL";
    case ErrorCode::CannotFindHost:
      return "cannot find host";
    case ErrorCode::CannotConnectToHost:
      return "cannot connect to host";
    case ErrorCode::NetworkConnectionLost:
      return "network connection lost";
    case ErrorCode::TooManyRedirects:
      return "too many redirects";
    case ErrorCode::NotConnectedToInternet:
      return "not connected to the Internet";
    case ErrorCode::BadServerResponse:
      return "bad server response";
    case ErrorCode::DataLengthExceedsMaximum:
      return "data length exceeds maximum";
    case ErrorCode::SecureConnectionFailed:
      return "secure connection failed";
    case ErrorCode::CannotCreateFile:
      return "cannot create file";
    case ErrorCode::CannotWriteToFile:
      return "cannot write to file";
    case ErrorCode::CannotMoveFile:
      return "cannot move file";
  }
  // Reached by a number cast to ErrorCode that matches no enumerator, such as 5. The switch has no
  // default label, so a compiler can warn when a new code has no text.
  return "unknown error";
}

std::string redactUrl(const std::string& url) {
  // Without '?' or '#' the search gives npos and substr keeps the whole text; "path?a=1#b" becomes
  // "path".
  return url.substr(0, url.find_first_of("?#"));
}

}  // namespace net
