/*
 * Runs an httplib server on a loopback port and answers from routes that tests may change while it
 * runs. Every request goes through dispatch, which records it, copies what the route holds under
 * the mutex, and builds the answer after releasing it. Bodies that break off, stall or trickle are
 * sent by content providers, which httplib calls after dispatch has returned. A condition variable
 * wakes waiting providers on a release or on shutdown. Destruction sets the stop flag first, then
 * wakes the waiters, stops the server and joins its thread.
 */
#include "platform/net/support/TestHttpServer.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <map>
#include <mutex>
#include <thread>

#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

namespace orvtest {

namespace {

std::string lowerCase(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// A single "bytes=a-" or "bytes=a-b" range; nothing for any other form.
std::optional<std::pair<std::uint64_t, std::optional<std::uint64_t>>> parseRange(
    const std::string& value) {
  unsigned long long first = 0;
  unsigned long long last = 0;
  char dash = 0;
  int consumed = 0;
  // The %n is not counted in the result, so 2 means that the number and the following character
  // were read. A suffix range such as "bytes=-5" leaves no character for the dash and gives
  // nothing.
  if (std::sscanf(value.c_str(), "bytes=%llu%c%n", &first, &dash, &consumed) < 2 || dash != '-') {
    return std::nullopt;
  }
  // For "bytes=2-4" eight characters are consumed and "4" is left; an empty rest means the range
  // is open.
  std::string rest = value.substr(static_cast<std::size_t>(consumed));
  if (rest.empty()) return std::make_pair(std::uint64_t{first}, std::optional<std::uint64_t>());
  // Several ranges in one header count as no range, and the caller then sends the whole file.
  if (rest.find(',') != std::string::npos) return std::nullopt;
  if (std::sscanf(rest.c_str(), "%llu", &last) != 1 || last < first) return std::nullopt;
  return std::make_pair(std::uint64_t{first}, std::optional<std::uint64_t>(last));
}

}  // namespace

// Expects stored names in lower case, as dispatch records them, and returns the first match.
std::optional<std::string> TestHttpServer::Request::header(const std::string& name) const {
  std::string wanted = lowerCase(name);
  for (const auto& [key, value] : headers) {
    if (key == wanted) return value;
  }
  return std::nullopt;
}

struct TestHttpServer::Impl {
  // At 64 KiB a piece, an endless body stops after 1024 pieces.
  static constexpr std::size_t kEndlessSafetyBytes = 64 * 1024 * 1024;

  // What a path answers with. dispatch looks at the file first, then at endless, and only then at
  // the handlers, so the methods that set one of them must clear those that come before it.
  struct Route {
    std::optional<File> file;
    std::map<std::string, Handler> handlers;  // by method
    bool endless = false;                     // a chunked body without end
  };

  std::unique_ptr<httplib::Server> server;
  std::string certificatePem;  // empty: plain http
  std::thread thread;
  int port = -1;

  mutable std::mutex mutex;
  // Shared by stalled and trickling answers. Each waiter checks its own condition again after a
  // wake-up.
  std::condition_variable stallReleased;
  std::map<std::string, Route> routes;  // guarded by mutex
  Handler fallback;                     // guarded by mutex
  bool down = false;                    // guarded by mutex
  std::vector<Request> recorded;        // guarded by mutex
  // A counter instead of a flag: a release frees the requests recorded before it, while later ones
  // see the new number and stall again.
  std::uint64_t stallGeneration = 0;    // guarded by mutex
  bool stopping = false;                // guarded by mutex

  void dispatch(const httplib::Request& in, httplib::Response& out) {
    // The answers below handle Range themselves; httplib must not cut them again.
    const_cast<httplib::Request&>(in).ranges.clear();

    Request request;
    request.method = in.method;
    request.path = in.path;
    auto mark = in.target.find('?');
    if (mark != std::string::npos) request.query = in.target.substr(mark + 1);
    for (const auto& [name, value] : in.headers)
      request.headers.emplace_back(lowerCase(name), value);
    request.body = in.body;

    std::optional<File> file;
    Handler handler;
    bool endless = false;
    // A release that comes once the request is on record lets its answer go
    // on, even when the answer reaches its stall only later.
    std::uint64_t generation = 0;
    {
      std::lock_guard lock(mutex);
      // Recorded before any answer is built, so a test that has its response finds the request in
      // the list.
      recorded.push_back(request);
      generation = stallGeneration;
      auto it = routes.find(request.path);
      if (it != routes.end()) {
        if (it->second.file) {
          // The copy lets the answer go on unchanged if the test replaces or removes the route
          // meanwhile.
          file = it->second.file;
          // Faults apply to the next GET answers only.
          File& stored = *it->second.file;
          // The count is lowered in the stored file, so it lasts across requests, while the copy
          // keeps its fault offsets for this answer. With a count of 1, the first GET is broken
          // and the second is whole; a HEAD uses up nothing.
          if (request.method == "GET" && stored.faultCount > 0) {
            --stored.faultCount;
          } else {
            file->dropAt.reset();
            file->stallAt.reset();
          }
        } else if (it->second.endless) {
          endless = true;
        } else {
          // HEAD is answered by the GET handler, so a handler registered for HEAD itself is not
          // looked up.
          std::string method = request.method == "HEAD" ? "GET" : request.method;
          auto h = it->second.handlers.find(method);
          if (h != it->second.handlers.end()) handler = h->second;
        }
      }
      // The fallback also serves a known path that has no handler for the request's method.
      if (!file && !endless && !handler) handler = fallback;
    }
    if (endless) {
      out.status = 200;
      out.set_chunked_content_provider(
          "application/octet-stream", [this](std::size_t offset, httplib::DataSink& sink) {
            {
              std::lock_guard lock(mutex);
              if (stopping) return false;
            }
            // A client that never stops fails its test instead of filling the disk.
            if (offset >= kEndlessSafetyBytes) return false;
            // The offset is the seed, so the same position in the stream holds the same bytes in
            // each answer.
            const std::string chunk = patternBody(64 * 1024, static_cast<unsigned>(offset));
            return sink.write(chunk.data(), chunk.size());
          });
    } else if (file) {
      answerFile(request, *file, generation, out);
    } else if (handler) {
      // The mutex is free here, so a handler may call the server's own methods, such as serveFile,
      // without a deadlock.
      Response response = handler(request);
      out.status = response.status;
      for (const auto& [name, value] : response.headers) out.set_header(name, value);
      // Trickling takes precedence over a drop or a stall. A HEAD skips all three, having no body
      // to slow down or break.
      if (response.trickleSeconds && request.method != "HEAD") {
        sendTrickling(out, std::move(response.body), response.contentType,
                      *response.trickleSeconds);
      } else if ((response.dropAt || response.stallAt) && request.method != "HEAD") {
        sendWithFaults(out, std::move(response.body), response.contentType, 0, response.dropAt,
                       response.stallAt, generation);
      } else {
        out.set_content(response.body, response.contentType);
      }
    } else {
      out.status = 404;
      out.set_content("not found", "text/plain");
    }
  }

  // Closes the listening socket once (httplib must not be stopped twice).
  void goDown() {
    {
      // The first caller sets the flag and stops the server, and later ones return at once. The
      // destructor comes through here too, even after a test has already called goDown. The lock
      // is released before stop, as running answers may need it.
      std::lock_guard lock(mutex);
      if (down) return;
      down = true;
    }
    server->stop();
  }

  void answerFile(const Request& request, const File& file, std::uint64_t generation,
                  httplib::Response& out) {
    const std::uint64_t total = file.body.size();
    std::uint64_t start = 0;
    // The end is exclusive here, while Range and Content-Range name the last byte itself.
    std::uint64_t end = total;
    out.status = 200;
    if (!file.etag.empty()) out.set_header("ETag", file.etag);
    if (!file.lastModified.empty()) out.set_header("Last-Modified", file.lastModified);
    if (file.acceptRanges) out.set_header("Accept-Ranges", "bytes");
    auto rangeHeader = request.header("range");
    if (file.acceptRanges && rangeHeader) {
      auto ifRange = request.header("if-range");
      // Without If-Range the range applies. Otherwise the value must equal the ETag or the date
      // exactly, and an empty one on the file never matches.
      bool sameFile = !ifRange || (!file.etag.empty() && *ifRange == file.etag) ||
                      (!file.lastModified.empty() && *ifRange == file.lastModified);
      auto range = parseRange(*rangeHeader);
      if (sameFile && range) {
        // A start at or past the size cannot be served; for an empty file that is every start.
        if (range->first >= total) {
          out.status = 416;
          out.set_header("Content-Range", "bytes */" + std::to_string(total));
          out.set_content("", "text/plain");
          return;
        }
        start = range->first;
        // For "bytes=2-4" of ten bytes, start is 2 and end is 5: three bytes are sent and the
        // header reads "bytes 2-4/10". An end beyond the file is cut to its size.
        end = range->second ? std::min<std::uint64_t>(*range->second + 1, total) : total;
        out.status = 206;
        out.set_header("Content-Range", "bytes " + std::to_string(start) + "-" +
                                            std::to_string(end - 1) + "/" + std::to_string(total));
      }
    }
    std::string slice = file.body.substr(start, end - start);
    if (request.method == "HEAD" || (!file.dropAt && !file.stallAt) || slice.empty()) {
      out.set_content(slice, "application/octet-stream");
      return;
    }
    // Fault offsets count from the beginning of the file, so start goes along: a range from 300
    // with a drop at 400 sends 100 bytes.
    sendWithFaults(out, std::move(slice), "application/octet-stream", start, file.dropAt,
                   file.stallAt, generation);
  }

  // Sends `body` a byte every `seconds` (the first at once), until the
  // client hangs up or the server stops.
  void sendTrickling(httplib::Response& out, std::string body, const std::string& contentType,
                     double seconds) {
    // The provider runs after this method has returned, so it shares ownership of the body.
    auto shared = std::make_shared<std::string>(std::move(body));
    out.set_content_provider(
        shared->size(), contentType,
        [this, shared, seconds](std::size_t offset, std::size_t, httplib::DataSink& sink) {
          if (offset > 0) {
            std::unique_lock lock(mutex);
            // Returns true only when the server stops; a release of stalls merely wakes it to wait
            // on. At half a second a byte, three bytes take about one second.
            if (stallReleased.wait_for(lock, std::chrono::duration<double>(seconds),
                                       [&] { return stopping; })) {
              return false;
            }
          }
          return sink.write(shared->data() + offset, 1);
        });
  }

  // Sends `body` (which begins at offset `start` of its file) with a dropped
  // connection at `dropAt` or a pause at `stallAt` (file offsets). The pause
  // ends at the first release after `generation`, the one its request saw.
  void sendWithFaults(httplib::Response& out, std::string body, const std::string& contentType,
                      std::uint64_t start, std::optional<std::uint64_t> dropAt,
                      std::optional<std::uint64_t> stallAt, std::uint64_t generation) {
    auto shared = std::make_shared<std::string>(std::move(body));
    // The full size is announced even when the body will break off, which is how the client can
    // tell that bytes are missing.
    out.set_content_provider(
        shared->size(), contentType,
        [this, shared, start, dropAt, stallAt, generation](std::size_t offset, std::size_t,
                                                           httplib::DataSink& sink) mutable {
          std::uint64_t fileOffset = start + offset;
          std::size_t chunk = std::min<std::size_t>(16 * 1024, shared->size() - offset);
          if (dropAt && fileOffset >= *dropAt) return false;  // closes the connection
          if (stallAt && fileOffset >= *stallAt) {
            std::unique_lock lock(mutex);
            // If the release came before the answer got this far, the generations already differ
            // and the wait ends at once.
            stallReleased.wait(lock, [&] { return stopping || stallGeneration != generation; });
            if (stopping) return false;
            // The stall is used up, so the next calls do not wait again. This change to a captured
            // value is why the lambda is mutable.
            stallAt.reset();
          }
          // Shortens the piece to end exactly at the drop. With 1000 bytes and a drop at 400, the
          // first call sends 400 and the next returns false.
          if (dropAt && fileOffset < *dropAt)
            chunk = std::min<std::uint64_t>(chunk, *dropAt - fileOffset);
          if (stallAt && fileOffset < *stallAt) {
            chunk = std::min<std::uint64_t>(chunk, *stallAt - fileOffset);
          }
          return sink.write(shared->data() + offset, chunk);
        });
  }
};

namespace {

// A self-signed certificate for the address 127.0.0.1, with its key.
struct Identity {
  // Both are owned and freed by the destructor, also after a partial failure, since the free
  // functions accept null.
  EVP_PKEY* key = nullptr;
  X509* certificate = nullptr;
  std::string pem;
  ~Identity() {
    X509_free(certificate);
    EVP_PKEY_free(key);
  }
};

bool addExtension(X509* certificate, int nid, const char* value) {
  X509V3_CTX context;
  X509V3_set_ctx_nodb(&context);
  // The certificate is given as both issuer and subject because it signs itself.
  X509V3_set_ctx(&context, certificate, certificate, nullptr, nullptr, 0);
  X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
  if (!extension) return false;
  // The certificate takes a copy of the extension, so the original is freed either way.
  bool ok = X509_add_ext(certificate, extension, -1) == 1;
  X509_EXTENSION_free(extension);
  return ok;
}

bool makeIdentity(Identity& identity) {
  identity.key = EVP_EC_gen("P-256");
  identity.certificate = X509_new();
  if (!identity.key || !identity.certificate) return false;
  X509* c = identity.certificate;
  // Version numbers count from zero: 2 means X.509 v3, which extensions require.
  X509_set_version(c, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(c), 1);
  // Valid from an hour ago until a day from now, so a slightly differing clock does not reject it.
  X509_gmtime_adj(X509_getm_notBefore(c), -3600);
  X509_gmtime_adj(X509_getm_notAfter(c), 24 * 3600);
  X509_set_pubkey(c, identity.key);
  X509_NAME* name = X509_get_subject_name(c);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
  X509_set_issuer_name(c, name);
  // Clients compare an IP address in the URL with the alternative name, and CA:TRUE lets a test
  // install the certificate as its own trust root. Signing comes last, as the signature covers all
  // the fields set before.
  if (!addExtension(c, NID_subject_alt_name, "IP:127.0.0.1") ||
      !addExtension(c, NID_basic_constraints, "critical,CA:TRUE") ||
      X509_sign(c, identity.key, EVP_sha256()) == 0) {
    return false;
  }
  BIO* bio = BIO_new(BIO_s_mem());
  PEM_write_bio_X509(bio, c);
  // The pointer refers to the BIO's own memory, so the text must be copied before the BIO is
  // freed.
  char* data = nullptr;
  long length = BIO_get_mem_data(bio, &data);
  identity.pem.assign(data, static_cast<std::size_t>(length));
  BIO_free(bio);
  return true;
}

}  // namespace

TestHttpServer::TestHttpServer() : impl_(std::make_unique<Impl>()) {
  impl_->server = std::make_unique<httplib::Server>();
  start();
}

TestHttpServer::TestHttpServer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {
  start();
}

std::unique_ptr<TestHttpServer> TestHttpServer::makeHttps() {
  auto impl = std::make_unique<Impl>();
  Identity identity;
  if (makeIdentity(identity)) {
    // The TLS context takes its own references to the certificate and key, so identity may free
    // its own on return.
    impl->server = std::make_unique<httplib::SSLServer>(identity.certificate, identity.key);
    impl->certificatePem = identity.pem;
  } else {
    impl->server = std::make_unique<httplib::Server>();  // isRunning() stays false
    impl->port = 0;
  }
  return std::unique_ptr<TestHttpServer>(new TestHttpServer(std::move(impl)));
}

void TestHttpServer::start() {
  Impl* impl = impl_.get();
  // Port 0 marks a failed identity, as opposed to the initial -1, so nothing is bound and
  // isRunning reports false.
  if (impl->port == 0) return;
  auto entry = [impl](const httplib::Request& in, httplib::Response& out) {
    impl->dispatch(in, out);
  };
  httplib::Server& server = *impl->server;
  // All paths lead to dispatch, so routes can change without touching httplib's table. HEAD
  // requests arrive through the Get entry.
  server.Get(".*", entry);
  server.Post(".*", entry);
  server.Put(".*", entry);
  server.Delete(".*", entry);
  // One request per connection, so that stopping never waits for an idle keep-alive.
  server.set_keep_alive_max_count(1);
  // Binding before the thread starts means the port is known as soon as the constructor returns.
  impl->port = server.bind_to_any_port("127.0.0.1");
  if (impl->port > 0) {
    impl->thread = std::thread([impl] { impl->server->listen_after_bind(); });
    // stop() only takes effect once the accept loop runs, so wait for it.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!server.is_running() && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::yield();
    }
  }
}

TestHttpServer::~TestHttpServer() {
  {
    // The flag has to be set before the wake-up: a stalled or trickling answer would otherwise
    // keep waiting, and the join with it.
    std::lock_guard lock(impl_->mutex);
    impl_->stopping = true;
  }
  impl_->stallReleased.notify_all();
  impl_->goDown();
  if (impl_->thread.joinable()) impl_->thread.join();
}

bool TestHttpServer::isRunning() const {
  // The port is kept after goDown, so this stays true and url still names the address, where
  // nothing listens any more.
  return impl_->port > 0;
}

int TestHttpServer::port() const {
  return impl_->port;
}

std::string TestHttpServer::url(const std::string& path) const {
  const char* scheme = impl_->certificatePem.empty() ? "http" : "https";
  return std::string(scheme) + "://127.0.0.1:" + std::to_string(impl_->port) + path;
}

const std::string& TestHttpServer::certificatePem() const {
  return impl_->certificatePem;
}

void TestHttpServer::serveFile(const std::string& path, File file) {
  std::lock_guard lock(impl_->mutex);
  Impl::Route route;
  route.file = std::move(file);
  // Replaces the whole route, including handlers registered for the path before.
  impl_->routes[path] = std::move(route);
}

void TestHttpServer::serveEndless(const std::string& path) {
  Impl* impl = impl_.get();
  std::lock_guard lock(impl->mutex);
  Impl::Route& route = impl->routes[path];
  // A file would take precedence, so it is removed. Handlers stay in the route but are not reached
  // while endless is set.
  route.file.reset();
  route.endless = true;
}

void TestHttpServer::serveStatus(const std::string& path, int status, std::string body) {
  // Registered for GET, and therefore used for HEAD as well.
  handle("GET", path, [status, body](const Request&) {
    Response response;
    response.status = status;
    response.body = body;
    response.contentType = "text/plain";
    return response;
  });
}

void TestHttpServer::handle(const std::string& method, const std::string& path, Handler handler) {
  std::lock_guard lock(impl_->mutex);
  Impl::Route& route = impl_->routes[path];
  // Clears what would hide the handler, while handlers for other methods on the same path remain.
  route.file.reset();
  route.endless = false;
  route.handlers[method] = std::move(handler);
}

void TestHttpServer::handleAny(Handler handler) {
  std::lock_guard lock(impl_->mutex);
  impl_->fallback = std::move(handler);
}

void TestHttpServer::goDown() {
  impl_->goDown();
}

void TestHttpServer::remove(const std::string& path) {
  std::lock_guard lock(impl_->mutex);
  // Later requests for the path get the fallback or a 404; an answer under way works on its own
  // copy.
  impl_->routes.erase(path);
}

void TestHttpServer::releaseStalls() {
  {
    std::lock_guard lock(impl_->mutex);
    // Changing the number under the lock keeps a provider from missing the release between its
    // check and its wait.
    ++impl_->stallGeneration;
  }
  impl_->stallReleased.notify_all();
}

std::vector<TestHttpServer::Request> TestHttpServer::requests() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->recorded;
}

std::vector<TestHttpServer::Request> TestHttpServer::requestsFor(const std::string& path) const {
  std::lock_guard lock(impl_->mutex);
  std::vector<Request> out;
  for (const auto& r : impl_->recorded) {
    // Compares the path without its query and keeps the order in which the requests were recorded.
    if (r.path == path) out.push_back(r);
  }
  return out;
}

void TestHttpServer::clearRequests() {
  std::lock_guard lock(impl_->mutex);
  impl_->recorded.clear();
}

// The unsigned arithmetic wraps, so a size and seed give the same bytes on each run. A shorter
// body is the beginning of a longer one with the same seed, which lets a test check a partial
// download.
std::string TestHttpServer::patternBody(std::size_t size, unsigned seed) {
  std::string body(size, '\0');
  std::uint32_t state = 2166136261u ^ seed;
  for (std::size_t i = 0; i < size; ++i) {
    state = (state ^ static_cast<std::uint32_t>(i)) * 16777619u;
    body[i] = static_cast<char>(state >> 24);
  }
  return body;
}

}  // namespace orvtest
