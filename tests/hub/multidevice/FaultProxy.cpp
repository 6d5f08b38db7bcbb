/*
 * Stands between HTTP clients and a Hub on the loopback interface and spoils chosen requests on
 * the way. A single thread takes one connection at a time, reads one request, asks the decider for
 * an action, forwards the request unless the fault settles it beforehand, and sends a whole,
 * damaged or no answer before the connection is closed. At a hold point that thread sleeps until
 * the test calls release, a time-out passes or the proxy is destroyed. The mutex guards the state
 * shared with the test's threads and is not held during socket traffic or while the decider runs.
 */
#include "hub/multidevice/FaultProxy.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <strings.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace multidevice {
namespace {

// Checked before each read, so the buffer can pass this limit by up to one 16384-byte chunk before
// the request is refused.
constexpr std::size_t kMaxHeaderBytes = 64 * 1024;
// A request that announces more is refused before the rest of its body is read; for a Hub answer
// it is the size at which reading stops.
constexpr std::size_t kMaxBodyBytes = 256 * 1024 * 1024;
// Bounds every read and write, so that a lost peer never blocks the proxy.
constexpr int kSocketTimeoutSeconds = 60;
// How long a held request waits for the test before it is dropped.
constexpr auto kHoldTimeout = std::chrono::seconds(120);

// Answers that are no Hub envelope: a proxy's error page, JSON cut off, bytes
// that are no text, JSON of another shape.
const char* const kMalformedBodies[] = {
    "<html><body><h1>502 Bad Gateway</h1></body></html>",
    "{\"success\": true, \"return\": {\"timestamp\": 17",
    "\x1f\x8b\x08\x08\xff\xfe garbage",
    "[1, 2, 3]",
    "{\"succeeded\": 1}",
};

// Used for requests and answers alike. Headers keep their order and their duplicates, of which
// header() finds the first. An answer's body is stored with any chunked coding already removed.
struct Message {
  std::string firstLine;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
};

// An expired time-out makes recv or send fail with an errno other than EINTR, which the loops
// below treat like a peer that has gone.
void setTimeouts(int socket) {
  timeval timeout{kSocketTimeoutSeconds, 0};
  ::setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  ::setsockopt(socket, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
}

bool sendAll(int socket, const std::string& bytes) {
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    // MSG_NOSIGNAL turns a write to a closed peer into an error return; a SIGPIPE would by default
    // end the whole test process.
    const ssize_t n = ::send(socket, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    sent += static_cast<std::size_t>(n);
  }
  return true;
}

// Reads into `buffer` until it holds `wanted` bytes (or the peer ends).
bool readUntil(int socket, std::string& buffer, std::size_t wanted) {
  char chunk[16384];
  while (buffer.size() < wanted) {
    const ssize_t n = ::recv(socket, chunk, sizeof chunk, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    buffer.append(chunk, static_cast<std::size_t>(n));
  }
  return true;
}

std::string lowered(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

const std::string* header(const Message& message, const char* name) {
  for (const auto& [key, value] : message.headers) {
    if (strcasecmp(key.c_str(), name) == 0) return &value;
  }
  return nullptr;
}

// Splits the head (up to the blank line) into the first line and headers.
bool parseHead(const std::string& head, Message& message) {
  std::size_t start = 0;
  bool first = true;
  while (start < head.size()) {
    std::size_t end = head.find("\r\n", start);
    if (end == std::string::npos) end = head.size();
    const std::string line = head.substr(start, end - start);
    start = end + 2;
    if (first) {
      message.firstLine = line;
      first = false;
      continue;
    }
    if (line.empty()) continue;
    const auto colon = line.find(':');
    if (colon == std::string::npos) return false;
    std::string value = line.substr(colon + 1);
    // A value of nothing but blanks gives npos here, and erasing up to npos leaves it empty.
    value.erase(0, value.find_first_not_of(" \t"));
    message.headers.emplace_back(line.substr(0, colon), value);
  }
  return !message.firstLine.empty();
}

// Decodes a chunked body; false when it is not well formed.
bool dechunk(const std::string& raw, std::string& body) {
  // For "4\r\nHub!\r\n0\r\n\r\n" the first size line ends at 1, so the data starts at 3; 4 bytes
  // are taken and `at` moves to 9, past the data and its line end. The size 0 there ends the body.
  // Input that stops before a zero chunk finds no further line end, or too few bytes, and fails.
  std::size_t at = 0;
  for (;;) {
    const auto lineEnd = raw.find("\r\n", at);
    if (lineEnd == std::string::npos) return false;
    const std::size_t size = std::strtoull(raw.c_str() + at, nullptr, 16);
    at = lineEnd + 2;
    if (size == 0) return true;
    if (at + size > raw.size()) return false;
    body.append(raw, at, size);
    at += size + 2;
  }
}

// One request of a client: the head and the body its length announces.
bool readRequest(int socket, Message& request) {
  std::string buffer;
  std::size_t headEnd = std::string::npos;
  char chunk[16384];
  // A read may run past the blank line, so the buffer can already hold the start of the body when
  // this loop ends.
  while ((headEnd = buffer.find("\r\n\r\n")) == std::string::npos) {
    if (buffer.size() > kMaxHeaderBytes) return false;
    const ssize_t n = ::recv(socket, chunk, sizeof chunk, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    buffer.append(chunk, static_cast<std::size_t>(n));
  }
  if (!parseHead(buffer.substr(0, headEnd), request)) return false;
  // A client that sends this header may hold its body back until the interim answer arrives, so
  // the answer must go out before the body is read.
  if (const auto* expect = header(request, "Expect");
      expect && lowered(*expect) == "100-continue") {
    if (!sendAll(socket, "HTTP/1.1 100 Continue\r\n\r\n")) return false;
  }
  std::size_t length = 0;
  if (const auto* value = header(request, "Content-Length")) {
    length = std::strtoull(value->c_str(), nullptr, 10);
  }
  if (length > kMaxBodyBytes) return false;
  // The wanted size counts from the start of the buffer, body bytes already read included: a head
  // of 200 bytes, its blank line and a length of 50 make 254. Without a Content-Length the body is
  // taken as empty.
  if (!readUntil(socket, buffer, headEnd + 4 + length)) return false;
  request.body = buffer.substr(headEnd + 4, length);
  return true;
}

// The Hub's whole answer to one request sent on a connection of its own;
// nothing when the Hub cannot be reached or the answer is not complete.
std::optional<Message> forward(int port, const Message& request) {
  const int upstream = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (upstream < 0) return std::nullopt;
  setTimeouts(upstream);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(upstream, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(upstream);
    return std::nullopt;
  }
  std::string out = request.firstLine + "\r\n";
  for (const auto& [key, value] : request.headers) {
    const std::string name = lowered(key);
    if (name == "connection" || name == "keep-alive" || name == "proxy-connection") continue;
    out += key + ": " + value + "\r\n";
  }
  // The sender's own connection headers were left out above, so this one stands alone. It asks the
  // Hub to close after its answer, which is what ends the read loop below.
  out += "Connection: close\r\n\r\n" + request.body;
  std::string buffer;
  const bool sent = sendAll(upstream, out);
  char chunk[16384];
  while (sent && buffer.size() < kMaxBodyBytes) {
    const ssize_t n = ::recv(upstream, chunk, sizeof chunk, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    buffer.append(chunk, static_cast<std::size_t>(n));
  }
  ::close(upstream);
  const auto headEnd = buffer.find("\r\n\r\n");
  Message answer;
  if (!sent || headEnd == std::string::npos || !parseHead(buffer.substr(0, headEnd), answer)) {
    return std::nullopt;
  }
  std::string raw = buffer.substr(headEnd + 4);
  if (const auto* coding = header(answer, "Transfer-Encoding");
      coding && lowered(*coding).find("chunked") != std::string::npos) {
    if (!dechunk(raw, answer.body)) return std::nullopt;
  } else if (const auto* value = header(answer, "Content-Length")) {
    const std::size_t length = std::strtoull(value->c_str(), nullptr, 10);
    // Fewer bytes than announced mean that the connection was lost midway; the caller then gets no
    // answer, not a shortened one.
    if (raw.size() < length) return std::nullopt;
    answer.body = raw.substr(0, length);
  } else {
    answer.body = std::move(raw);
  }
  return answer;
}

// The answer's head with `declaredLength` as its length and the connection closed after it.
std::string headOf(const Message& answer, std::size_t declaredLength) {
  std::string head = answer.firstLine + "\r\n";
  for (const auto& [key, value] : answer.headers) {
    // The body has been decoded and may have been replaced since, so the Hub's own length and
    // transfer coding would no longer describe it.
    const std::string name = lowered(key);
    if (name == "content-length" || name == "transfer-encoding" || name == "connection" ||
        name == "keep-alive") {
      continue;
    }
    head += key + ": " + value + "\r\n";
  }
  return head + "Content-Length: " + std::to_string(declaredLength) +
         "\r\nConnection: close\r\n\r\n";
}

Message statusAnswer(int status, const char* reason) {
  Message answer;
  answer.firstLine = "HTTP/1.1 " + std::to_string(status) + " " + reason;
  answer.headers = {{"Content-Type", "text/html"}};
  if (status == 429) answer.headers.emplace_back("Retry-After", "1");
  answer.body = "<html><body>" + std::to_string(status) + " " + reason + "</body></html>";
  return answer;
}

}  // namespace

std::optional<std::string> httpGet(int port, const std::string& target) {
  Message request;
  request.firstLine = "GET " + target + " HTTP/1.1";
  request.headers = {{"Host", "127.0.0.1:" + std::to_string(port)}};
  const auto answer = forward(port, request);
  if (!answer || answer->firstLine.find(" 200") == std::string::npos) return std::nullopt;
  return answer->body;
}

std::optional<std::string> httpPost(int port, const std::string& target, const std::string& body) {
  Message request;
  request.firstLine = "POST " + target + " HTTP/1.1";
  // forward() copies the headers and works out no length itself, so the size of the body must be
  // given here.
  request.headers = {{"Host", "127.0.0.1:" + std::to_string(port)},
                     {"Content-Type", "application/json"},
                     {"Content-Length", std::to_string(body.size())}};
  request.body = body;
  const auto answer = forward(port, request);
  if (!answer || answer->firstLine.find(" 200") == std::string::npos) return std::nullopt;
  return answer->body;
}

// All three are answered in handle() before forwarding, so the Hub never sees such a request.
bool forcesLogout(Fault fault) {
  return fault == Fault::SessionRefused || fault == Fault::AccountDeactivated ||
         fault == Fault::AccountDeleted;
}

const char* faultName(Fault fault) {
  switch (fault) {
    case Fault::None:
      return "none";
    case Fault::DropBefore:
      return "dropped before the Hub";
    case Fault::DropAfter:
      return "dropped after the Hub answered";
    case Fault::ServerError:
      return "503";
    case Fault::TooManyRequests:
      return "429";
    case Fault::CutBody:
      return "body cut short";
    case Fault::ShortBody:
      return "body cut in half";
    case Fault::Malformed:
      return "malformed body";
    case Fault::Duplicate:
      return "sent twice";
    case Fault::SessionRefused:
      return "401";
    case Fault::AccountDeactivated:
      return "code 17";
    case Fault::AccountDeleted:
      return "code 18";
    case Fault::Count:
      break;
  }
  return "?";
}

std::int64_t FaultProxy::Figures::injected() const {
  std::int64_t total = 0;
  // handle() counts each decided request in this array, unspoiled ones too, so the sum leaves out
  // slot 0.
  for (std::size_t i = 1; i < faults.size(); ++i) total += faults[i];
  return total;
}

FaultProxy::FaultProxy(int upstreamPort) : upstreamPort_(upstreamPort) {
  listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // Non-blocking, so that draining it cannot stall a thread that holds the mutex.
  heldEvent_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  // After a failed step port_ is not set and no thread starts; the destructor closes whatever was
  // opened by then.
  if (listener_ < 0 || heldEvent_ < 0 || ::pipe2(wakeup_, O_CLOEXEC) != 0) return;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  // The port is left at 0, so the system picks a free one, which getsockname reports. Listening
  // starts before the thread does, so clients can connect as soon as the constructor returns.
  if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener_, 16) != 0 ||
      ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    return;
  }
  port_ = ntohs(address.sin_port);
  thread_ = std::thread([this] { serve(); });
}

FaultProxy::~FaultProxy() {
  {
    // Both are set under one lock: release_ frees a request that is held now, and stopping_ makes
    // a hold that begins later return at once.
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
    release_ = Release::Drop;
  }
  released_.notify_all();
  if (wakeup_[1] >= 0) {
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(wakeup_[1], &byte, 1);
  }
  // The thread polls and accepts on these descriptors, so it must have ended before they are
  // closed.
  if (thread_.joinable()) thread_.join();
  for (const int descriptor : {listener_, wakeup_[0], wakeup_[1], heldEvent_}) {
    if (descriptor >= 0) ::close(descriptor);
  }
}

std::string FaultProxy::url() const {
  return "http://127.0.0.1:" + std::to_string(port_) + "/";
}

void FaultProxy::setUpstreamPort(int port) {
  // A request under way keeps the port that handle() copied, even across a hold; the new port
  // counts from the next request.
  std::lock_guard<std::mutex> lock(mutex_);
  upstreamPort_ = port;
}

void FaultProxy::setDecider(Decider decider) {
  std::lock_guard<std::mutex> lock(mutex_);
  decider_ = std::move(decider);
}

std::optional<HeldRequest> FaultProxy::held() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return held_;
}

void FaultProxy::release(Release how) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // A release with no request held is ignored and not saved up for a later one.
    if (!held_) return;
    // Taken back at once, so that a caller polling the descriptor does not
    // see the same request again.
    held_.reset();
    // Reading sets the event's counter back to 0, so the descriptor is not readable again until
    // the next hold() writes to it.
    std::uint64_t count = 0;
    [[maybe_unused]] const auto read = ::read(heldEvent_, &count, sizeof count);
    release_ = how;
  }
  released_.notify_all();
}

bool FaultProxy::waitIdle(std::chrono::milliseconds timeout) {
  std::unique_lock<std::mutex> lock(mutex_);
  // release() clears held_ at once, but busy_ stays set until the connection is closed, so a wait
  // after a release covers the rest of that request. A request that is held gives false, since it
  // cannot go on without the test.
  return idle_.wait_for(lock, timeout, [&] { return !busy_ || held_.has_value(); }) && !held_;
}

FaultProxy::Figures FaultProxy::figures() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return figures_;
}

void FaultProxy::serve() {
  for (;;) {
    pollfd entries[2] = {{listener_, POLLIN, 0}, {wakeup_[0], POLLIN, 0}};
    if (::poll(entries, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    // The stop signal is looked at before the listener, so a connection still queued at
    // destruction is not served.
    if (entries[1].revents != 0) return;
    const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) continue;
    setTimeouts(client);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      busy_ = true;
    }
    handle(client);
    ::close(client);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      busy_ = false;
    }
    idle_.notify_all();
  }
}

Release FaultProxy::hold(const std::string& method, const std::string& path, HoldPoint point) {
  std::unique_lock<std::mutex> lock(mutex_);
  // Without this check the reset of release_ below would wipe out the destructor's Drop, and its
  // join would wait for the whole hold time-out.
  if (stopping_) return Release::Drop;
  held_ = HeldRequest{method, path, point};
  release_.reset();
  ++figures_.held;
  const std::uint64_t one = 1;
  // Written under the same lock that sets held_, so a caller woken by the descriptor finds the
  // request through held().
  [[maybe_unused]] const auto written = ::write(heldEvent_, &one, sizeof one);
  // The wait gives up the mutex, which lets held() and release() run meanwhile. If the time
  // passes, release_ is still empty and the request counts as dropped.
  released_.wait_for(lock, kHoldTimeout, [&] { return release_.has_value(); });
  const Release how = release_.value_or(Release::Drop);
  // Also the case when the destructor ended the wait, since it sets release_ without taking the
  // request back.
  if (held_) {
    // Nobody came for it in time.
    held_.reset();
    std::uint64_t count = 0;
    [[maybe_unused]] const auto read = ::read(heldEvent_, &count, sizeof count);
  }
  release_.reset();
  return how;
}

void FaultProxy::handle(int client) {
  Message request;
  if (!readRequest(client, request)) return;
  // "POST /a/b?c=1 HTTP/1.1" gives the method "POST" and the path "/a/b". Only the decider and
  // held() see the shortened path; the Hub gets the first line unchanged.
  const auto firstSpace = request.firstLine.find(' ');
  const auto secondSpace = request.firstLine.find(' ', firstSpace + 1);
  const std::string method = request.firstLine.substr(0, firstSpace);
  std::string path = request.firstLine.substr(firstSpace + 1, secondSpace - firstSpace - 1);
  path = path.substr(0, path.find('?'));

  // Copied so that both can be used without the mutex: the decider, which runs on the proxy's
  // thread, may then call methods that lock it, and slow forwarding does not block the test.
  Decider decider;
  int upstreamPort = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    decider = decider_;
    upstreamPort = upstreamPort_;
  }
  const ProxyAction action = decider ? decider(method, path) : ProxyAction{};
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Counted before the action is carried out, so a fault is included even when a hold then drops
    // the request.
    ++figures_.requests;
    ++figures_.faults[static_cast<std::size_t>(action.fault)];
  }
  const auto unreachable = [&] {
    std::lock_guard<std::mutex> lock(mutex_);
    ++figures_.hubUnreachable;
  };

  if (action.hold == HoldPoint::BeforeForwarding &&
      hold(method, path, HoldPoint::BeforeForwarding) == Release::Drop) {
    return;
  }
  switch (action.fault) {
    case Fault::DropBefore:
      return;
    case Fault::ServerError: {
      const Message answer = statusAnswer(503, "Service Unavailable");
      sendAll(client, headOf(answer, answer.body.size()) + answer.body);
      return;
    }
    case Fault::TooManyRequests: {
      const Message answer = statusAnswer(429, "Too Many Requests");
      sendAll(client, headOf(answer, answer.body.size()) + answer.body);
      return;
    }
    case Fault::SessionRefused: {
      const Message answer = statusAnswer(401, "Unauthorized");
      sendAll(client, headOf(answer, answer.body.size()) + answer.body);
      return;
    }
    case Fault::AccountDeactivated:
    case Fault::AccountDeleted: {
      Message answer;
      answer.firstLine = "HTTP/1.1 200 OK";
      answer.headers = {{"Content-Type", "application/json"}};
      // The refusal comes inside a 200 answer, so a client can tell it only from the body.
      answer.body = std::string(R"({"success": false, "errorCode": )") +
                    (action.fault == Fault::AccountDeactivated ? "17" : "18") +
                    R"(, "errorMessage": "the account is gone"})";
      sendAll(client, headOf(answer, answer.body.size()) + answer.body);
      return;
    }
    default:
      break;
  }

  // From here on the whole answer is in memory and the Hub's connection is closed, so stopping the
  // Hub during a hold after forwarding does not change what the client gets.
  std::optional<Message> answer = forward(upstreamPort, request);
  if (answer && action.fault == Fault::Duplicate) {
    // The Hub gets the same request again on a new connection, and the client sees the second
    // answer. If only the second attempt fails, the first answer stands.
    if (auto second = forward(upstreamPort, request)) answer = std::move(second);
  }
  if (!answer) {
    // An answer that broke off or could not be parsed counts here too. The client sees its
    // connection closed without a byte.
    unreachable();
    return;
  }
  if (action.hold == HoldPoint::AfterForwarding &&
      hold(method, path, HoldPoint::AfterForwarding) == Release::Drop) {
    return;
  }
  switch (action.fault) {
    // The Hub has already answered the request, but the client cannot tell this from a request
    // that never arrived.
    case Fault::DropAfter:
      return;
    case Fault::CutBody: {
      // The head still declares the full length: of a body of 101 bytes 50 are sent under a length
      // of 101, so the client can notice the loss. ShortBody declares the 50 it sends, and only
      // the content shows the cut.
      const std::size_t half = answer->body.size() / 2;
      sendAll(client, headOf(*answer, answer->body.size()) + answer->body.substr(0, half));
      return;
    }
    case Fault::ShortBody:
      answer->body.resize(answer->body.size() / 2);
      break;
    case Fault::Malformed: {
      const std::size_t count = sizeof kMalformedBodies / sizeof kMalformedBodies[0];
      // The bodies are used in turn, so the sixth malformed answer repeats the first body. Only
      // the proxy's thread touches the counter, so it needs no lock.
      answer->body = kMalformedBodies[malformedCount_++ % count];
      // Status and headers are replaced as well, so that the client cannot turn the answer down by
      // its status and has to deal with the body.
      answer->firstLine = "HTTP/1.1 200 OK";
      answer->headers = {{"Content-Type", "application/json"}};
      break;
    }
    default:
      break;
  }
  sendAll(client, headOf(*answer, answer->body.size()) + answer->body);
}

}  // namespace multidevice
