/*
 * Accepts signed PUT requests over loopback HTTP and keeps both the objects and a record of each
 * parsed request. One thread accepts connections and serves them one after another: read the
 * request, take a queued fault or check the signature, record the outcome, then answer. The mutex
 * guards the state shared with the test's thread, while credentials, region and socket are set
 * before the thread starts and need no lock. The destructor sets the stop flag, wakes the thread
 * and joins it before closing the socket.
 */
#include "platform/net/support/S3StandInStore.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include "platform/crypto/Digest.h"

namespace orvtest {
namespace {

// Looked at only while the end of the headers has not been found, so it bounds how much is
// buffered in search of it.
constexpr std::size_t kMaxHeaderBytes = 64 * 1024;
// A larger Content-Length is refused before the rest of the body is read.
constexpr std::size_t kMaxBodyBytes = 256u * 1024u * 1024u;

std::string lowerCased(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

std::string trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Gives at least one part, and keeps empty ones: "a,,b" yields three parts and an empty text
// yields one. After the last separator the count passed to substr is larger than what is left, and
// substr cuts it to the rest.
std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (true) {
    const auto end = text.find(separator, start);
    parts.push_back(text.substr(start, end - start));
    if (end == std::string::npos) return parts;
    start = end + 1;
  }
}

// The default means accepted. Status 0 stands for a connection dropped without an answer.
struct Verdict {
  int status = 200;
  std::string code;
};

// The checks of a real store, on the request as received.
Verdict check(const S3StandInStore::Request& request, const net::AwsCredentials& accepted,
              const std::string& region) {
  // The checks run in order and the first that fails decides the code, so a request with several
  // faults reports only the earliest.
  if (request.method != "PUT") return {405, "MethodNotAllowed"};
  const auto authorization = request.header("authorization");
  const std::string algorithm = "AWS4-HMAC-SHA256 ";
  if (!authorization || authorization->rfind(algorithm, 0) != 0) return {403, "AccessDenied"};
  std::string credential, signedHeaders, signature;
  // Reads the comma-separated name=value items in whatever order they come. A missing Credential
  // stays empty and fails the scope check below.
  for (const std::string& part : split(authorization->substr(algorithm.size()), ',')) {
    const std::string item = trimmed(part);
    const auto equals = item.find('=');
    if (equals == std::string::npos) return {400, "AuthorizationHeaderMalformed"};
    const std::string name = item.substr(0, equals);
    const std::string value = item.substr(equals + 1);
    if (name == "Credential") credential = value;
    if (name == "SignedHeaders") signedHeaders = value;
    if (name == "Signature") signature = value;
  }
  // The scope reads key/day/region/s3/aws4_request, so it must split into exactly five parts. The
  // day has to equal the first eight characters of x-amz-date.
  const auto scope = split(credential, '/');
  if (scope.size() != 5) return {400, "AuthorizationHeaderMalformed"};
  if (scope[0] != accepted.accessKeyId) return {403, "InvalidAccessKeyId"};
  const auto amzDate = request.header("x-amz-date");
  if (scope[2] != region || scope[3] != "s3" || scope[4] != "aws4_request" || !amzDate ||
      amzDate->substr(0, 8) != scope[1]) {
    return {400, "AuthorizationHeaderMalformed"};
  }
  // The hash is compared with the received body here, so using the header's value in the signature
  // below ties the signature to the body.
  const auto payloadHash = request.header("x-amz-content-sha256");
  if (!payloadHash || *payloadHash != crypto::toHex(crypto::sha256(request.body))) {
    return {400, "XAmzContentSHA256Mismatch"};
  }
  net::HttpHeaders headers;
  const auto names = split(signedHeaders, ';');
  // These three must be among the signed names; otherwise the signature would not cover the host,
  // the body hash or the date.
  for (const char* required : {"host", "x-amz-content-sha256", "x-amz-date"}) {
    if (std::find(names.begin(), names.end(), required) == names.end()) {
      return {403, "AccessDenied"};
    }
  }
  // Collects the values in the order the client listed the names. A name that is listed but was
  // not received cannot be signed again, so it counts as a mismatch.
  for (const std::string& name : names) {
    const auto value = request.header(name);
    if (!value) return {403, "SignatureDoesNotMatch"};
    headers.emplace_back(name, *value);
  }
  // Without a question mark, mark is npos: the path is then the whole target and the query is
  // empty.
  const auto mark = request.target.find('?');
  const net::AwsV4Request signing{
      request.method, request.target.substr(0, mark),
      mark == std::string::npos ? std::string() : request.target.substr(mark + 1), headers,
      *payloadHash};
  const auto expected = net::signAwsV4(signing, accepted, region, "s3", *amzDate);
  if (expected.signature != signature) return {403, "SignatureDoesNotMatch"};
  return {};
}

std::string errorDocument(const std::string& code) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Error><Code>" + code +
         "</Code><Message>refused by the stand-in store</Message></Error>";
}

bool sendAll(int fd, const std::string& data) {
  std::size_t sent = 0;
  while (sent < data.size()) {
    // A send may take only part of the data, hence the loop. MSG_NOSIGNAL turns a peer that hung
    // up into an error return instead of a SIGPIPE, which would end the test process.
    const ssize_t n = ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return false;
    sent += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

// Relies on readRequest having lowered the stored names. Of repeated headers the first is
// returned.
std::optional<std::string> S3StandInStore::Request::header(const std::string& name) const {
  const std::string wanted = lowerCased(name);
  for (const auto& [key, value] : headers) {
    if (key == wanted) return value;
  }
  return std::nullopt;
}

struct S3StandInStore::Impl {
  net::AwsCredentials accepted;
  std::string region;
  int listenFd = -1;
  int port = 0;
  std::thread thread;

  mutable std::mutex mutex;
  bool stopping = false;                      // guarded by mutex
  std::deque<Fault> faults;                   // guarded by mutex
  std::vector<Request> recorded;              // guarded by mutex
  std::map<std::string, std::string> stored;  // guarded by mutex

  // Reads one request; false when the peer sent none that parses.
  static bool readRequest(int fd, Request& request) {
    std::string data;
    std::size_t headerEnd = std::string::npos;
    char buffer[16 * 1024];
    // The blank line may be split between two reads, so the search covers everything gathered so
    // far.
    while (headerEnd == std::string::npos) {
      const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
      if (n <= 0) return false;
      data.append(buffer, static_cast<std::size_t>(n));
      headerEnd = data.find("\r\n\r\n");
      if (headerEnd == std::string::npos && data.size() > kMaxHeaderBytes) return false;
    }
    // Lines are split at the line feed and still carry their carriage return, which is cut off
    // separately. The request line must have exactly three words.
    const auto lines = split(data.substr(0, headerEnd), '\n');
    const auto requestLine = split(trimmed(lines[0].substr(0, lines[0].find('\r'))), ' ');
    if (requestLine.size() != 3) return false;
    request.method = requestLine[0];
    request.target = requestLine[1];
    std::size_t length = 0;
    for (std::size_t i = 1; i < lines.size(); ++i) {
      std::string line = lines[i];
      if (!line.empty() && line.back() == '\r') line.pop_back();
      const auto colon = line.find(':');
      if (colon == std::string::npos) continue;
      request.headers.emplace_back(lowerCased(line.substr(0, colon)),
                                   trimmed(line.substr(colon + 1)));
    }
    // Without this header the body counts as empty. The whole value must be a number, so "12x" is
    // refused.
    if (const auto value = request.header("content-length")) {
      char* end = nullptr;
      length = std::strtoull(value->c_str(), &end, 10);
      if (end == value->c_str() || *end != '\0' || length > kMaxBodyBytes) return false;
    }
    // The last read may already have brought the beginning of the body; the 4 skips the blank
    // line's "\r\n\r\n".
    request.body = data.substr(headerEnd + 4);
    while (request.body.size() < length) {
      const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
      if (n <= 0) return false;
      request.body.append(buffer, static_cast<std::size_t>(n));
    }
    // Drops bytes beyond the announced length, so the hash covers the body alone.
    request.body.resize(length);
    return true;
  }

  void serve(int fd) {
    // Limits each wait for data to ten seconds. Connections are served one at a time, so a silent
    // peer would otherwise hold up the others and the destructor's join.
    timeval timeout{10, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    Request request;
    // A request that does not parse is neither answered nor recorded, and leaves the queued faults
    // untouched.
    if (!readRequest(fd, request)) return;
    std::optional<Fault> fault;
    {
      // The lock is held just long enough to take the oldest fault; hashing and signing run
      // without it.
      std::lock_guard lock(mutex);
      if (!faults.empty()) {
        fault = faults.front();
        faults.pop_front();
      }
    }
    Verdict verdict;
    if (fault == Fault::Drop) {
      verdict = {0, ""};
    } else if (fault == Fault::InternalError) {
      verdict = {500, "InternalError"};
    } else {
      verdict = check(request, accepted, region);
    }
    request.status = verdict.status;
    request.errorCode = verdict.code;
    {
      // Storing and recording come before the answer, so a test that has its response finds the
      // request and object in place. The key leaves out the query, and a later PUT to the same
      // path replaces the object.
      std::lock_guard lock(mutex);
      if (verdict.status == 200) {
        stored[request.target.substr(0, request.target.find('?'))] = request.body;
      }
      recorded.push_back(request);
    }
    if (verdict.status == 0) return;
    const std::string body = verdict.status == 200 ? std::string() : errorDocument(verdict.code);
    std::string answer = "HTTP/1.1 " + std::to_string(verdict.status) +
                         (verdict.status == 200 ? " OK" : " Error") + "\r\n";
    if (verdict.status == 200) {
      // The ETag is the quoted MD5 of the body in hex.
      answer += "ETag: \"" + crypto::toHex(crypto::md5(request.body)) + "\"\r\n";
    } else {
      answer += "Content-Type: application/xml\r\n";
    }
    answer += "Content-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n";
    sendAll(fd, answer + body);
  }

  void run() {
    while (true) {
      const int fd = ::accept(listenFd, nullptr, nullptr);
      {
        // The flag is read after each accept, successful or not. A connection that arrives during
        // the stop is closed unserved, and an accept that fails for another reason is tried again.
        std::lock_guard lock(mutex);
        if (stopping) {
          if (fd >= 0) ::close(fd);
          return;
        }
      }
      if (fd < 0) continue;
      serve(fd);
      ::shutdown(fd, SHUT_RDWR);
      ::close(fd);
    }
  }
};

S3StandInStore::S3StandInStore(net::AwsCredentials accepted, std::string region)
    : impl_(std::make_unique<Impl>()) {
  impl_->accepted = std::move(accepted);
  impl_->region = std::move(region);
  impl_->listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (impl_->listenFd < 0) return;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the system choose a free port, which getsockname then reads back.
  address.sin_port = 0;
  socklen_t size = sizeof address;
  if (::bind(impl_->listenFd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(impl_->listenFd, 16) != 0 ||
      ::getsockname(impl_->listenFd, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    ::close(impl_->listenFd);
    // Marks the store as not running; the destructor then returns early, as no thread was started.
    impl_->listenFd = -1;
    return;
  }
  impl_->port = ntohs(address.sin_port);
  // The raw pointer stays valid because the destructor joins the thread before impl_ is destroyed.
  impl_->thread = std::thread([impl = impl_.get()] { impl->run(); });
}

S3StandInStore::~S3StandInStore() {
  if (impl_->listenFd < 0) return;
  {
    // The flag must be set before the socket is shut down, or the woken loop could miss it and go
    // back to accept.
    std::lock_guard lock(impl_->mutex);
    impl_->stopping = true;
  }
  // Wakes the accept call.
  ::shutdown(impl_->listenFd, SHUT_RDWR);
  // Waits for a request in progress. The socket is closed only afterwards, so the thread never
  // accepts on a descriptor number that has been reused.
  if (impl_->thread.joinable()) impl_->thread.join();
  ::close(impl_->listenFd);
}

bool S3StandInStore::isRunning() const {
  return impl_->listenFd >= 0;
}

std::string S3StandInStore::endpoint() const {
  return "http://127.0.0.1:" + std::to_string(impl_->port);
}

void S3StandInStore::failNext(Fault fault) {
  std::lock_guard lock(impl_->mutex);
  // Faults are used up in the order queued, one for each parsed request.
  impl_->faults.push_back(fault);
}

std::vector<S3StandInStore::Request> S3StandInStore::requests() const {
  // Returns a copy made under the lock, so the caller's list does not change while the thread
  // records more.
  std::lock_guard lock(impl_->mutex);
  return impl_->recorded;
}

std::optional<std::string> S3StandInStore::object(const std::string& path) const {
  std::lock_guard lock(impl_->mutex);
  const auto it = impl_->stored.find(path);
  if (it == impl_->stored.end()) return std::nullopt;
  return it->second;
}

std::map<std::string, std::string> S3StandInStore::objects() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->stored;
}

}  // namespace orvtest
