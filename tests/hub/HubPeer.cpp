/*
 * Plays a scripted Hub over HTTP: a JSON table is parsed into rows, and each incoming request is
 * checked against the next row and answered from it. Table faults come back as failed results
 * naming the row, while a request that does not fit gets a 500 and is added to the failures the
 * test reads afterwards. The server's handler and the test share one State under a mutex. A held
 * answer waits there until release() has been called often enough or the peer is destroyed.
 */
#include "HubPeer.h"

#include <condition_variable>
#include <fstream>
#include <mutex>
#include <sstream>

namespace hubtest {

namespace {

// Rows are counted from 1 in messages: index 0 is "row 1".
std::string rowName(std::size_t index) {
  return "row " + std::to_string(index + 1);
}

// Checks one table entry and stops at its first fault, so a message names one problem at a time.
base::Result<HubReplyRow> parseRow(const nlohmann::json& entry, std::size_t index) {
  const std::string where = rowName(index) + ": ";
  if (!entry.is_object()) return base::Status::failure(where + "not an object");
  HubReplyRow row;
  const auto call = entry.find("call");
  if (call == entry.end() || !call->is_string()) {
    return base::Status::failure(where + "no \"call\" (\"POST mapobj/pull\")");
  }
  const std::string text = call->get<std::string>();
  const auto blank = text.find(' ');
  // Refuses a missing method (" x") and a missing path ("GET "). Only the first blank separates,
  // so later ones stay in the path.
  if (blank == std::string::npos || blank == 0 || blank + 1 >= text.size()) {
    return base::Status::failure(where + "the call \"" + text + "\" is not \"METHOD path\"");
  }
  row.method = text.substr(0, blank);
  row.path = text.substr(blank + 1);
  // The handler strips the leading slash from a request as well, so "GET /a" and "GET a" name the
  // same call.
  if (row.path.front() == '/') row.path.erase(0, 1);

  if (const auto expect = entry.find("expect"); expect != entry.end()) {
    if (!expect->is_object()) return base::Status::failure(where + "\"expect\" is not an object");
    // An unknown key is refused, since a misspelt expectation would otherwise pass without
    // checking anything.
    for (const auto& [key, value] : expect->items()) {
      if (key == "gzip" && value.is_boolean()) {
        row.expectGzip = value.get<bool>();
      } else if (key == "body" && value.is_object()) {
        row.expectBody = value;
      } else {
        return base::Status::failure(where + "\"expect\" holds an unknown or wrong \"" + key +
                                     "\"");
      }
    }
  }

  const bool hasEnvelope = entry.contains("envelope");
  const bool hasBody = entry.contains("body");
  row.down = entry.value("down", false);
  // The three flags are added up: 0 means the row has no answer, 2 or 3 that it has competing
  // ones.
  if (int(hasEnvelope) + int(hasBody) + int(row.down) != 1) {
    return base::Status::failure(where +
                                 "needs exactly one answer: \"envelope\", \"body\" or "
                                 "\"down\"");
  }
  if (hasEnvelope) {
    if (!entry["envelope"].is_object()) {
      return base::Status::failure(where + "\"envelope\" is not an object");
    }
    row.body = entry["envelope"].dump();
  } else if (hasBody) {
    const auto& body = entry["body"];
    // A JSON string is sent as its bare text, which lets a row answer with something that is not
    // JSON, such as "<html>". Other values are sent as JSON text.
    row.body = body.is_string() ? body.get<std::string>() : body.dump();
  }
  if (const auto status = entry.find("status"); status != entry.end()) {
    if (!status->is_number_integer() || status->get<int>() < 100 || status->get<int>() > 599) {
      return base::Status::failure(where + "\"status\" is not an HTTP status");
    }
    row.status = status->get<int>();
  }
  if (const auto drop = entry.find("drop"); drop != entry.end()) {
    if (!drop->is_number_unsigned()) {
      return base::Status::failure(where + "\"drop\" is not a byte count");
    }
    row.dropAt = drop->get<std::uint64_t>();
    // A body of 10 bytes can be cut after 0 to 9 of them. An empty body allows no drop at all.
    if (*row.dropAt >= row.body.size()) {
      return base::Status::failure(where + "\"drop\" lies beyond the body");
    }
  }
  row.hold = entry.value("hold", false);
  row.keep = entry.value("keep", false);
  // "keep" is still allowed here, as the request's body can be recorded even when the connection
  // then breaks.
  if (row.down && (row.dropAt || row.hold || entry.contains("status"))) {
    return base::Status::failure(where + "\"down\" takes no other answer");
  }
  return row;
}

// Makes the end of the observer's line; a 500 with the body "<html>" reads "500, 6 bytes".
std::string describe(const HubReplyRow& row) {
  if (row.down) return "down";
  std::string text = std::to_string(row.status) + ", " + std::to_string(row.body.size()) + " bytes";
  if (row.dropAt) text += ", dropped after " + std::to_string(*row.dropAt);
  if (row.hold) text += ", held";
  if (row.keep) text += ", body kept";
  return text;
}

// What of the row's expectation the request misses; empty when it holds all.
std::string unmetExpectation(const HubReplyRow& row,
                             const orvtest::TestHttpServer::Request& request) {
  // Three cases: unset checks nothing, true demands a gzip body, and false demands one without
  // gzip.
  if (row.expectGzip) {
    const bool gzip = request.header("content-encoding").value_or("") == "gzip";
    if (gzip != *row.expectGzip) {
      return gzip ? "the body came gzip-compressed" : "the body did not come gzip-compressed";
    }
  }
  // An empty "expect" body therefore checks nothing, just like an absent one.
  if (row.expectBody.empty()) return {};
  // Parsing without exceptions gives a discarded value for bad text, which then fails the object
  // test.
  const auto body = nlohmann::json::parse(request.body, nullptr, false);
  if (!body.is_object()) return "the body is not a JSON object";
  // Only the listed keys are compared, so extra keys in the request go unnoticed. Numbers compare
  // by value: 1 equals 1.0.
  for (const auto& [key, value] : row.expectBody.items()) {
    const auto found = body.find(key);
    if (found == body.end()) return "the body has no \"" + key + "\"";
    if (*found != value) {
      return "the body's \"" + key + "\" is " + found->dump() + ", expected " + value.dump();
    }
  }
  return {};
}

}  // namespace

base::Result<std::vector<HubReplyRow>> parseHubReplyTable(const std::string& text) {
  // The flags turn exceptions off and let tables contain comments. Unparsable text gives a
  // discarded value and is reported as not being an array.
  const auto table = nlohmann::json::parse(text, nullptr, false, true);
  if (!table.is_array()) return base::Status::failure("the table is not a JSON array of rows");
  std::vector<HubReplyRow> rows;
  for (std::size_t i = 0; i < table.size(); ++i) {
    auto row = parseRow(table[i], i);
    if (!row) return row.status();
    rows.push_back(std::move(*row));
  }
  return rows;
}

base::Result<std::vector<HubReplyRow>> readHubReplyTable(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return base::Status::failure(path + ": cannot be read");
  std::stringstream text;
  text << in.rdbuf();
  auto rows = parseHubReplyTable(text.str());
  // Puts the path in front, giving for example "a.json: row 2: not an object".
  if (!rows) return base::Status::failure(path + ": " + rows.error());
  return rows;
}

// Only joins the path; a missing file shows when the table is read.
std::string hubReplyTablePath(const std::string& name) {
  return std::string(ORV_HUB_TABLES_DIR) + "/" + name;
}

// What the handler and the test's calls share. The k-th held request takes k from holdsSeen and
// waits until releases reaches k.
struct HubPeer::State {
  std::mutex mutex;
  std::condition_variable released;
  std::vector<HubReplyRow> rows;
  std::size_t next = 0;                              // guarded by mutex
  std::vector<std::string> failures;                 // guarded by mutex
  std::function<void(const std::string&)> observer;  // guarded by mutex
  int holdsSeen = 0;                                 // guarded by mutex
  std::vector<KeptBody> kept;                        // guarded by mutex
  int releases = 0;                                  // guarded by mutex
  bool stopping = false;                             // guarded by mutex
  // Not owned; HubPeer holds the server.
  orvtest::TestHttpServer* server = nullptr;
};

HubPeer::HubPeer(std::vector<HubReplyRow> rows) : state_(std::make_shared<State>()) {
  state_->rows = std::move(rows);
  server_ = std::make_unique<orvtest::TestHttpServer>();
  state_->server = server_.get();
  // The handler is stored in the server, so it takes only a weak reference and does not keep State
  // alive by itself. Locking it for each request keeps State valid until that request is answered.
  std::weak_ptr<State> weak = state_;
  server_->handleAny([weak](const orvtest::TestHttpServer::Request& request) {
    orvtest::TestHttpServer::Response response;
    response.contentType = "application/json";
    const auto state = weak.lock();
    if (!state) return response;
    std::string path = request.path;
    if (!path.empty() && path.front() == '/') path.erase(0, 1);
    const std::string call = request.method + " " + path;
    std::string line;
    std::function<void(const std::string&)> observer;
    bool down = false;
    int holdOrdinal = 0;
    {
      std::lock_guard lock(state->mutex);
      // Copied so that it can be called after the mutex is released; an observer may then call
      // release() or failures() without a deadlock.
      observer = state->observer;
      const std::size_t index = state->next;
      std::string failure;
      if (index >= state->rows.size()) {
        failure = "no row left for " + call;
      } else {
        const HubReplyRow& row = state->rows[index];
        // Moves on before the checks, so a request that does not fit still uses up its row: after
        // a wrong first call, the second one is compared with row 2.
        ++state->next;
        if (row.method != request.method || row.path != path) {
          failure = rowName(index) + " expects " + row.call() + ", got " + call;
        } else if (auto unmet = unmetExpectation(row, request); !unmet.empty()) {
          failure = rowName(index) + " (" + row.call() + "): " + unmet;
        } else {
          response.status = row.status;
          response.body = row.body;
          response.dropAt = row.dropAt;
          if (row.hold) holdOrdinal = ++state->holdsSeen;
          if (row.keep) state->kept.push_back({index + 1, request.body});
          if (row.down) {
            // Headers go out, then the connection breaks.
            response.body = "down";
            response.dropAt = 0;
            down = true;
          }
          line = rowName(index) + " " + call + " -> " + describe(row);
        }
      }
      if (!failure.empty()) {
        state->failures.push_back(failure);
        response.status = 500;
        response.body = "hub peer: " + failure;
        response.contentType = "text/plain";
        line = "FAILED: " + failure;
      }
    }
    if (down) state->server->goDown();
    if (observer) observer(line);
    if (holdOrdinal > 0) {
      // The k-th held answer goes once release() was called k times (also
      // when the calls came before the request).
      std::unique_lock lock(state->mutex);
      // Waiting gives up the mutex, so other requests and the test's calls go on meanwhile.
      // `stopping` ends the wait without a release().
      state->released.wait(lock, [&] { return state->stopping || state->releases >= holdOrdinal; });
    }
    return response;
  });
}

std::vector<HubPeer::KeptBody> HubPeer::keptBodies() const {
  std::lock_guard lock(state_->mutex);
  return state_->kept;
}

// Held handlers are woken before the server is destroyed; one still waiting for a release() would
// otherwise have nothing left to end its wait.
HubPeer::~HubPeer() {
  {
    std::lock_guard lock(state_->mutex);
    state_->stopping = true;
  }
  state_->released.notify_all();
  server_.reset();
}

// Empty when the server is not running, so callers can test for that.
std::string HubPeer::url() const {
  return server_->isRunning() ? server_->url("/") : std::string();
}

void HubPeer::release() {
  {
    std::lock_guard lock(state_->mutex);
    ++state_->releases;
  }
  // Wakes every waiter, because each waits for its own number; waking just one might pick a
  // request whose turn has not come.
  state_->released.notify_all();
}

// Applies to requests that take the mutex later; one already past that point still calls its copy
// of the old observer.
void HubPeer::setRequestObserver(std::function<void(const std::string&)> observer) {
  std::lock_guard lock(state_->mutex);
  state_->observer = std::move(observer);
}

std::vector<std::string> HubPeer::failures() const {
  std::lock_guard lock(state_->mutex);
  return state_->failures;
}

// A row counts as used once a request was compared with it, even if the request did not fit.
// Requests beyond the table leave `next` at its end, so the result stays 0.
std::size_t HubPeer::rowsLeft() const {
  std::lock_guard lock(state_->mutex);
  return state_->rows.size() - std::min(state_->next, state_->rows.size());
}

std::vector<orvtest::TestHttpServer::Request> HubPeer::requests() const {
  return server_->requests();
}

// Null stands both for an index out of range and for a body that is not JSON, so requests() is
// needed to tell the two apart.
nlohmann::json HubPeer::requestJson(std::size_t index) const {
  const auto all = server_->requests();
  if (index >= all.size()) return nullptr;
  auto body = nlohmann::json::parse(all[index].body, nullptr, false);
  return body.is_discarded() ? nlohmann::json(nullptr) : body;
}

}  // namespace hubtest
