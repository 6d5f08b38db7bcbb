#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/base/Status.h"
#include "platform/net/support/TestHttpServer.h"

namespace hubtest {

// One row of a Hub reply table: the call it expects and how it answers.
//
// A table is a JSON array of rows (comments allowed), consumed in order:
//   {"call": "POST mapobj/pull",                 METHOD and path below the Hub's address
//    "expect": {"gzip": true,                    optional: the body came gzip-compressed
//               "body": {"maps": [...]}},        optional: keys the JSON body must hold, with
//                                                those values
//    and one answer:
//    "envelope": {"success": true, ...}          the reply envelope, HTTP 200 (or "status")
//    "status": 500, "body": "..." or {...}       a status with a body (text sent as it stands)
//    "body": "{\"succ"                           a raw body, HTTP 200: not JSON, or cut short
//    "down": true                                this connection breaks and every later one is
//                                                refused
//    modifiers of an envelope or body:
//    "drop": N                                   the connection closes after N bytes of the body
//    "hold": true                                the answer waits until HubPeer::release()
//                                                (the k-th held answer for the k-th release)
//    "keep": true                                the request's body (inflated) is kept:
//                                                HubPeer::keptBodies()}
struct HubReplyRow {
  std::string method;
  std::string path;  // without the leading "/"
  std::optional<bool> expectGzip;
  nlohmann::json expectBody = nlohmann::json::object();
  int status = 200;
  std::string body;
  std::optional<std::uint64_t> dropAt;
  bool hold = false;
  bool down = false;
  bool keep = false;

  // "POST mapobj/pull".
  std::string call() const { return method + " " + path; }
};

// Reads a table (see HubReplyRow); a failure names the row and what is wrong.
base::Result<std::vector<HubReplyRow>> parseHubReplyTable(const std::string& text);
base::Result<std::vector<HubReplyRow>> readHubReplyTable(const std::string& path);
// The table file `name` of the test data directory tests/data/hub.
std::string hubReplyTablePath(const std::string& name);

// A Hub on 127.0.0.1 that answers from a reply table: each request takes the
// next row. A call other than the row's, a row's expectation not met, or a
// request after the last row is a failure: recorded with the row number and
// both calls, and answered 500 without an envelope. Any thread.
class HubPeer {
 public:
  explicit HubPeer(std::vector<HubReplyRow> rows);
  ~HubPeer();
  HubPeer(const HubPeer&) = delete;
  HubPeer& operator=(const HubPeer&) = delete;

  // The Hub's address ("http://127.0.0.1:<port>/"), or empty when the server
  // could not start.
  std::string url() const;
  // Lets the next held answer go (the k-th call lets the k-th held answer
  // go, whether it arrived before the call or comes later).
  void release();
  // Called once per request, on the server's thread, with one line:
  // "<row> <METHOD> <path> -> <answer>" (or the failure).
  void setRequestObserver(std::function<void(const std::string&)> observer);

  // The failures so far, each naming its row; empty when every call matched.
  std::vector<std::string> failures() const;
  // The rows not yet consumed.
  std::size_t rowsLeft() const;
  // Every request, in order (bodies inflated).
  std::vector<orvtest::TestHttpServer::Request> requests() const;
  // The JSON body of request `index` (null when it is not JSON).
  nlohmann::json requestJson(std::size_t index) const;
  // The bodies of the calls whose rows say "keep", in order, each with its
  // row's number (1 for the first row). A body is kept before its request's
  // line goes to the observer.
  struct KeptBody {
    std::size_t row = 0;
    std::string body;
  };
  std::vector<KeptBody> keptBodies() const;

 private:
  struct State;
  std::shared_ptr<State> state_;
  std::unique_ptr<orvtest::TestHttpServer> server_;
};

}  // namespace hubtest
