#pragma once

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace multidevice {

// What the proxy does with one request.
enum class Fault {
  None,             // forwarded, the Hub's answer passed back
  DropBefore,       // the connection closed before the request reaches the Hub
  DropAfter,        // forwarded (the Hub commits), the answer dropped with the connection
  ServerError,      // 503 without forwarding
  TooManyRequests,  // 429 without forwarding
  CutBody,          // forwarded; the answer stops half-way through its declared length
  ShortBody,        // forwarded; the answer's body cut in half, with a length to match
  Malformed,        // forwarded; the answer's body replaced by one that is no Hub envelope
  Duplicate,        // forwarded twice (the Hub sees the request twice), the second answer passed
  // Forced log-outs, not forwarded: the Hub refuses the session or the account.
  SessionRefused,      // HTTP 401
  AccountDeactivated,  // a failure envelope with code 17
  AccountDeleted,      // a failure envelope with code 18
  Count
};
const char* faultName(Fault fault);
// Whether the fault makes the device log out (the three above).
bool forcesLogout(Fault fault);

// A request the proxy keeps waiting until the test lets it go: before it
// reaches the Hub, or after the Hub answered it.
enum class HoldPoint { BeforeForwarding, AfterForwarding };
// Pass: the held request goes on (forwarded when held before, its answer
// passed back); Drop: the connection is closed, and a request held before
// forwarding never reaches the Hub.
enum class Release { Pass, Drop };

struct ProxyAction {
  Fault fault = Fault::None;
  std::optional<HoldPoint> hold;
};

struct HeldRequest {
  std::string method;
  std::string path;
  HoldPoint point = HoldPoint::BeforeForwarding;
};

// A loopback HTTP proxy between the devices and the Hub stand-in that applies
// one action per request, as the decider says. It serves one connection at a
// time on a thread of its own and always answers with "Connection: close".
// When the Hub cannot be reached the client's connection is closed unanswered.
class FaultProxy {
 public:
  // Called on the proxy's thread for each request (method, path without the
  // query, which holds the access token).
  using Decider = std::function<ProxyAction(const std::string& method, const std::string& path)>;

  explicit FaultProxy(int upstreamPort);
  ~FaultProxy();
  FaultProxy(const FaultProxy&) = delete;
  FaultProxy& operator=(const FaultProxy&) = delete;

  bool listening() const { return port_ > 0; }
  std::string url() const;
  void setDecider(Decider decider);
  // The Hub's port from now on.
  void setUpstreamPort(int port);

  // A descriptor that becomes readable while a request is held (for poll).
  int heldDescriptor() const { return heldEvent_; }
  std::optional<HeldRequest> held() const;
  // Lets the held request go; nothing happens when none is held.
  void release(Release how);
  // Waits up to `timeout` until the proxy is done with the connection it
  // serves (a request let go is then forwarded or dropped); true when idle.
  bool waitIdle(std::chrono::milliseconds timeout);

  struct Figures {
    std::int64_t requests = 0;
    std::array<std::int64_t, static_cast<std::size_t>(Fault::Count)> faults{};
    std::int64_t held = 0;
    std::int64_t hubUnreachable = 0;
    std::int64_t injected() const;
  };
  Figures figures() const;

 private:
  void serve();
  void handle(int client);
  // Waits until the test releases the request held at `point`.
  Release hold(const std::string& method, const std::string& path, HoldPoint point);

  int listener_ = -1;
  int port_ = 0;
  int wakeup_[2] = {-1, -1};
  int heldEvent_ = -1;
  std::thread thread_;

  mutable std::mutex mutex_;
  std::condition_variable released_;
  std::condition_variable idle_;
  bool busy_ = false;                 // guarded by mutex_: a connection is served
  Decider decider_;                   // guarded by mutex_
  int upstreamPort_ = 0;              // guarded by mutex_
  std::optional<HeldRequest> held_;   // guarded by mutex_
  std::optional<Release> release_;    // guarded by mutex_
  bool stopping_ = false;             // guarded by mutex_
  Figures figures_;                   // guarded by mutex_
  std::uint64_t malformedCount_ = 0;  // proxy thread only
};

// The body of a plain GET of `target` on 127.0.0.1:`port` answered with
// status 200, or nothing.
std::optional<std::string> httpGet(int port, const std::string& target);
// The same for a POST of the JSON text `body`.
std::optional<std::string> httpPost(int port, const std::string& target, const std::string& body);

}  // namespace multidevice
