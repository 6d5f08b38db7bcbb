#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

class ORVHubModelPersistence;
namespace net {
struct HttpResponse;
}

// What the reader of a Hub reply takes besides "success" and the payload.
struct ORVHubReplyReading {
  // "whoami" of a successful reply.
  bool whoAmI = true;
  // "timestamp" inside "return" (sync and pull replies).
  bool timestamp = false;
};

// The outcome of one Hub request; requests never throw.
//
// A reply of the Hub is a JSON envelope, whatever its HTTP status: "success"
// (a missing key counts as false), on success the payload "return" and
// "whoami", on failure "errorMessage" and "errorCode". A reply that is not
// JSON, is longer than kMaxReplyBytes, holds more than kMaxReplyValues values
// or nests deeper than the JSON depth limit (logged) is a failure without message or code. A reply
// with HTTP status 401 is a failure whatever its body says: the Hub no longer knows the access
// token. A request that got no reply (no connection, a time-out, a TLS failure, a dropped
// connection, no usable server address) or a redirect (3xx, never followed) is a failure with code
// kTransportErrorCode and the transport's text, which never holds the request's query.
//
// A plain value; any thread.
class ORVHubResponse {
 public:
  static constexpr std::int64_t kTransportErrorCode = -5;
  // The Hub's refusals that the program tells apart: a log-in with a wrong
  // e-mail address or password, the Hub's database out of reach, a user the
  // Hub deactivated, and a user deleted since this device last used it.
  static constexpr std::int64_t kLoginFailedCode = 15;
  static constexpr std::int64_t kDatabaseErrorCode = 16;
  static constexpr std::int64_t kDeactivatedUserCode = 17;
  static constexpr std::int64_t kDeletedUserCode = 18;
  // The HTTP status of a reply whose access token the Hub does not accept.
  static constexpr int kUnauthorizedStatus = 401;
  // The longest reply read. A first sync of 10,000 records brings some tens
  // of MB; the HTTP client refuses longer bodies (64 MiB) already.
  static constexpr std::size_t kMaxReplyBytes = 64u << 20;
  // The most values a reply may hold (base::jsonValueCount). Parsed, a value
  // costs up to some hundred bytes: 20 million empty objects, 60 MB of text,
  // took 3.5 GB. A first sync of 10,000 records holds some 400,000.
  static constexpr std::size_t kMaxReplyValues = 2'000'000;

  // success false, everything else empty.
  ORVHubResponse() = default;

  // Fills a response from the reply of a request (see the class comment).
  // `query` is the request's query string, kept out of the failure text.
  static ORVHubResponse fromReply(const net::HttpResponse& reply,
                                  const ORVHubReplyReading& reading = {},
                                  const std::string& query = {});
  // A failure with kTransportErrorCode and `text`.
  static ORVHubResponse transportFailure(std::string text);

  bool success() const { return success_; }
  void setSuccess(bool success) { success_ = success; }
  // On failure: the server's message or the transport's text.
  const std::optional<std::string>& msg() const { return msg_; }
  void setMsg(std::optional<std::string> msg) { msg_ = std::move(msg); }
  // The payload the request hands on: the reply's "return", or what the
  // request made of it; null when none.
  const nlohmann::json& hubResponseObject() const { return hubResponseObject_; }
  void setHubResponseObject(nlohmann::json object) { hubResponseObject_ = std::move(object); }
  // The server time stamp of a sync or pull reply, seconds since 1970.
  const std::optional<std::int64_t>& lastOnline() const { return lastOnline_; }
  void setLastOnline(std::optional<std::int64_t> seconds) { lastOnline_ = seconds; }
  // The Hub id of the user the server acted for.
  const std::optional<std::int64_t>& whoAmI() const { return whoAmI_; }
  void setWhoAmI(std::optional<std::int64_t> id) { whoAmI_ = id; }
  // On failure: the server's code, or kTransportErrorCode.
  const std::optional<std::int64_t>& errorCode() const { return errorCode_; }
  void setErrorCode(std::optional<std::int64_t> code) { errorCode_ = code; }
  // A change set applied in part: entries that named a place the store does
  // not hold were skipped. The reply's time stamp must then not be stored,
  // so that the next sync asks for them again.
  bool incompleteApply() const { return incompleteApply_; }
  void setIncompleteApply(bool incomplete) { incompleteApply_ = incomplete; }

  // The user's text for the error code (localised, English as the key):
  //   -5                      "Could not connect to Orvane Hub. Please check
  //                           your Internet connection."
  //   1, 2, 3, 4, 28, 29, 30  "An error occurred. Please contact " and the
  //                           information file's "SUPPORT_EMAIL" (without
  //                           that setting: "An error occurred.")
  //   6, 16                   "Orvane Hub Database connection error."
  //   12                      "User not found. Please verify your email
  //                           address and try again."
  //   14                      "The old password is incorrect."
  //   19                      "An error occurred while sending email. Please
  //                           check the email address you entered."
  // Nothing for any other code or none.
  std::optional<std::string> errorUserMsg() const;
  // A failure with code 17 or 18, or a reply with HTTP status 401: the
  // account is blocked or deleted, or its access token is no longer valid.
  // Code 1 is also the Hub's generic error and says nothing about the
  // account.
  bool userIsBlockedOrDeleted() const;
  // The Hub read the request and turned it down for what it holds: a JSON
  // envelope with "success" false under an HTTP status below 500 other than
  // 401, with no code of a fault of its own (6 and 16, its database) nor of
  // a blocked or deleted account (17, 18). Sending the same again gets the
  // same answer; a transport failure, a server fault, a reply that is not an
  // envelope or an unknown access token is no refusal.
  bool refusedByHub() const { return refusedByHub_; }
  // The reply came with HTTP status 401.
  bool unauthorized() const { return unauthorized_; }
  void setUnauthorized(bool unauthorized) { unauthorized_ = unauthorized; }
  // "success: <0|1>, msg: <msg>, errorCode: <code or 0>, userMsg: <text> ",
  // for logs.
  std::string description() const;

 private:
  bool success_ = false;
  std::optional<std::string> msg_;
  nlohmann::json hubResponseObject_;
  std::optional<std::int64_t> lastOnline_;
  std::optional<std::int64_t> whoAmI_;
  std::optional<std::int64_t> errorCode_;
  bool unauthorized_ = false;
  bool refusedByHub_ = false;
  bool incompleteApply_ = false;
};

// The records a background read of the data facade found, with the outcome
// of the request that produced them.
struct ORVHubRequestResult {
  std::vector<std::shared_ptr<ORVHubModelPersistence>> result;
  ORVHubResponse response;
};
