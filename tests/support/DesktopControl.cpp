/*
 * Drives a running program over a Unix stream socket: each request goes out as one line of JSON
 * and the next line that comes back is taken as its answer. The tap, type, scroll, frame and text
 * calls all go through `request`, and `ok` turns a refusal into false and a message in `error_`.
 * The waits are built on these calls: they poll until the program has stayed idle for a while,
 * then look for a view or text, until a deadline passes. Calls block, so one channel serves one
 * request at a time.
 */
#include "support/DesktopControl.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <optional>
#include <thread>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace orvtest {

namespace {

using nlohmann::json;
using Steady = std::chrono::steady_clock;

// The cast is needed because a count of seconds in a double does not convert implicitly to the
// clock's integer ticks; 0.5 gives a deadline half a second ahead.
Steady::time_point after(double seconds) {
  return Steady::now() +
         std::chrono::duration_cast<Steady::duration>(std::chrono::duration<double>(seconds));
}

// How often a wait asks again.
constexpr auto kPoll = std::chrono::milliseconds(30);
// How long the program must stay idle: input sent through the X server, or
// a reply from a peer, shows as work within it.
constexpr auto kIdleFor = std::chrono::milliseconds(150);

}  // namespace

std::unique_ptr<ControlChannel> ControlChannel::connect(const std::string& path, double seconds,
                                                        std::string* problem) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // Equality is refused too, since the terminating null needs a byte: with a 108-byte `sun_path`,
  // 107 characters fit and the copy below fills all 108.
  if (path.size() >= sizeof address.sun_path) {
    if (problem) *problem = "the socket path is too long: " + path;
    return nullptr;
  }
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const auto end = after(seconds);
  std::string why;
  // Retries cover a program that is still starting and has no listening socket yet. At least one
  // attempt is made, even with `seconds` at 0, and each attempt takes a fresh socket.
  do {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd >= 0 &&
        ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
      return std::unique_ptr<ControlChannel>(new ControlChannel(fd));
    }
    // Read before `close`, which may change `errno`.
    why = std::strerror(errno);
    if (fd >= 0) ::close(fd);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  } while (Steady::now() < end);
  if (problem) *problem = "no control channel at " + path + ": " + why;
  return nullptr;
}

ControlChannel::~ControlChannel() {
  if (fd_ >= 0) ::close(fd_);
}

// `dump` without indentation escapes line breaks inside strings, so the only raw newline is the
// one that ends the message. Transport failures come back as an object with "ok" false, the same
// shape as a refusal, so callers need only one check.
json ControlChannel::request(const json& request) {
  const std::string line = request.dump() + "\n";
  for (std::size_t done = 0; done < line.size();) {
    // MSG_NOSIGNAL turns a closed peer into an error return; otherwise SIGPIPE would by default
    // end the test process. A send may also take only part of the line, hence the loop.
    const ssize_t n = ::send(fd_, line.data() + done, line.size() - done, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return {{"ok", false}, {"error", "the program closed the channel"}};
    done += static_cast<std::size_t>(n);
  }
  for (;;) {
    if (const auto end = buffer_.find('\n'); end != std::string::npos) {
      json answer = json::parse(buffer_.substr(0, end), nullptr, false);
      // The line is removed before it is judged, so a malformed answer is not read again by the
      // next request. Bytes after the newline stay in `buffer_`.
      buffer_.erase(0, end + 1);
      if (answer.is_discarded() || !answer.is_object()) {
        return {{"ok", false}, {"error", "an answer that is no JSON object"}};
      }
      return answer;
    }
    char chunk[4096];
    const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return {{"ok", false}, {"error", "the program closed the channel"}};
    buffer_.append(chunk, static_cast<std::size_t>(n));
  }
}

bool ControlChannel::ok(const json& answer) {
  if (answer.value("ok", false)) return true;
  error_ = answer.value("error", std::string("no answer"));
  return false;
}

std::optional<PixelBox> ControlChannel::frame(const std::string& id) {
  const json answer = request({{"request", "frame"}, {"id", id}});
  if (!ok(answer)) return std::nullopt;
  // Falls back to "points" when the answer has no "pixels"; `lround` takes halves away from zero,
  // so 10.5 becomes 11.
  const json& p = answer.contains("pixels") ? answer["pixels"] : answer["points"];
  const auto at = [&p](int i) { return static_cast<int>(std::lround(p[i].get<double>())); };
  return PixelBox{at(0), at(1), at(2), at(3)};
}

bool ControlChannel::tap(const std::string& id) {
  return ok(request({{"request", "tap"}, {"id", id}}));
}

bool ControlChannel::type(const std::string& id, const std::string& text) {
  return ok(request({{"request", "type"}, {"id", id}, {"text", text}}));
}

bool ControlChannel::scroll(const std::string& id, double dx, double dy) {
  return ok(request({{"request", "scroll"}, {"id", id}, {"by", json::array({dx, dy})}}));
}

std::vector<std::string> ControlChannel::texts(const std::string& id) {
  json asked{{"request", "texts"}};
  if (!id.empty()) asked["id"] = id;
  const json answer = request(asked);
  if (!ok(answer)) return {};
  return answer["texts"].get<std::vector<std::string>>();
}

bool ControlChannel::showsText(const std::string& text) {
  const auto shown = texts();
  return std::find(shown.begin(), shown.end(), text) != shown.end();
}

// Success needs an unbroken run of idle answers: idle at 0 ms and busy at 90 ms starts the count
// again. A refused request ends the wait at once.
bool ControlChannel::waitForIdle(double seconds) {
  const auto end = after(seconds);
  // When the program was first seen idle in the current run of idle
  // answers (a plain pair: GCC's optimiser misreads an optional here).
  bool idle = false;
  Steady::time_point idleSince{};
  json last;
  while (Steady::now() < end) {
    last = request({{"request", "idle"}});
    if (!ok(last)) return false;
    if (!last.value("idle", false)) {
      idle = false;
    } else if (!idle) {
      idle = true;
      idleSince = Steady::now();
    } else if (Steady::now() - idleSince >= kIdleFor) {
      return true;
    }
    std::this_thread::sleep_for(kPoll);
  }
  error_ = "not idle after " + std::to_string(seconds) + " s: " + last.value("busy", json()).dump();
  return false;
}

bool ControlChannel::waitForView(const std::string& id, double seconds) {
  const auto end = after(seconds);
  for (;;) {
    if (waitForIdle(seconds) && frame(id)) return true;
    if (Steady::now() >= end) return false;
    std::this_thread::sleep_for(kPoll);
  }
}

bool ControlChannel::waitForText(const std::string& text, double seconds) {
  const auto end = after(seconds);
  for (;;) {
    if (waitForIdle(seconds) && showsText(text)) return true;
    if (Steady::now() >= end) {
      // A "not idle" message is kept because it carries what the program was busy with.
      if (error_.empty() || error_.find("not idle") == std::string::npos) {
        error_ = "no text \"" + text + "\" on screen";
      }
      return false;
    }
    std::this_thread::sleep_for(kPoll);
  }
}

bool ControlChannel::waitForAlert(const std::string& text, double seconds) {
  const auto end = after(seconds);
  std::vector<std::string> shown;
  for (;;) {
    // Cleared each round so that the failure message shows only what the last look found.
    shown.clear();
    if (waitForIdle(seconds) && frame("alert")) {
      shown = texts("alert");
      if (std::any_of(shown.begin(), shown.end(),
                      [&](const std::string& t) { return t.find(text) != std::string::npos; })) {
        return true;
      }
    }
    if (Steady::now() >= end) {
      if (error_.empty() || error_.find("not idle") == std::string::npos) {
        error_ = "no alert says \"" + text + "\"; the alert on top: " + json(shown).dump();
      }
      return false;
    }
    std::this_thread::sleep_for(kPoll);
  }
}

bool ControlChannel::tapWhenShown(const std::string& id, double seconds) {
  // The closing idle wait lets the tap's effects settle before the caller looks at the screen.
  return waitForView(id, seconds) && tap(id) && waitForIdle(seconds);
}

bool ControlChannel::tapTitled(const std::string& prefix, const std::string& title,
                               double seconds) {
  // The wait is for the view that says `title`, not for the first of the
  // numbered views: another alert or sheet (a progress alert) can be on
  // screen before the one that holds it.
  const auto end = after(seconds);
  for (;;) {
    if (waitForIdle(seconds)) {
      // Stops at the first number without a frame, so the views must be numbered from 0 without
      // gaps.
      for (int i = 0; frame(prefix + std::to_string(i)); ++i) {
        const std::string id = prefix + std::to_string(i);
        const auto shown = texts(id);
        if (std::find(shown.begin(), shown.end(), title) != shown.end()) {
          return tap(id) && waitForIdle(seconds);
        }
      }
    }
    if (Steady::now() >= end) {
      error_ = "no view " + prefix + "N says \"" + title + "\"";
      return false;
    }
    std::this_thread::sleep_for(kPoll);
  }
}

// Asks for up to 16 rows, sections 0 to 3 with rows 0 to 3. A row that can't be read gives no
// texts and the search moves on; the name must match a whole text.
std::optional<std::string> myMapsRowNamed(ControlChannel& control, const std::string& name) {
  for (int section = 0; section < 4; ++section) {
    for (int row = 0; row < 4; ++row) {
      const std::string id = "maps.row." + std::to_string(section) + "." + std::to_string(row);
      const auto texts = control.texts(id);
      if (std::find(texts.begin(), texts.end(), name) != texts.end()) return id;
    }
  }
  return std::nullopt;
}

}  // namespace orvtest
