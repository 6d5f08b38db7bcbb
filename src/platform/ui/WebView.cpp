#include "platform/ui/WebView.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/base/Clock.h"
#include "platform/base/Files.h"
#include "platform/base/HtmlText.h"
#include "platform/base/Log.h"
#include "platform/base/Paths.h"
#include "platform/base/RunLoop.h"
#include "platform/base/SerialQueue.h"
#include "platform/gfx/GraphicsContext.h"
#include "platform/gfx/ImageIO.h"
#include "platform/gfx/ImageOperations.h"
#include "platform/net/HttpClient.h"
#include "platform/net/ReachabilityMonitor.h"
#include "platform/ui/PanGestureRecognizer.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Touch.h"
#include "platform/ui/URLConnection.h"
#include "platform/ui/WebPage.h"
#include "platform/ui/WebResourceLoading.h"

namespace ui {

namespace {

// The views' workers, for finishAllWork. Never destroyed: a view's worker
// can outlive its view by a moment, and the program's end by as much. A
// closed view's worker is retiring until a background task takes it and
// ends it (which waits for its work); while it ends it is counted as ending.
struct LiveWorkers {
  std::mutex mutex;
  std::condition_variable ended;
  std::vector<std::weak_ptr<base::SerialQueue>> queues;
  std::vector<std::shared_ptr<base::SerialQueue>> retiring;
  int ending = 0;
};
LiveWorkers& liveWorkers() {
  static auto* live = new LiveWorkers;
  return *live;
}

constexpr const char* kWebViewLog = "ui.webview";
// Error codes of the platform's URL loading system for files.
constexpr int kFileDoesNotExist = -1100;
constexpr int kNoPermissionsToReadFile = -1102;
// Rounds of fetching a page's stylesheets: those its links name, before the
// parse, and those the parse asks for besides (@import).
constexpr int kResourceRounds = 2;
// Connecting, and any pause, for a stylesheet or a picture of a page: a
// silent server must not hold the page long.
constexpr double kResourceTimeoutSeconds = 10;
// Pictures that size their box and come within this of the first one are
// laid out together: one layout, not one for each.
constexpr double kPictureLayoutWaitSeconds = 0.25;
// A long page first shows a part of it, parsed and laid out on its own,
// while the whole is parsed: the part holds about this much of the body's
// markup (on an encyclopedia article, many screens of text), and is made
// only when the page holds at least this much more after it.
constexpr std::size_t kPrefixBodyBytes = 32 * 1024;
constexpr std::size_t kPrefixRestBytes = 128 * 1024;

std::string lowerCase(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// What a fetch of one URL gave: the body and its type, or an error.
struct Fetched {
  int status = 0;
  std::string body;
  std::string contentType;
  std::optional<WebViewError> error;
};

// A file: URL read from one of the readable directories (the resources
// directory among them); anything outside them is refused, so that a page cannot read
// the user's files.
Fetched readResourceFile(const std::string& url, const std::vector<std::string>& readable) {
  Fetched result;
  std::string path = url.substr(url.find(':') + 1);
  if (path.rfind("//", 0) == 0) {
    // "file://host/path": only the local host.
    const auto slash = path.find('/', 2);
    const std::string host =
        path.substr(2, slash == std::string::npos ? std::string::npos : slash - 2);
    if (!host.empty() && host != "localhost") {
      result.error = WebViewError{kNoPermissionsToReadFile, "file of another host", url};
      return result;
    }
    path = slash == std::string::npos ? "/" : path.substr(slash);
  }
  path = base::files::percentDecoded(urlWithoutFragment(path.substr(0, path.find('?'))));
  std::error_code ec;
  const auto file = std::filesystem::weakly_canonical(path, ec);
  const auto inside = [&](const std::string& directory) {
    std::error_code rootError;
    const auto root = std::filesystem::weakly_canonical(directory, rootError);
    return !rootError && !directory.empty() && !root.empty() &&
           file.string().rfind(root.string() + "/", 0) == 0;
  };
  if (ec || std::none_of(readable.begin(), readable.end(), inside)) {
    result.error =
        WebViewError{kNoPermissionsToReadFile, "file outside the readable directories", url};
    return result;
  }
  auto bytes = base::files::readFile(file.string());
  if (!bytes) {
    result.error = WebViewError{kFileDoesNotExist, "file does not exist", url};
    return result;
  }
  result.body = std::move(*bytes);
  const std::string ext = lowerCase(file.extension().string());
  result.contentType = ext == ".png"                     ? "image/png"
                       : ext == ".jpg" || ext == ".jpeg" ? "image/jpeg"
                       : ext == ".txt"                   ? "text/plain"
                       : ext == ".css"                   ? "text/css"
                                                         : "text/html";
  return result;
}

std::string headerValue(const net::HttpResponse& response, const std::string& name) {
  for (const auto& [key, value] : response.headers) {
    if (key == name) return value;
  }
  return {};
}

// One URL fetched on the calling thread: http and https through the client,
// file: from the resources directory.
Fetched fetchNow(const std::string& url, double timeout, net::HttpClient& client,
                 const std::vector<std::string>& readable) {
  const std::string scheme = urlScheme(url);
  if (scheme == "file") return readResourceFile(url, readable);
  Fetched result;
  if (scheme != "http" && scheme != "https") {
    result.error =
        WebViewError{static_cast<int>(net::ErrorCode::UnsupportedURL), "unsupported URL", url};
    return result;
  }
  const net::HttpResponse response = client.send(net::HttpRequest::get(url, timeout));
  if (response.error) {
    result.error = WebViewError{response.error->codeValue(), response.error->message, url};
    return result;
  }
  result.status = response.status;
  result.body = response.body;
  result.contentType = lowerCase(headerValue(response, "content-type"));
  return result;
}

}  // namespace

// A load is the main thread's, except while its parse runs on the worker:
// the main thread then only compares it and cancels it.
struct WebView::Load {
  URLRequest request;
  int historyTarget = -1;  // -1: a new history entry
  std::atomic<bool> cancelled{false};
  std::shared_ptr<URLConnection> connection;
  std::string url;
  int status = 0;
  std::string html;
  WebResources resources;
  std::set<std::string> attempted;  // stylesheets asked for already
  int round = 0;                    // rounds of fetching stylesheets begun
  bool linksRead = false;           // `linked` holds the page's stylesheet links
  std::vector<std::string> linked;
  PageFingerprint fingerprint;
  bool fingerprinted = false;
  bool parseAgain = false;   // a kept page matched, but it went meanwhile
  bool prefixTried = false;  // the first part of a long page was laid out
  // A fragment of this page asked for while its first part was shown: the
  // view goes there once the whole page is shown.
  std::optional<URLRequest> fragment;
  std::shared_ptr<WebPage> page;
  bool laidOut = false;  // `page` is laid out for the width and height below
  double width = 0;
  double height = 0;
  double needed = 0;
};

// A page laid out before, kept to be shown again without parsing.
struct WebView::LaidOutPage {
  std::string url;  // without fragment
  PageFingerprint fingerprint;
  std::shared_ptr<WebPage> page;
  double width = 0;
  double height = 0;
  double needed = 0;
};

namespace {

// How many laid-out pages a view keeps (the page shown included).
constexpr std::size_t kKeptPages = 2;

}  // namespace

WebView::WebView() : pictures_(std::make_shared<WebPictureStore>()) {
  setBackgroundColor(Color::white(1));
  installPan();
}

WebView::WebView(const Rect& frame) : View(frame), pictures_(std::make_shared<WebPictureStore>()) {
  setBackgroundColor(Color::white(1));
  installPan();
}

void WebView::installPan() {
  pan_ = std::make_shared<PanGestureRecognizer>(
      makeAction("handlePan:", [this](Object*) { handlePan(); }));
  addGestureRecognizer(pan_);
}

void WebView::handlePan() {
  switch (pan_->state()) {
    case GestureRecognizerState::Began:
      panTranslation_ = {};
      [[fallthrough]];
    case GestureRecognizerState::Changed: {
      // The page moves with the finger.
      const Point t = pan_->translationInView(this);
      setContentOffset({contentOffset_.x - (t.x - panTranslation_.x),
                        contentOffset_.y - (t.y - panTranslation_.y)});
      panTranslation_ = t;
      break;
    }
    default:
      break;
  }
}

bool WebView::scrollByWheel(const Point& distance) {
  const Size content = contentSize();
  const Rect b = bounds();
  const bool canH = distance.x != 0 && content.width > b.width;
  const bool canV = distance.y != 0 && content.height > b.height;
  if (!canH && !canV) return false;
  setContentOffset(
      {contentOffset_.x + (canH ? distance.x : 0), contentOffset_.y + (canV ? distance.y : 0)});
  return true;
}

WebView::~WebView() {
  stopLoading();
  if (!worker_) return;
  // The worker may be parsing still: it ends, and the pages are freed, away
  // from the main thread.
  worker_->async([page = std::move(page_), prefix = std::move(prefix_),
                  laidOut = std::move(laidOut_)]() mutable {
    page.reset();
    prefix.reset();
    laidOut.clear();
    returnFreedMemory();
  });
  // Ending the worker waits for its work, so it is done off the main thread.
  LiveWorkers& live = liveWorkers();
  base::SerialQueue* const retired = worker_.get();
  {
    std::lock_guard lock(live.mutex);
    live.retiring.push_back(std::move(worker_));
  }
  base::dispatchGlobal(base::QueuePriority::Background, [retired] {
    LiveWorkers& live = liveWorkers();
    std::shared_ptr<base::SerialQueue> worker;
    {
      std::lock_guard lock(live.mutex);
      const auto it = std::find_if(live.retiring.begin(), live.retiring.end(),
                                   [&](const auto& queue) { return queue.get() == retired; });
      if (it == live.retiring.end()) return;
      worker = std::move(*it);
      live.retiring.erase(it);
      ++live.ending;
    }
    worker.reset();
    std::lock_guard lock(live.mutex);
    --live.ending;
    live.ended.notify_all();
  });
}

base::SerialQueue& WebView::worker() {
  if (!worker_) {
    worker_ = std::make_shared<base::SerialQueue>("web-layout");
    LiveWorkers& live = liveWorkers();
    std::lock_guard lock(live.mutex);
    std::erase_if(live.queues, [](const auto& queue) { return queue.expired(); });
    live.queues.push_back(worker_);
  }
  return *worker_;
}

void WebView::finishAllWork() {
  std::vector<std::shared_ptr<base::SerialQueue>> queues;
  {
    LiveWorkers& live = liveWorkers();
    std::lock_guard lock(live.mutex);
    for (const auto& queue : live.queues) {
      if (auto held = queue.lock()) queues.push_back(std::move(held));
    }
    queues.insert(queues.end(), live.retiring.begin(), live.retiring.end());
  }
  // A worker's tasks only post to the main thread, never wait for it.
  for (const auto& queue : queues) queue->sync([] {});
  // Workers a background task is ending right now: their end waits for their
  // work, which needs nothing of this thread.
  LiveWorkers& live = liveWorkers();
  std::unique_lock lock(live.mutex);
  live.ended.wait(lock, [&] { return live.ending == 0; });
}

bool WebView::isBusy(const std::shared_ptr<WebPage>& page) const {
  return page && std::find(busy_.begin(), busy_.end(), page) != busy_.end();
}

void WebView::retire(std::shared_ptr<WebPage> page) {
  if (!page || page == page_ || isBusy(page) ||
      std::any_of(laidOut_.begin(), laidOut_.end(),
                  [&](const LaidOutPage& kept) { return kept.page == page; })) {
    return;
  }
  // Freeing a large document takes a while: the worker does it.
  worker().async([page = std::move(page)]() mutable {
    page.reset();
    returnFreedMemory();
  });
}

std::string WebView::currentURL() const {
  return url_;
}

void WebView::loadRequest(const URLRequest& request) {
  navigate(request, WebViewNavigationType::Other, -1);
}

void WebView::loadHTMLStringBaseURL(const std::string& html, const std::string& baseURL) {
  stopLoading();
  pictureQueue_.clear();
  auto load = std::make_shared<Load>();
  load->request = URLRequest::withURL(baseURL);
  load->url = baseURL;
  // The page shown again from text (a copy made from its file) keeps its
  // place in the history.
  if (historyIndex_ >= 0 && urlWithoutFragment(baseURL) == urlWithoutFragment(url_)) {
    load->historyTarget = historyIndex_;
  }
  loading_ = load;
  request_ = load->request;
  if (auto delegate = lockedDelegate()) delegate->webViewDidStartLoad(*this);
  std::weak_ptr<WebView> weak = self<WebView>();
  base::RunLoop::main().post([weak, load, html]() mutable {
    if (auto view = weak.lock()) view->documentArrived(load, 0, std::move(html), "text/html");
  });
}

void WebView::reload() {
  if (history_.empty()) return;
  navigate(request_, WebViewNavigationType::Reload, historyIndex_);
  // A reload reads the page's stylesheets and pictures again: no kept layout.
  if (loading_) loading_->parseAgain = true;
}

void WebView::stopLoading() {
  if (!loading_) return;
  loading_->cancelled = true;
  if (loading_->connection) loading_->connection->cancel();
  loading_.reset();
  dropPrefix();
}

void WebView::dropPrefix() {
  if (!prefix_) return;
  // The page shown before comes back, where it was.
  prefix_.reset();
  earlyPictures_.clear();
  contentOffset_ = offsetBeforePrefix_;
  applyPageLayout();
  setNeedsDisplay();
  if (relayoutWanted_) relayout();
}

void WebView::goBack() {
  if (!canGoBack()) return;
  URLRequest request = request_;
  request.url = history_[historyIndex_ - 1];
  navigate(request, WebViewNavigationType::BackForward, historyIndex_ - 1);
}

void WebView::goForward() {
  if (!canGoForward()) return;
  URLRequest request = request_;
  request.url = history_[historyIndex_ + 1];
  navigate(request, WebViewNavigationType::BackForward, historyIndex_ + 1);
}

void WebView::goToFragment(const std::string& fragment) {
  if (!page_ && !prefix_) return;
  // While the first part of a page is shown, the page being loaded.
  const std::string& url = prefix_ ? loading_->url : url_;
  navigate(URLRequest::withURL(urlWithoutFragment(url) + "#" + fragment),
           WebViewNavigationType::Other, -1);
}

void WebView::addReadableDirectory(const std::string& directory) {
  readableDirectories_.push_back(directory);
}

std::vector<std::string> WebView::readableDirectories() const {
  // Taken on the main thread: the fetches read files on other threads.
  std::vector<std::string> readable = readableDirectories_;
  readable.push_back(base::paths().resources);
  return readable;
}

void WebView::pageRequestsURL(const std::string& url) {
  const std::string resolved = resolveURL(prefix_ ? prefix_->baseURL
                                          : page_ ? pageBase_
                                                  : url_,
                                          url);
  navigate(URLRequest::withURL(resolved), WebViewNavigationType::Other, -1);
}

void WebView::navigate(const URLRequest& request, WebViewNavigationType type, int historyTarget) {
  if (auto delegate = lockedDelegate()) {
    if (!delegate->webViewShouldStartLoadWithRequestNavigationType(*this, request, type)) return;
  }
  // While the first part of a page is shown, a fragment of that page is
  // remembered: the view goes there once the whole page is shown (the part
  // may not hold it yet).
  if (prefix_ && type != WebViewNavigationType::Reload &&
      request.url.find('#') != std::string::npos &&
      urlWithoutFragment(request.url) == urlWithoutFragment(loading_->url)) {
    loading_->fragment = request;
    return;
  }
  // A fragment of the page shown: scroll to it, as one more history entry.
  // Going back or forward between entries of the page shown only scrolls.
  if (page_ && !prefix_ && type != WebViewNavigationType::Reload &&
      (request.url.find('#') != std::string::npos || type == WebViewNavigationType::BackForward) &&
      urlWithoutFragment(request.url) == urlWithoutFragment(url_)) {
    stopLoading();
    showFragment(request, historyTarget);
    return;
  }
  startLoad(request, historyTarget);
}

void WebView::showFragment(const URLRequest& request, int historyTarget) {
  if (historyTarget < 0) {
    history_.resize(static_cast<std::size_t>(historyIndex_ + 1));
    history_.push_back(request.url);
    historyIndex_ = static_cast<int>(history_.size()) - 1;
  } else {
    historyIndex_ = historyTarget;
  }
  url_ = request.url;
  request_ = request;
  if (!scrollToFragment(urlFragment(request.url))) setContentOffset({0, 0});
}

void WebView::startLoad(const URLRequest& request, int historyTarget) {
  stopLoading();
  pictureQueue_.clear();
  auto load = std::make_shared<Load>();
  load->request = request;
  load->historyTarget = historyTarget;
  load->url = request.url;
  loading_ = load;
  request_ = request;
  if (auto delegate = lockedDelegate()) delegate->webViewDidStartLoad(*this);
  if (loading_ != load) return;  // the delegate started another load

  std::weak_ptr<WebView> weak = self<WebView>();
  const std::string scheme = urlScheme(request.url);
  if (scheme == "http" || scheme == "https") {
    load->connection = URLConnection::start(
        net::HttpRequest::get(request.url, request.timeoutInterval),
        [weak, load](const net::HttpResponse& response) {
          auto view = weak.lock();
          if (!view) return;
          if (response.error) {
            view->failLoad(
                load, {response.error->codeValue(), response.error->message, load->request.url});
            return;
          }
          view->documentArrived(load, response.status, response.body,
                                lowerCase(headerValue(response, "content-type")));
        },
        client_);
    return;
  }
  // Files and refusals are answered on a later pass, as a network load is;
  // a file is read off the main loop.
  const auto client = client_ ? client_ : net::sharedHttpClient();
  dispatchWebFetch([weak, load, client, readable = readableDirectories()] {
    if (load->cancelled) return;
    auto fetched = std::make_shared<Fetched>(
        fetchNow(load->request.url, load->request.timeoutInterval, *client, readable));
    base::RunLoop::main().post([weak, load, fetched] {
      auto view = weak.lock();
      if (!view) return;
      if (fetched->error) {
        view->failLoad(load, *fetched->error);
        return;
      }
      view->documentArrived(load, fetched->status, std::move(fetched->body), fetched->contentType);
    });
  });
}

void WebView::documentArrived(const std::shared_ptr<Load>& load, int status, std::string body,
                              const std::string& contentType) {
  if (load != loading_) return;
  load->status = status;
  load->connection.reset();
  const gfx::ImageFormat format = gfx::sniffImageFormat(body);
  if (contentType.rfind("image/", 0) == 0 || format != gfx::ImageFormat::Unknown) {
    // A picture alone is shown on a page of its own.
    const Screen& screen = Screen::mainScreen();
    const Image image = decodePagePicture(
        body, std::max(screen.bounds().width, screen.bounds().height) * screen.scale());
    if (image.isNull()) {
      pictures_->addFailure(load->url);
    } else {
      pictures_->add(load->url, image);
    }
    load->html = "<html><body style=\"margin:0\"><img src=\"" + base::htmlEscaped(load->url) +
                 "\"></body></html>";
  } else if (contentType.rfind("text/plain", 0) == 0) {
    load->html = "<html><body><pre>" + base::htmlEscaped(body) + "</pre></body></html>";
  } else {
    load->html = std::move(body);
  }
  prepareResources(load);
}

void WebView::prepareResources(const std::shared_ptr<Load>& load) {
  if (load != loading_) return;
  std::vector<std::string> wanted;
  if (load->round == 0 && !load->linksRead) {
    pictures_->beginPage();
    load->resources.pictures = pictures_;
    // The stylesheets the page links to are found off the main loop: a long
    // page holds tens of thousands of tags. Its text stays as it is meanwhile.
    std::weak_ptr<WebView> weak = self<WebView>();
    dispatchWebFetch([weak, load] {
      if (load->cancelled) return;
      auto linked = linkedStylesheets(load->html, load->url);
      base::RunLoop::main().post([weak, load, linked = std::move(linked)]() mutable {
        auto view = weak.lock();
        if (!view || load != view->loading_) return;
        load->linksRead = true;
        load->linked = std::move(linked);
        view->prepareResources(load);
      });
    });
    return;
  }
  if (load->round == 0) {
    for (auto& css : load->linked) {
      if (load->attempted.insert(css).second) wanted.push_back(std::move(css));
    }
  } else if (load->page) {
    // The parse found stylesheets the links did not name (@import): parsed
    // again once they are here.
    for (const auto& css : load->page->wantedStylesheets()) {
      if (load->attempted.insert(css).second) wanted.push_back(css);
    }
    load->resources = load->page->takeResources();
    retire(std::move(load->page));
  }
  ++load->round;
  if (wanted.empty()) {
    parseAndLayout(load);
    return;
  }
  // Fetched side by side; the parse waits for the last.
  struct Round {
    base::Mutex mutex;  // guards the two below
    std::map<std::string, std::string> sheets ORV_GUARDED_BY(mutex);
    std::size_t remaining ORV_GUARDED_BY(mutex) = 0;
  };
  auto round = std::make_shared<Round>();
  {
    base::LockGuard lock(round->mutex);
    round->remaining = wanted.size();
  }
  const auto client = client_ ? client_ : net::sharedHttpClient();
  const double timeout = std::min(load->request.timeoutInterval, kResourceTimeoutSeconds);
  std::weak_ptr<WebView> weak = self<WebView>();
  for (const auto& url : wanted) {
    dispatchWebFetch([weak, load, round, url, timeout, client, readable = readableDirectories()] {
      std::optional<std::string> sheet;
      if (!load->cancelled) {
        Fetched fetched = fetchNow(url, timeout, *client, readable);
        if (fetched.error || fetched.status >= 400) {
          base::logWarning(kWebViewLog) << "page resource not loaded: " << url;
        } else {
          sheet = std::move(fetched.body);
        }
      }
      std::map<std::string, std::string> sheets;
      {
        base::LockGuard lock(round->mutex);
        if (sheet) round->sheets[url] = std::move(*sheet);
        if (--round->remaining > 0) return;
        sheets = std::move(round->sheets);
      }
      base::RunLoop::main().post([weak, load, sheets = std::move(sheets)]() mutable {
        auto view = weak.lock();
        if (!view || load != view->loading_) return;
        load->resources.stylesheets.merge(sheets);
        view->parseAndLayout(load);
      });
    });
  }
}

void WebView::parseAndLayout(const std::shared_ptr<Load>& load) {
  if (load != loading_) return;
  // The worker compares the text with the kept pages by their keys only: it
  // never touches a page the main thread owns.
  std::vector<std::pair<std::string, PageFingerprint>> kept;
  if (!load->parseAgain) {
    for (const auto& entry : laidOut_) kept.emplace_back(entry.url, entry.fingerprint);
  }
  const Rect b = bounds();
  std::weak_ptr<WebView> weak = self<WebView>();
  worker().async([weak, load, kept = std::move(kept), width = b.width, height = b.height,
                  screen = Screen::mainScreen().bounds().size()] {
    if (load->cancelled) return;
    if (!load->fingerprinted) {
      load->fingerprint = pageFingerprint(load->html);
      load->fingerprinted = true;
    }
    const std::string url = urlWithoutFragment(load->url);
    const bool known = std::any_of(kept.begin(), kept.end(), [&](const auto& key) {
      return key.first == url && key.second == load->fingerprint;
    });
    if (!known) {
      // A long page: its first part is parsed and shown while the rest is
      // parsed into the same page.
      const bool part =
          !load->prefixTried && load->html.size() > kPrefixBodyBytes + kPrefixRestBytes;
      load->prefixTried = load->prefixTried || part;
      load->page =
          part ? std::make_shared<WebPage>(load->html, load->url, std::move(load->resources),
                                           screen, kPrefixBodyBytes, kPrefixRestBytes)
               : std::make_shared<WebPage>(load->html, load->url, std::move(load->resources),
                                           screen);
      if (load->page->hasRest() && !load->cancelled) {
        const double needed = load->page->layout(width, height);
        auto prefix = std::make_shared<const PageSnapshot>(snapshotPage(*load->page, needed));
        base::RunLoop::main().post([weak, load, prefix = std::move(prefix),
                                    early = load->page->restPicturesWithoutSize()]() mutable {
          if (auto view = weak.lock())
            view->prefixParsed(load, std::move(prefix), std::move(early));
        });
        if (!load->cancelled) load->page->parseRest();
      }
      if (load->cancelled) {
        // Superseded during the parse: freed here, not laid out.
        load->page.reset();
        returnFreedMemory();
        return;
      }
      // A stylesheet only the parse found (@import) costs one more round;
      // a page that will be parsed again with it is not laid out.
      const auto& sheets = load->page->wantedStylesheets();
      const bool another = load->round < kResourceRounds &&
                           std::any_of(sheets.begin(), sheets.end(), [&](const std::string& css) {
                             return !load->attempted.count(css);
                           });
      if (!another) {
        load->needed = load->page->layout(width, height);
        load->width = width;
        load->height = height;
        load->laidOut = true;
        // What the first draw and the pictures need, done here rather than
        // on the main loop.
        load->page->prepareDrawing();
        load->page->picturesSizingTheirBox();
        // The page holds what it needs of its text: the text itself would
        // stay as long as the load, a copy of the page's size.
        std::string().swap(load->html);
      }
    }
    if (load->cancelled || weak.expired()) return;
    base::RunLoop::main().post([weak, load] {
      if (auto view = weak.lock()) view->pageParsed(load);
    });
  });
}

void WebView::pageParsed(const std::shared_ptr<Load>& load) {
  if (load != loading_) {
    retire(std::move(load->page));
    return;
  }
  if (!load->page) {
    // The text of a kept page.
    const std::string url = urlWithoutFragment(load->url);
    const auto kept = std::find_if(laidOut_.begin(), laidOut_.end(), [&](const LaidOutPage& e) {
      return e.url == url && e.fingerprint == load->fingerprint;
    });
    if (kept == laidOut_.end()) {
      load->parseAgain = true;
      parseAndLayout(load);
      return;
    }
    if (isBusy(kept->page)) {
      // The worker is laying it out again: come back once that is done.
      std::weak_ptr<WebView> weak = self<WebView>();
      worker().async([weak, load] {
        base::RunLoop::main().post([weak, load] {
          if (auto view = weak.lock()) view->pageParsed(load);
        });
      });
      return;
    }
    const Rect b = bounds();
    load->page = kept->page;
    load->width = kept->width;
    load->height = kept->height;
    load->needed = kept->needed;
    load->laidOut = true;
    if (kept->page != page_ && (kept->width != b.width || kept->height != b.height)) {
      // Kept at another size: the worker lays it out for this one first.
      laidOut_.erase(kept);
      std::weak_ptr<WebView> weak = self<WebView>();
      worker().async([weak, load, width = b.width, height = b.height] {
        if (load->cancelled) return;
        load->needed = load->page->layout(width, height);
        load->page->prepareDrawing();
        load->page->picturesSizingTheirBox();
        load->width = width;
        load->height = height;
        base::RunLoop::main().post([weak, load] {
          if (auto view = weak.lock()) view->pageParsed(load);
        });
      });
      return;
    }
    commit(load);
    return;
  }
  if (!load->laidOut) {
    prepareResources(load);
    return;
  }
  commit(load);
}

void WebView::prefixParsed(const std::shared_ptr<Load>& load,
                           std::shared_ptr<const PageSnapshot> prefix,
                           std::vector<std::string> early) {
  if (load != loading_) return;
  if (!prefix_) offsetBeforePrefix_ = contentOffset_;
  prefix_ = std::move(prefix);
  contentOffset_ = {0, 0};
  applyPageLayout();
  earlyPictures_ = std::move(early);
}

void WebView::fetchEarlyPictures() {
  earlyPosted_ = false;
  if (!prefix_ || earlyPictures_.empty()) return;
  ++picturePage_;
  pageFetchesInFlight_ = 0;
  pictureQueue_.clear();
  std::optional<bool> reachable;
  for (auto& url : std::exchange(earlyPictures_, {})) {
    if (pictures_->hasAnswer(url) || picturesInFlight_.count(url)) continue;
    if (urlScheme(url) != "file") {
      // Remote pictures only while the network is there, as for the page.
      if (!reachable) {
        reachable = net::ReachabilityMonitor::reachabilityForInternetConnection()
                        ->currentReachabilityStatus() != net::NetworkStatus::NotReachable;
      }
      if (!*reachable) continue;
    }
    picturesFetchedEarly_.insert(url);
    pictureQueue_.push_back(std::move(url));
  }
  fetchNextPictures();
}

void WebView::failLoad(const std::shared_ptr<Load>& load, const WebViewError& error) {
  if (load != loading_) return;
  loading_.reset();
  dropPrefix();
  base::logWarning(kWebViewLog) << "page not loaded (" << error.code << ", " << error.description
                                << ")";
  if (auto delegate = lockedDelegate()) delegate->webViewDidFailLoadWithError(*this, error);
}

void WebView::commit(const std::shared_ptr<Load>& load) {
  // The first part of the page was shown: the whole takes its place where it
  // was scrolled to. The page shown given again in its own history entry
  // (the viewer's copy, its kept layout) stays where it is too.
  const bool keepOffset =
      prefix_ || (load->page && load->page == page_ && load->historyTarget == historyIndex_);
  const Point offset = keepOffset ? contentOffset_ : Point{0, 0};
  prefix_.reset();
  earlyPictures_.clear();
  std::shared_ptr<WebPage> previous = std::move(page_);
  page_ = std::move(load->page);
  pendingDrawing_.reset();
  if (previous != page_) relayoutWanted_ = false;
  keepLaidOut({urlWithoutFragment(load->url), load->fingerprint, page_, load->width, load->height,
               load->needed});
  retire(std::move(previous));
  pageWidth_ = load->width;
  pageHeight_ = load->height;
  pageNeeded_ = load->needed;
  pageSize_ = page_->size();
  pageBase_ = page_->baseURL();
  url_ = load->url;
  status_ = load->status;
  title_ = page_->title();
  if (load->historyTarget < 0) {
    history_.resize(static_cast<std::size_t>(historyIndex_ + 1));
    history_.push_back(url_);
    historyIndex_ = static_cast<int>(history_.size()) - 1;
  } else {
    historyIndex_ = load->historyTarget;
    history_[static_cast<std::size_t>(historyIndex_)] = url_;
  }
  loading_.reset();
  contentOffset_ = offset;
  applyPageLayout();
  if (const std::string fragment = urlFragment(url_); !fragment.empty()) {
    scrollToFragment(fragment);
  }
  // A fragment asked for while the first part was shown: gone to now, as
  // one more history entry.
  if (load->fragment) showFragment(*load->fragment, -1);
  setNeedsDisplay();
  // The view changed size while the page was parsed: lay it out again.
  const Rect b = bounds();
  if (b.width != pageWidth_ || b.height != pageHeight_) relayout();
  fetchPictures();
  if (auto delegate = lockedDelegate()) delegate->webViewDidFinishLoad(*this);
}

void WebView::keepLaidOut(const LaidOutPage& entry) {
  laidOut_.erase(
      std::remove_if(laidOut_.begin(), laidOut_.end(),
                     [&](const LaidOutPage& kept) {
                       return kept.page == entry.page ||
                              (kept.url == entry.url && kept.fingerprint == entry.fingerprint);
                     }),
      laidOut_.end());
  laidOut_.insert(laidOut_.begin(), entry);
  while (laidOut_.size() > kKeptPages) {
    std::shared_ptr<WebPage> oldest = std::move(laidOut_.back().page);
    laidOut_.pop_back();
    retire(std::move(oldest));
  }
}

void WebView::fetchPictures() {
  ++picturePage_;
  pageFetchesInFlight_ = 0;
  pictureQueue_.clear();
  shownPictures_.clear();
  picturesSizingBoxes_.clear();
  sizingPicturesArrived_ = false;
  if (!page_) return;
  picturesSizingBoxes_ = page_->picturesSizingTheirBox();
  // Pictures that came while the page was laid out without them.
  bool late = false, lateSizing = false;
  std::vector<std::string> remote;
  for (const auto& url : page_->pictureURLs()) {
    shownPictures_.insert(url);
    if (pictures_->hasAnswer(url)) {
      if (page_->picturesMissingAtLayout().count(url) && pictures_->hasPicture(url)) {
        late = true;
        lateSizing = lateSizing || picturesSizingBoxes_.count(url);
      }
    } else if (!picturesInFlight_.count(url)) {
      // Files of the article set first: they come from the disk at once.
      if (urlScheme(url) == "file") {
        pictureQueue_.push_back(url);
      } else {
        remote.push_back(url);
      }
    }
  }
  if (!remote.empty()) {
    const auto reachability = net::ReachabilityMonitor::reachabilityForInternetConnection();
    if (reachability->currentReachabilityStatus() == net::NetworkStatus::NotReachable) {
      base::logInfo(kWebViewLog) << "no network: " << remote.size()
                                 << " pictures of the page not asked for";
    } else {
      pictureQueue_.insert(pictureQueue_.end(), remote.begin(), remote.end());
    }
  }
  if (lateSizing) {
    relayout();
  } else if (late) {
    setNeedsDisplay();
  }
  fetchNextPictures();
}

void WebView::fetchNextPictures() {
  const Screen& screen = Screen::mainScreen();
  // The widest a picture can be shown: the screen's longer side, either way up.
  const double maxPixelWidth =
      std::max(screen.bounds().width, screen.bounds().height) * screen.scale();
  const double timeout = std::min(request_.timeoutInterval, kResourceTimeoutSeconds);
  const auto client = client_ ? client_ : net::sharedHttpClient();
  std::weak_ptr<WebView> weak = self<WebView>();
  while (pageFetchesInFlight_ < kPicturesInFlight && !pictureQueue_.empty()) {
    const std::string url = std::move(pictureQueue_.front());
    pictureQueue_.pop_front();
    if (picturesInFlight_.count(url) || pictures_->hasAnswer(url)) continue;
    picturesInFlight_.insert(url);
    ++pageFetchesInFlight_;
    dispatchWebFetch([weak, url, timeout, client, maxPixelWidth, page = picturePage_,
                      readable = readableDirectories()] {
      if (weak.expired()) return;
      Image picture;
      // A small picture is kept as its file, decoded again when drawn: its
      // pixels, decoded here to check it and to size it, are freed on this
      // thread, before the memory is given back.
      auto file = std::make_shared<std::string>();
      Size size;
      std::size_t decoded = 0;
      {
        Fetched fetched = fetchNow(url, timeout, *client, readable);
        if (fetched.error || fetched.status >= 400) {
          base::logWarning(kWebViewLog) << "picture not loaded: " << url;
        } else {
          picture = decodePagePicture(fetched.body, maxPixelWidth);
          decoded = pictureBytes(picture);
          if (WebPictureStore::keepsAsFile(picture, fetched.body)) {
            size = picture.size();
            picture = Image();
            *file = std::move(fetched.body);
          }
        }
      }
      if (decoded > 0) pictureDecoded(decoded);
      base::RunLoop::main().post([weak, url, picture, file, maxPixelWidth, size, page] {
        if (auto view = weak.lock()) {
          view->pictureArrived(url, picture, std::move(*file), maxPixelWidth, size, page);
        }
      });
    });
  }
}

void WebView::pictureArrived(const std::string& url, const Image& picture, std::string file,
                             double maxPixelWidth, const Size& size, std::uint64_t page) {
  picturesInFlight_.erase(url);
  if (page == picturePage_) --pageFetchesInFlight_;
  // Fetched for the page being loaded, which uses it.
  const bool early = picturesFetchedEarly_.erase(url) > 0;
  const bool shown = page_ && shownPictures_.count(url);
  const bool asFile = !file.empty();
  if (picture.isNull() && !asFile) {
    pictures_->addFailure(url);
  } else if ((asFile ? pictures_->addFile(url, std::move(file), maxPixelWidth, size, shown || early)
                     : pictures_->add(url, picture, shown || early)) &&
             shown) {
    // A picture in a box of known size only needs drawing; one that gives
    // its box the size lays the page out again, with the others that come
    // with it.
    if (picturesSizingBoxes_.count(url)) {
      if (!sizingPicturesArrived_) sizingPicturesSince_ = base::clock().now();
      sizingPicturesArrived_ = true;
    } else {
      setNeedsDisplay();
    }
  }
  fetchNextPictures();
  relayoutForArrivedPictures();
}

void WebView::relayoutForArrivedPictures() {
  if (!sizingPicturesArrived_) return;
  const auto sizing = [this](const std::string& url) {
    return picturesSizingBoxes_.count(url) > 0;
  };
  const bool more = std::any_of(pictureQueue_.begin(), pictureQueue_.end(), sizing) ||
                    std::any_of(picturesInFlight_.begin(), picturesInFlight_.end(), sizing);
  const double waited = base::clock().now() - sizingPicturesSince_;
  if (more && waited < kPictureLayoutWaitSeconds) {
    std::weak_ptr<WebView> weak = self<WebView>();
    const std::string key =
        "web-view-pictures-" + std::to_string(reinterpret_cast<std::uintptr_t>(this));
    base::RunLoop::main().cancelPerforms(key);
    base::RunLoop::main().performAfter(key, kPictureLayoutWaitSeconds - waited, [weak] {
      if (auto view = weak.lock()) view->relayoutForArrivedPictures();
    });
    return;
  }
  sizingPicturesArrived_ = false;
  relayout();
}

void WebView::setScalesPageToFit(bool on) {
  scalesPageToFit_ = on;
  applyPageLayout();
}

void WebView::applyPageLayout() {
  if (!page_ && !prefix_) {
    pageScale_ = 1;
    return;
  }
  const double width = bounds().width;
  const double needed = prefix_ ? prefix_->needed : pageNeeded_;
  pageScale_ = scalesPageToFit_ && needed > width && width > 0 ? width / needed : 1;
  setContentOffset(contentOffset_);
}

void WebView::relayout() {
  if (!page_) return;
  // While the first part of a page is shown the view waits for the whole,
  // which is checked against the view's size when it comes.
  if (prefix_) {
    relayoutWanted_ = true;
    return;
  }
  // Started from the main loop, so that the changes of one pass (several
  // resizes, pictures) cost one layout; one more follows a layout under way.
  relayoutWanted_ = true;
  if (relayoutPosted_ || isBusy(page_)) return;
  relayoutPosted_ = true;
  std::weak_ptr<WebView> weak = self<WebView>();
  base::RunLoop::main().post([weak] {
    if (auto view = weak.lock()) view->startRelayout();
  });
}

void WebView::startRelayout() {
  relayoutPosted_ = false;
  if (!page_ || !relayoutWanted_ || isBusy(page_)) return;
  relayoutWanted_ = false;
  pendingDrawing_ = page_->recordedDrawing();
  busy_.push_back(page_);
  const Rect b = bounds();
  std::weak_ptr<WebView> weak = self<WebView>();
  worker().async([weak, page = page_, width = b.width, height = b.height] {
    const double needed = page->layout(width, height);
    page->prepareDrawing();
    page->picturesSizingTheirBox();
    base::RunLoop::main().post([weak, page, width, height, needed] {
      if (auto view = weak.lock()) view->relayoutFinished(page, width, height, needed);
    });
  });
}

void WebView::relayoutFinished(const std::shared_ptr<WebPage>& page, double width, double height,
                               double needed) {
  if (const auto at = std::find(busy_.begin(), busy_.end(), page); at != busy_.end()) {
    busy_.erase(at);
  }
  for (auto& kept : laidOut_) {
    if (kept.page != page) continue;
    kept.width = width;
    kept.height = height;
    kept.needed = needed;
  }
  if (page != page_) {
    retire(page);
    return;
  }
  pendingDrawing_.reset();
  pageWidth_ = width;
  pageHeight_ = height;
  pageNeeded_ = needed;
  pageSize_ = page_->size();
  applyPageLayout();
  setNeedsDisplay();
  const Rect b = bounds();
  if (relayoutWanted_ || b.width != width || b.height != height) relayout();
}

void WebView::setFrame(const Rect& frame) {
  const bool resized = frame.size() != this->frame().size();
  View::setFrame(frame);
  if (resized) relayout();
}

void WebView::layoutSubviews() {
  View::layoutSubviews();
}

Size WebView::contentSize() const {
  if (prefix_) return {prefix_->size.width * pageScale_, prefix_->size.height * pageScale_};
  if (!page_) return {};
  return {pageSize_.width * pageScale_, pageSize_.height * pageScale_};
}

void WebView::setContentOffset(const Point& offset) {
  const Size content = contentSize();
  const Rect b = bounds();
  contentOffset_ = {std::clamp(offset.x, 0.0, std::max(0.0, content.width - b.width)),
                    std::clamp(offset.y, 0.0, std::max(0.0, content.height - b.height))};
  setNeedsDisplay();
}

bool WebView::scrollToFragment(const std::string& fragment) {
  WebPage* page = shownPage();
  if (!page) return false;
  const auto at = page->anchorPosition(fragment);
  if (!at) return false;
  setContentOffset({0, at->y * pageScale_});
  return true;
}

std::vector<WebView::Link> WebView::links() const {
  std::vector<Link> links;
  WebPage* page = shownPage();
  if (!page && !prefix_) return links;
  for (const auto& link : prefix_ ? prefix_->links : page->links()) {
    const Rect f = link.frame;
    links.push_back({link.text, link.url,
                     Rect(f.x * pageScale_ - contentOffset_.x, f.y * pageScale_ - contentOffset_.y,
                          f.width * pageScale_, f.height * pageScale_)});
  }
  return links;
}

std::string WebView::pageText() const {
  if (prefix_) return prefix_->text;
  WebPage* page = shownPage();
  return page ? page->text() : std::string();
}

void WebView::tapAtPoint(const Point& point) {
  WebPage* page = shownPage();
  if ((!page && !prefix_) || !isUserInteractionEnabled()) return;
  const Point inPage((point.x + contentOffset_.x) / pageScale_,
                     (point.y + contentOffset_.y) / pageScale_);
  if (const auto url = prefix_ ? prefix_->linkAt(inPage) : page->click(inPage)) {
    navigate(URLRequest::withURL(*url), WebViewNavigationType::LinkClicked, -1);
  }
}

void WebView::touchesEnded(const Touches& touches) {
  if (touches.size() == 1 && touches.front()) {
    tapAtPoint(touches.front()->locationInView(this));
    return;
  }
  View::touchesEnded(touches);
}

void WebView::drawRect(gfx::GraphicsContext& context, const Rect& rect) {
  (void)rect;
  const Rect b = bounds();
  WebPage* page = shownPage();
  // While the worker lays the page out again, the page as it was; while the
  // rest of a long page is parsed, its first part.
  const PageDrawing* recorded = prefix_ ? prefix_->drawing.get() : pendingDrawing_.get();
  if (!page && (!recorded || (!prefix_ && !page_))) return;
  context.saveGState();
  context.clipToRect(b);
  context.translateCTM(b.x - contentOffset_.x, b.y - contentOffset_.y);
  context.scaleCTM(pageScale_, pageScale_);
  const Rect clip(contentOffset_.x / pageScale_, contentOffset_.y / pageScale_,
                  b.width / pageScale_, b.height / pageScale_);
  if (page) {
    page->draw(context, clip);
  } else {
    WebPage::drawRecorded(*recorded, context, clip);
  }
  context.restoreGState();
  // The first part of a long page is on screen: the pictures that size
  // their box in its rest are fetched now, while the rest is parsed, so that
  // the whole is laid out with them once rather than again when they come;
  // after the first part's drawing, which comes first.
  if (prefix_ && !earlyPictures_.empty() && !earlyPosted_) {
    earlyPosted_ = true;
    std::weak_ptr<WebView> weak = self<WebView>();
    base::RunLoop::main().post([weak] {
      if (auto view = weak.lock()) view->fetchEarlyPictures();
    });
  }
}

}  // namespace ui
