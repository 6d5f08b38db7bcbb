#include "platform/desktop/TestControl.h"

#include <cerrno>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstddef>
#include <cstring>
#include <future>
#include <optional>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "platform/base/GlobalQueueLoad.h"
#include "platform/base/Log.h"
#include "platform/base/RunLoop.h"
#include "platform/desktop/DesktopWindow.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Application.h"
#include "platform/ui/Responder.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/SearchBar.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"
#include "platform/ui/TiledLayer.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/UITesting.h"

namespace desktop {

namespace {

using nlohmann::json;

// The program is busy while main-loop work other than the channel's own ran
// this recently: posted work, a timer's step (an activity indicator), a
// reply delivered from another thread.
constexpr double kQuietSeconds = 0.15;
// Work the main loop will do this soon (a delayed perform: the map's
// single-tap delay, an animation's end, a screen shown after a pause)
// keeps the program busy until it has run.
constexpr double kSoonSeconds = 1.0;

// When main-loop work other than the channel's last ended (the task observer
// notes it; the channel's own answers mark themselves). Main thread.
struct MainLoopWork {
  std::chrono::steady_clock::time_point lastForeign{};
  bool ownTaskEnding = false;
};

MainLoopWork& mainLoopWork() {
  static MainLoopWork work;
  return work;
}

double secondsSinceForeignWork() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() -
                                       mainLoopWork().lastForeign)
      .count();
}

json failure(const std::string& why) {
  return {{"ok", false}, {"error", why}};
}

json rectJson(const ui::Rect& r) {
  return json::array({r.x, r.y, r.width, r.height});
}

// The kit's visible windows, the frontmost last.
std::vector<ui::Window*> visibleWindows() {
  std::vector<ui::Window*> shown;
  for (ui::Window* w : ui::Application::sharedApplication().windows()) {
    if (w && !w->isHidden()) shown.push_back(w);
  }
  return shown;
}

// The frontmost view on screen with the identifier.
std::shared_ptr<ui::View> viewWithIdentifier(const std::string& id) {
  const auto windows = visibleWindows();
  for (auto w = windows.rbegin(); w != windows.rend(); ++w) {
    (*w)->layoutIfNeeded();
    auto found = ui::testing::findViews<ui::View>(**w, [&id](ui::View& v) {
      return v.accessibilityIdentifier() == id && ui::testing::isOnScreen(v);
    });
    if (!found.empty()) return found.back();
  }
  return nullptr;
}

json frameOf(ui::View& view, const DesktopWindow* window) {
  const ui::Rect points = view.convertRectToView(view.bounds(), nullptr);
  json answer{{"ok", true}, {"points", rectJson(points)}};
  if (window) {
    // The key window is shown scaled into the viewport of the desktop window.
    const ui::Rect viewport = window->viewport();
    const ui::Window* kit = view.window();
    const double scale =
        kit && kit->bounds().width > 0 ? viewport.width / kit->bounds().width : 1.0;
    answer["pixels"] = rectJson({viewport.x + points.x * scale, viewport.y + points.y * scale,
                                 points.width * scale, points.height * scale});
  }
  return answer;
}

// Whether `inner` is `outer` or lies inside it.
bool isWithin(const ui::View* inner, const ui::View& outer) {
  for (const ui::View* v = inner; v; v = v->superview()) {
    if (v == &outer) return true;
  }
  return false;
}

// As a user types: a tap on the view first, unless a text input inside it
// is being edited already, then the text into whatever input took the focus
// (a search bar may hand it to a bar of the screen it opens).
json typeInto(ui::View& view, const std::string& text) {
  const auto editing = [] {
    ui::Responder* first = ui::Responder::currentFirstResponder();
    auto* field = dynamic_cast<ui::TextField*>(first);
    auto* textView = dynamic_cast<ui::TextView*>(first);
    return std::make_pair(field, textView);
  };
  auto [field, textView] = editing();
  const ui::View* focused =
      field ? static_cast<ui::View*>(field) : static_cast<ui::View*>(textView);
  if (!focused || !isWithin(focused, view)) {
    ui::View* target = &view;
    if (auto* bar = dynamic_cast<ui::SearchBar*>(&view)) target = bar->searchField().get();
    if (!ui::testing::tap(*target)) return failure("the view cannot be tapped");
    std::tie(field, textView) = editing();
  }
  if (field) {
    return ui::testing::typeText(*field, text) ? json{{"ok", true}} : failure("cannot type");
  }
  if (textView) {
    return ui::testing::typeText(*textView, text) ? json{{"ok", true}} : failure("cannot type");
  }
  return failure("no text input takes the focus");
}

// A point of the window inside the view that a touch reaches (the view or
// one inside it), the nearest to its middle on a grid of its bounds: a view
// may take touches on part of its frame only (a map callout takes them on
// its body, not on the pointer below it, where the map takes them).
std::optional<ui::Point> touchablePoint(ui::View& view) {
  ui::Window* window = view.window();
  if (!window) return std::nullopt;
  window->layoutIfNeeded();
  constexpr int kSteps = 8;
  const ui::Rect b = view.bounds();
  std::optional<ui::Point> best;
  double bestDistance = 0;
  for (int j = 0; j <= kSteps; ++j) {
    for (int i = 0; i <= kSteps; ++i) {
      // Half a step in from the edges.
      const ui::Point local{b.x + b.width * (i + 0.5) / (kSteps + 1),
                            b.y + b.height * (j + 0.5) / (kSteps + 1)};
      const ui::Point p = view.convertPointToView(local, nullptr);
      const auto hit = window->hitTestWithEvent(window->convertPointFromView(p, nullptr));
      if (!hit || !hit->isDescendantOfView(&view)) continue;
      const double distance = std::hypot(local.x - b.midX(), local.y - b.midY());
      if (!best || distance < bestDistance) {
        best = p;
        bestDistance = distance;
      }
    }
  }
  return best;
}

// As a user taps a view that an edge of its scroll view cuts (a row of
// buttons at the foot of a popover): the view scrolled into full sight
// first, when a tap at its middle would miss it. A view that takes touches
// on part of its frame only is tapped there.
json tapView(ui::View& view) {
  if (ui::testing::tap(view)) return {{"ok", true}};
  std::string why = ui::testing::lastFailure();
  for (ui::View* v = view.superview(); v; v = v->superview()) {
    auto* scrollView = dynamic_cast<ui::ScrollView*>(v);
    if (!scrollView) continue;
    scrollView->scrollRectToVisibleAnimated(view.convertRectToView(view.bounds(), scrollView),
                                            false);
    if (ui::testing::tap(view)) return {{"ok", true}};
    why = ui::testing::lastFailure();
    break;
  }
  if (const auto point = touchablePoint(view)) {
    if (ui::testing::tapAtPoint(*view.window(), *point)) return {{"ok", true}};
    why = ui::testing::lastFailure();
  }
  return failure("the view cannot be tapped: " + why);
}

json scroll(ui::View& view, const json& by) {
  if (!by.is_array() || by.size() != 2 || !by[0].is_number() || !by[1].is_number()) {
    return failure("\"by\" must be [dx, dy]");
  }
  ui::ScrollView* scrollView = nullptr;
  for (ui::View* v = &view; v && !scrollView; v = v->superview()) {
    scrollView = dynamic_cast<ui::ScrollView*>(v);
  }
  if (!scrollView) return failure("the view is in no scroll view");
  // A finger moves the content the other way from the offset.
  const ui::Point translation{-by[0].get<double>(), -by[1].get<double>()};
  if (!ui::testing::dragScrollView(*scrollView, translation)) {
    return failure("the scroll view does not scroll");
  }
  const ui::Point offset = scrollView->contentOffset();
  return {{"ok", true}, {"offset", json::array({offset.x, offset.y})}};
}

json idleState(const DesktopWindow* window) {
  json busy = json::array();
  if (secondsSinceForeignWork() < kQuietSeconds) busy.push_back("main-loop work");
  // An image or a reply still fetched or decoded in the background reaches
  // the screen later through the main loop.
  if (base::globalTasksOutstanding() > 0) busy.push_back("background work");
  const double untilTimer = base::RunLoop::main().secondsUntilNextTimer();
  if (untilTimer >= 0 && untilTimer <= kSoonSeconds) busy.push_back("a timer due soon");
  if (window && !window->frameIsCurrent()) busy.push_back("a frame to draw");
  // A delayed fade (the map's scale and attribution) changes the picture
  // later by itself.
  if (ui::detail::delayedAnimationsPending()) busy.push_back("a delayed animation");
  for (ui::Window* w : visibleWindows()) {
    if (w->needsLayout()) busy.push_back("layout");
    for (const auto& v : ui::testing::findViews<ui::View>(
             *w, [](ui::View& v) { return v.tiledLayer() != nullptr; })) {
      if (ui::testing::isOnScreen(*v) && !v->tiledLayer()->tilesInSightDrawn()) {
        busy.push_back("tiles to draw");
      }
    }
  }
  return {{"ok", true}, {"idle", busy.empty()}, {"busy", busy}};
}

}  // namespace

json TestControl::answer(const json& request, const DesktopWindow* window) {
  if (!request.is_object() || !request.contains("request") || !request["request"].is_string()) {
    return failure("a request is an object with a \"request\"");
  }
  const std::string what = request["request"].get<std::string>();
  if (what == "idle") return idleState(window);
  if (what == "texts" && request.contains("id")) {
    const auto view =
        request["id"].is_string() ? viewWithIdentifier(request["id"].get<std::string>()) : nullptr;
    if (!view) return failure("no view on screen with identifier " + request["id"].dump());
    return {{"ok", true}, {"texts", ui::testing::textsOnScreen(*view)}};
  }
  if (what == "texts") {
    json texts = json::array();
    for (ui::Window* w : visibleWindows()) {
      w->layoutIfNeeded();
      for (auto& text : ui::testing::textsOnScreen(*w)) texts.push_back(std::move(text));
    }
    return {{"ok", true}, {"texts", texts}};
  }
  if (what != "frame" && what != "tap" && what != "type" && what != "scroll") {
    return failure("unknown request " + what);
  }
  if (!request.contains("id") || !request["id"].is_string()) return failure("no \"id\"");
  const std::string id = request["id"].get<std::string>();
  const auto view = viewWithIdentifier(id);
  if (!view) return failure("no view on screen with identifier " + id);
  if (what == "frame") return frameOf(*view, window);
  if (what == "tap") {
    return tapView(*view);
  }
  if (what == "type") {
    if (!request.contains("text") || !request["text"].is_string()) return failure("no \"text\"");
    return typeInto(*view, request["text"].get<std::string>());
  }
  return scroll(*view, request.contains("by") ? request["by"] : json());
}

// What the listening thread shares with the main thread.
struct TestControl::Shared {
  std::string path;
  int listenFd = -1;
  int stopPipe[2] = {-1, -1};
  std::thread thread;
  // Main thread only: null once the channel closes, so that a request
  // still queued on the main loop then answers nothing.
  const DesktopWindow* window = nullptr;
};

namespace {

// Waits until `fd` can be read or the stop pipe is written; false on stop.
bool waitReadable(int fd, int stopFd) {
  for (;;) {
    pollfd fds[2] = {{fd, POLLIN, 0}, {stopFd, POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (fds[1].revents != 0) return false;
    if (fds[0].revents != 0) return true;
  }
}

bool writeAll(int fd, const std::string& data) {
  std::size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = ::send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// The answer to one request line, worked out on the main loop; nothing when
// the channel stops first.
std::optional<std::string> answerOnMainLoop(const std::shared_ptr<TestControl::Shared>& shared,
                                            const std::string& line, int stopFd) {
  json request = json::parse(line, nullptr, false);
  auto promise = std::make_shared<std::promise<std::string>>();
  std::future<std::string> answered = promise->get_future();
  base::RunLoop::main().post([shared, promise, request = std::move(request)] {
    if (!shared->window) {
      promise->set_value({});
      return;
    }
    json answer = request.is_discarded() ? json{{"ok", false}, {"error", "not JSON"}}
                                         : TestControl::answer(request, shared->window);
    // A tap or typing is work of the program's own: the answer's task counts.
    const std::string what = answer.is_object() && request.is_object()
                                 ? request.value("request", std::string())
                                 : std::string();
    mainLoopWork().ownTaskEnding = what == "frame" || what == "texts" || what == "idle";
    promise->set_value(answer.dump());
  });
  while (answered.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) {
    pollfd stop{stopFd, POLLIN, 0};
    if (poll(&stop, 1, 0) > 0) return std::nullopt;
  }
  return answered.get();
}

bool sameUser(int connection) {
  ucred peer{};
  socklen_t size = sizeof peer;
  return getsockopt(connection, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == getuid();
}

void serve(const std::shared_ptr<TestControl::Shared>& shared, int connection) {
  const int stopFd = shared->stopPipe[0];
  std::string buffer;
  char chunk[4096];
  while (waitReadable(connection, stopFd)) {
    const ssize_t n = ::recv(connection, chunk, sizeof chunk, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    buffer.append(chunk, static_cast<std::size_t>(n));
    for (auto end = buffer.find('\n'); end != std::string::npos; end = buffer.find('\n')) {
      const std::string line = buffer.substr(0, end);
      buffer.erase(0, end + 1);
      const auto answer = answerOnMainLoop(shared, line, stopFd);
      if (!answer || !writeAll(connection, *answer + "\n")) return;
    }
  }
}

void acceptConnections(const std::shared_ptr<TestControl::Shared>& shared) {
  while (waitReadable(shared->listenFd, shared->stopPipe[0])) {
    const int connection = ::accept4(shared->listenFd, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0) continue;
    if (sameUser(connection)) {
      serve(shared, connection);
    } else {
      base::logError("test-control") << "refused a connection of another user";
    }
    ::close(connection);
  }
}

}  // namespace

TestControl::TestControl(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}

namespace {
using Opened = base::Result<std::unique_ptr<TestControl>>;
}  // namespace

base::Result<std::unique_ptr<TestControl>> TestControl::open(const std::string& path,
                                                             DesktopWindow& window) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.empty() || path.size() >= sizeof address.sun_path) {
    return Opened::failure("the control socket's path is empty or too long: " + path);
  }
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  auto shared = std::make_shared<Shared>();
  shared->path = path;
  shared->window = &window;
  shared->listenFd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (shared->listenFd < 0) return Opened::failure("cannot make the control socket");
  // Only this user may connect: the socket is made with no rights for others.
  const mode_t before = ::umask(0077);
  const int bound =
      ::bind(shared->listenFd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
  ::umask(before);
  if (bound != 0 || ::listen(shared->listenFd, 1) != 0 ||
      ::pipe2(shared->stopPipe, O_CLOEXEC) != 0) {
    const std::string why = std::strerror(errno);
    ::close(shared->listenFd);
    if (bound == 0) ::unlink(path.c_str());
    return Opened::failure("cannot listen at " + path + ": " + why);
  }
  // Notes when main-loop work other than the channel's answers ends.
  base::RunLoop::main().setTaskObserver([](const base::RunLoop::TaskDuration&) {
    if (!base::RunLoop::isMainThread()) return;
    MainLoopWork& work = mainLoopWork();
    if (work.ownTaskEnding) {
      work.ownTaskEnding = false;
    } else {
      work.lastForeign = std::chrono::steady_clock::now();
    }
  });
  shared->thread = std::thread([shared] { acceptConnections(shared); });
  base::logInfo("test-control") << "listening at " << path;
  return std::unique_ptr<TestControl>(new TestControl(shared));
}

TestControl::~TestControl() {
  shared_->window = nullptr;
  base::RunLoop::main().setTaskObserver(nullptr);
  const char stop = 1;
  if (::write(shared_->stopPipe[1], &stop, 1) < 0) {
    base::logError("test-control") << "cannot stop the listening thread";
  }
  shared_->thread.join();
  ::close(shared_->listenFd);
  ::close(shared_->stopPipe[0]);
  ::close(shared_->stopPipe[1]);
  ::unlink(shared_->path.c_str());
}

}  // namespace desktop
